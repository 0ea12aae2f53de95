/*
 * Exposes the camera's settings to scene data and picks the camera to render from.
 */
#include "engine/components/camera.h"

#include "engine/field_readers.h"

namespace rw {

void Camera::reflect(ClassBuilder<Camera>& c) {
  c.field("fieldOfView", &Camera::field_of_view)
      .field("near", &Camera::near_clip)
      .field("far", &Camera::far_clip)
      .field("background", &Camera::background)
      .field("fogStart", &Camera::fog_start, editor_range(0, 10000))
      .field("fogEnd", &Camera::fog_end, editor_range(0, 10000))
      .field("fogColor", &Camera::fog_color)
      .field("skyColor", &Camera::sky_color);
}

Camera* main_camera(Engine& engine) {
  Camera* first = nullptr;
  for (Camera* c : engine.find_objects_of_type<Camera>()) {
    if (c->game_object().compare_tag("MainCamera")) return c;
    // Only remembered, since a tagged camera may still follow: with untagged A before tagged B, B
    // is returned.
    if (!first) first = c;
  }
  return first;
}

}  // namespace rw
