/*
 * Applies the contrast and finished state to a marker's renderers and helper objects. Both
 * on_enable() and update() go through refresh(), which first captures the scene's materials if
 * needed, then compares the wanted state with the last applied one and touches the scene only on a
 * difference or when forced.
 */
#include "tasks/MarkerLook.h"

#include "engine/field_readers.h"
#include "tasks/MarkerContrast.h"

namespace {

void show_all(const std::vector<rw::Ref<rw::GameObject>>& objects, bool shown) {
  for (const auto& ref : objects)
    if (rw::GameObject* o = ref.get(); o && o->active_self() != shown) o->set_active(shown);
}

}  // namespace

void MarkerLook::capture() {
  // The scene's own look, before this look or the game changes it.
  scene_materials_.clear();
  // An empty reference still adds a null entry, which keeps the indices in step with `renderers`;
  // refresh() relies on that.
  for (const auto& ref : renderers) scene_materials_.push_back(ref ? ref->material() : nullptr);
  captured_surface_ = surface.get();
  surface_material_ = captured_surface_ ? captured_surface_->material() : nullptr;
  // Makes the next refresh() apply the look even if neither flag has changed.
  applied_ = false;
}

void MarkerLook::on_enable() { refresh(true); }

void MarkerLook::update() { refresh(false); }

bool MarkerLook::done() const {
  const rw::MeshRenderer* s = surface.get();
  if (!s) return false;
  // Materials are compared by pointer, so a different material object counts as done even if it
  // looks the same.
  return !s->enabled() || s->material() != surface_material_;
}

void MarkerLook::refresh(bool force) {
  // Fields are set after creation in code (not in scene data): take the
  // look they name as it is when they first appear.
  if (scene_materials_.size() != renderers.size() || captured_surface_ != surface.get()) capture();
  const bool strong = MarkerContrast::of(engine()).high();
  const bool done_now = done();
  // Most frames can end here; activation passes force and so reapplies everything.
  if (applied_ && !force && strong == strong_ && done_now == done_) return;
  strong_ = strong;
  done_ = done_now;
  applied_ = true;
  for (size_t i = 0; i < renderers.size(); ++i) {
    rw::MeshRenderer* r = renderers[i].get();
    if (!r) continue;
    // Without a strongMaterial the scene's material stays, even in high contrast. Index i is valid
    // because capture() ran if the sizes differed.
    const std::shared_ptr<rw::Material>& want = strong && strongMaterial ? strongMaterial : scene_materials_[i];
    if (r->material() != want) r->set_material(want);
  }
  show_all(strongShown, strong);
  // Without a surface there is no finished state, so both lists are left untouched.
  if (surface) {
    show_all(todoShown, !done_);
    show_all(doneShown, done_);
  }
}

void MarkerLook::reflect(rw::ClassBuilder<MarkerLook>& c) {
  c.field("renderers", &MarkerLook::renderers)
      .field("strongMaterial", &MarkerLook::strongMaterial)
      .field("strongShown", &MarkerLook::strongShown)
      .field("surface", &MarkerLook::surface)
      .field("todoShown", &MarkerLook::todoShown)
      .field("doneShown", &MarkerLook::doneShown);
}
