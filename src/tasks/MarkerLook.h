// MarkerLook: how a marker or road patch stands out, in the normal and the
// high-contrast look (MarkerContrast), and, for a patch, before and after it
// is finished.
//
// In high contrast each of `renderers` takes `strongMaterial` and the objects
// of `strongShown` are shown; otherwise the renderers keep the material the
// scene gave them and those objects are hidden. With `surface` set (a patch's
// own renderer) the look also follows the patch: it is to do while that
// renderer is enabled and keeps its scene material, and done once the game
// switches it off or gives it another material; `todoShown` are shown while
// to do and `doneShown` once done. The look never changes `surface` itself.
// Checked every frame and on activation, so a switch shows at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets.h"
#include "engine/components/mesh_renderer.h"
#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class MarkerLook : public rw::Component {
 public:
  std::vector<rw::Ref<rw::MeshRenderer>> renderers;
  std::shared_ptr<rw::Material> strongMaterial;
  std::vector<rw::Ref<rw::GameObject>> strongShown;
  rw::Ref<rw::MeshRenderer> surface;
  std::vector<rw::Ref<rw::GameObject>> todoShown;
  std::vector<rw::Ref<rw::GameObject>> doneShown;

  /// Whether the patch under `surface` is finished (false without one).
  bool done() const;
  bool strong() const { return strong_; }

  void on_enable() override;
  void update() override;

  static void reflect(rw::ClassBuilder<MarkerLook>& c);

 private:
  void capture();
  void refresh(bool force);

  std::vector<std::shared_ptr<rw::Material>> scene_materials_;  // by renderer, as the scene gave them
  rw::MeshRenderer* captured_surface_ = nullptr;
  std::shared_ptr<rw::Material> surface_material_;
  bool applied_ = false;
  bool strong_ = false;
  bool done_ = false;
};
