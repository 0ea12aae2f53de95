/*
 * Holds a renderer's shape and materials and reports changes to the engine. The setters,
 * own_material and the scene-data readers all end in look_changed, so a new way of altering the
 * look has to call it too. While a private copy exists, material_ and own_ point to the same
 * object.
 */
#include "engine/components/mesh_renderer.h"

#include <algorithm>
#include <array>

#include "engine/engine.h"
#include "engine/field_readers.h"

namespace rw {

namespace {
// The count must match the list: a larger one would leave empty names at the end, and
// is_known_shape would then accept an empty string.
constexpr std::array<std::string_view, 17> kShapes = {
    "Box",          "Cylinder", "Plane",  "Ramp",       "Arrow",  "Sphere", "Vehicle",
    "TrackedVehicle", "ConcreteTruck", "Roller", "StreetLamp", "Marker", "Tree", "Cone", "Wheel", "Heightmap",
    "LeafyTree"};
}

std::span<const std::string_view> MeshRenderer::known_shapes() { return kShapes; }

bool MeshRenderer::is_known_shape(std::string_view shape) {
  return std::find(kShapes.begin(), kShapes.end(), shape) != kShapes.end();
}

void MeshRenderer::look_changed() { engine().note_change(&game_object(), Engine::kLook); }

void MeshRenderer::set_shape(std::string shape) {
  // Setting the same shape again reports no change, which spares a needless redraw.
  if (shape == shape_) return;
  shape_ = std::move(shape);
  look_changed();
}

Material& MeshRenderer::own_material() {
  if (!own_) {
    // Copies the material's values, so the shared asset and its other users stay as they are.
    own_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
    material_ = own_;
  }
  look_changed();
  return *own_;
}

void MeshRenderer::set_material(std::shared_ptr<Material> m) {
  material_ = std::move(m);
  // Without this, own_material would go on returning the old copy, which material_ no longer
  // points to.
  own_.reset();
  look_changed();
}

void MeshRenderer::set_secondary_material(std::shared_ptr<Material> m) {
  secondary_ = std::move(m);
  look_changed();
}

void MeshRenderer::reflect(ClassBuilder<MeshRenderer>& c) {
  c.field_fn("shape",
             [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) {
               std::string s;
               read_value(s, j, ctx);
               // set_shape takes any string, so names from scene data are checked here, and the
               // failure message lists the valid ones.
               if (!is_known_shape(s)) {
                 std::string known;
                 for (auto k : kShapes) known += (known.empty() ? "" : ", ") + std::string(k);
                 ctx.fail("unknown shape \"" + s + "\" (known: " + known + ")");
               }
               r.set_shape(std::move(s));
             })
      .field_fn("material",
                [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) {
                  std::shared_ptr<Material> m;
                  read_value(m, j, ctx);
                  r.set_material(std::move(m));
                })
      .field_fn("secondaryMaterial", [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) {
        std::shared_ptr<Material> m;
        read_value(m, j, ctx);
        r.set_secondary_material(std::move(m));
      });
}

}  // namespace rw
