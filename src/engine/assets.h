// assets: the shared, data-only resources that scene data refers to by id.
//
// Materials, audio clips and sprites are plain records held by shared_ptr; a
// renderer that changes its material (texture offset) works on its own copy.
#pragma once

#include <memory>
#include <string>

#include "engine/math.h"

namespace rw {

struct Material {
  std::string id;
  Color color = Color::white();
  /// Procedural texture name ("Asphalt", "Mud", "Tar", "Carpet", "PaintLines",
  /// "Tracks", "Grass", "Concrete", "Sand", "Checker") or empty for none.
  std::string texture;
  Vec2 tiling{1, 1};
  Vec2 offset{0, 0};
  /// Drawn bright and unlit so that markers and arrows stand out.
  bool emissive = false;
  /// Strength of the light's highlight: 0 matte (rubber), 0.5 paint, 1 polished (chrome, glass).
  float shininess = 0.5f;
};

struct AudioClip {
  std::string id;
  /// Name of the synthesized sound that plays for this clip.
  std::string sound;
  float length_s = 1.0f;
  bool loop = false;
};

struct Sprite {
  std::string id;
  /// Built-in picture name (for example "coin", "star", "truck") or empty.
  std::string image;
  Color color = Color::white();
};

}  // namespace rw
