// mesh_renderer: what a scene object looks like, for the renderer to draw.
//
// A shape name picks one of the built-in meshes; `material` is usually shared
// with other renderers (scene data assets). own_material() makes a private
// copy on its first call and points `material` at it, so changes to it (the
// main texture offset of scrolling tracks) affect only this renderer.
// set_material() replaces the material and drops the private copy. Shape and
// materials change only through the setters, which tell the engine (see
// Engine::note_change), so that the render list redraws only what changed;
// a shared material's own values are checked by the list itself. The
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
  const std::string& shape() const { return shape_; }
  void set_shape(std::string shape);
  const std::shared_ptr<Material>& material() const { return material_; }
  /// Second material for shapes with two parts (cab and load, pole and lamp).
  const std::shared_ptr<Material>& secondary_material() const { return secondary_; }
  void set_secondary_material(std::shared_ptr<Material> m);

  /// The renderer's own copy of its material (made on first call, from a
  /// default material when there is none), to change at once: each call
  /// tells the views that keep what they drew that this renderer's look may
  /// change, so a change made through a reference kept past the frame it was
  /// asked for may not be drawn.
  Material& own_material();
  bool has_own_material() const { return own_ != nullptr; }
  void set_material(std::shared_ptr<Material> m);

  static std::span<const std::string_view> known_shapes();
  static bool is_known_shape(std::string_view shape);
  static void reflect(ClassBuilder<MeshRenderer>& c);

 private:
  /// Tells the engine's change-following views that the look changed.
  void look_changed();

  std::string shape_ = "Box";
  std::shared_ptr<Material> material_;
  std::shared_ptr<Material> secondary_;
  std::shared_ptr<Material> own_;
};

}  // namespace rw
