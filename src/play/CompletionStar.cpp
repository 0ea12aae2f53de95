#include "play/CompletionStar.h"

#include "engine/components/tween.h"

void CompletionStar::on_enable() {
  rw::GameObject& star = game_object();
  const rw::Vec3 scale = star.transform().local_scale();
  rw::TweenParams pop;
  pop.duration_s = 0.1f;
  pop.delay_s = 0;
  pop.ease = rw::Ease::Linear;
  pop.loop = rw::LoopMode::None;
  // Depth keeps its own value: only the face of the star grows.
  rw::tween_scale_from(star, rw::Vec3{6, 6, scale.z}, pop);
}

void CompletionStar::reflect(rw::ClassBuilder<CompletionStar>&) {}
