#include "engine/components/screen_fade.h"

#include <algorithm>
#include <memory>

#include "engine/field_readers.h"

namespace rw {

ScreenFade& ScreenFade::instance(Engine& e) {
  if (ScreenFade* f = e.service<ScreenFade>()) return *f;
  std::shared_ptr<ScreenFade> fade(new ScreenFade(e));
  e.own(fade);
  e.set_service<ScreenFade>(fade.get());
  e.add_system(fade.get());
  return *fade;
}

void ScreenFade::fade_in(float seconds) { start(1, seconds); }
void ScreenFade::fade_out(float seconds) { start(0, seconds); }

void ScreenFade::set_cover(float cover) {
  cover_ = target_ = clampf(cover, 0, 1);
  duration_s_ = 0;
  record();
}

void ScreenFade::start(float target, float seconds) {
  target_ = target;
  if (seconds <= 0 || cover_ == target) {
    set_cover(target);
    return;
  }
  from_ = cover_;
  duration_s_ = seconds;
  elapsed_s_ = 0;
  start_frame_ = engine_->frame_count();
  record();
}

void ScreenFade::frame_update(Engine&, float dt_s) {
  // A fade begun during this frame counts from the next one, so that its cover
  // is exactly the game time since the call over its duration.
  if (!fading() || dt_s <= 0 || start_frame_ == engine_->frame_count()) return;
  elapsed_s_ += dt_s;
  // Float frame times summed: the slack lets a 1 s fade in 0.1 s frames end on its tenth frame.
  if (elapsed_s_ + 1e-6 >= duration_s_) {
    cover_ = target_;
    duration_s_ = 0;
  } else {
    cover_ = from_ + (target_ - from_) * static_cast<float>(elapsed_s_ / duration_s_);
  }
  record();
}

void ScreenFade::record() {
  const double t = engine_->time_s();
  if (!history_.empty() && history_.back().time_s == t) {
    history_.back().cover = cover_;
  } else {
    history_.push_back({t, cover_});
    if (history_.size() > kHistoryLimit) history_.pop_front();
  }
}

float ScreenFade::cover_at(double time_s) const {
  auto it = std::upper_bound(history_.begin(), history_.end(), time_s,
                             [](double t, const Sample& s) { return t < s.time_s; });
  return it == history_.begin() ? 0.0f : std::prev(it)->cover;
}

void ScreenFadeControl::awake() { ScreenFade::instance(engine()).color = color; }
void ScreenFadeControl::FadeIn(float seconds) { ScreenFade::instance(engine()).fade_in(seconds); }
void ScreenFadeControl::FadeOut(float seconds) { ScreenFade::instance(engine()).fade_out(seconds); }

void ScreenFadeControl::reflect(ClassBuilder<ScreenFadeControl>& c) {
  c.field("color", &ScreenFadeControl::color)
      .op("FadeIn", &ScreenFadeControl::FadeIn)
      .op("FadeOut", &ScreenFadeControl::FadeOut);
}

}  // namespace rw
