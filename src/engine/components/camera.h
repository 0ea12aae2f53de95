// camera: a viewpoint for the renderer, placed by its object's transform.
//
// The view looks along the object's forward (+z) with its up; the field of
// view is vertical, in degrees; clip planes in metres. Scene data names the
// sky and fog fields fogStart, fogEnd (m), fogColor and skyColor.
// main_camera() is the camera the game renders: the first active and enabled
// Camera on an object tagged "MainCamera", otherwise the first active and
// enabled Camera in creation order; null when there is none.
// Dependencies: engine core.
#pragma once

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

class Camera : public Component {
 public:
  float field_of_view = 60;  // vertical, degrees
  float near_clip = 0.3f;    // m
  float far_clip = 1000;     // m
  Color background = {0.53f, 0.72f, 0.9f, 1};
  // The sky and the fog seen through this camera: the fog thickens from
  // fog_start to fog_end (m) into fog_color, which is also the sky's colour
  // at the horizon; sky_color is the colour overhead.
  float fog_start = 50;  // m
  float fog_end = 220;   // m
  Color fog_color = {0.78f, 0.86f, 0.93f, 1};
  Color sky_color = {0.32f, 0.55f, 0.86f, 1};

  static void reflect(ClassBuilder<Camera>& c);
};

Camera* main_camera(Engine& engine);

}  // namespace rw
