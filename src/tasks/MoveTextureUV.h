// MoveTextureUV: on a track's renderer; scrolls the texture of the renderer's
// own material copy while the vehicle moves faster than 1 km/h in the chosen
// direction, and forgets the direction once it is slow with no button held.
#pragma once

#include "engine/components/mesh_renderer.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class MoveTextureUV : public rw::Component {
 public:
  /// Scroll rates in texture widths (heights) per second of game time.
  float x = 0.5f;
  float y = 0.0f;
  /// Offsets computed in the current frame.
  float offsetX = 0;
  float offsetY = 0;
  rw::Ref<rw::MeshRenderer> rend;

  void start() override;
  void update() override;

  static void reflect(rw::ClassBuilder<MoveTextureUV>& c);

 private:
  bool warned_no_renderer_ = false;
};
