// mesh_renderer: what a scene object looks like, for the renderer to draw.
//
// A shape name picks one of the built-in meshes; `material` is usually shared
// with other renderers (scene data assets). own_material() makes a private
// copy on its first call and points `material` at it, so changes to it (the
// main texture offset of scrolling tracks) affect only this renderer.
// set_material() replaces the material and drops the private copy. The
// renderer draws only enabled renderers on active objects.
// Dependencies: engine core.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/assets.h"
#include "engine/object.h"
#include "engine/registry.h"

namespace rw {

class MeshRenderer : public Component {
 public:
  /// One of known_shapes(): "Box", "Cylinder", "Plane", "Ramp", "Arrow", ...
  std::string shape = "Box";
  std::shared_ptr<Material> material;
  /// Second material for shapes with two parts (cab and load, pole and lamp).
  std::shared_ptr<Material> secondary_material;

  /// The renderer's own copy of its material (made on first call, from a
  /// default material when there is none).
  Material& own_material();
  bool has_own_material() const { return own_ != nullptr; }
  void set_material(std::shared_ptr<Material> m);

  static std::span<const std::string_view> known_shapes();
  static bool is_known_shape(std::string_view shape);
  static void reflect(ClassBuilder<MeshRenderer>& c);

 private:
  std::shared_ptr<Material> own_;
};

}  // namespace rw
