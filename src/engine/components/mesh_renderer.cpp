#include "engine/components/mesh_renderer.h"

#include <algorithm>
#include <array>

#include "engine/field_readers.h"

namespace rw {

namespace {
constexpr std::array<std::string_view, 17> kShapes = {
    "Box",          "Cylinder", "Plane",  "Ramp",       "Arrow",  "Sphere", "Vehicle",
    "TrackedVehicle", "ConcreteTruck", "Roller", "StreetLamp", "Marker", "Tree", "Cone", "Wheel", "Heightmap",
    "LeafyTree"};
}

std::span<const std::string_view> MeshRenderer::known_shapes() { return kShapes; }

bool MeshRenderer::is_known_shape(std::string_view shape) {
  return std::find(kShapes.begin(), kShapes.end(), shape) != kShapes.end();
}

Material& MeshRenderer::own_material() {
  if (!own_) {
    own_ = material ? std::make_shared<Material>(*material) : std::make_shared<Material>();
    material = own_;
  }
  return *own_;
}

void MeshRenderer::set_material(std::shared_ptr<Material> m) {
  material = std::move(m);
  own_.reset();
}

void MeshRenderer::reflect(ClassBuilder<MeshRenderer>& c) {
  c.field_fn("shape",
             [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) {
               std::string s;
               read_value(s, j, ctx);
               if (!is_known_shape(s)) {
                 std::string known;
                 for (auto k : kShapes) known += (known.empty() ? "" : ", ") + std::string(k);
                 ctx.fail("unknown shape \"" + s + "\" (known: " + known + ")");
               }
               r.shape = s;
             })
      .field_fn("material",
                [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) {
                  std::shared_ptr<Material> m;
                  read_value(m, j, ctx);
                  r.set_material(std::move(m));
                })
      .field("secondaryMaterial", &MeshRenderer::secondary_material);
}

}  // namespace rw
