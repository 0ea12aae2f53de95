// MarkerContrast and MarkerLook: the high-contrast setting read from the
// preferences and switched live, and the looks of markers and patches that
// follow it and a patch's own state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "engine/data_folder.h"
#include "engine/prefs.h"
#include "task_fixture.h"
#include "tasks/MarkerContrast.h"
#include "tasks/MarkerLook.h"

namespace {

namespace fs = std::filesystem;

// Checks how the high-contrast setting gets from the stored preference to the objects on screen.
// WithPreferences gives each test its own data folder. MarkerContrast, one per engine, reads the
// preference at first use and can be switched live afterwards. MarkerLook follows it by swapping
// materials and showing or hiding objects, and also watches a patch's surface to see when the
// patch is done. Look builds one marker and one patch, and its set_high runs a frame so that the
// components can react.
class WithPreferences : public TaskTest {
 protected:
  // The process id keeps test processes that run side by side out of each other's folder. Clearing
  // it first removes what an aborted run with the same id may have left, which would otherwise be
  // read as a stored setting.
  WithPreferences() {
    dir_ = fs::temp_directory_path() / ("rw_marker_look_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    rw::set_data_folder_override(dir_);
  }
  // The override is lifted before the folder goes, so it doesn't point at a deleted path.
  ~WithPreferences() override {
    rw::set_data_folder_override({});
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

// An empty stored means that no preference is written at all, which is not the same case as a
// stored 0.
struct StoredCase {
  const char* label;
  std::optional<rw::PreferenceValue> stored;
  bool high;
  int warnings;
};
void PrintTo(const StoredCase& c, std::ostream* os) { *os << c.label; }

class StoredSetting : public WithPreferences, public ::testing::WithParamInterface<StoredCase> {};

TEST_P(StoredSetting, IsReadOnceFromThePreferenceWithDamagedValuesMeaningOff) {
  const StoredCase& c = GetParam();
  // Has to happen before the first call of MarkerContrast::of, as the preference is read just
  // once.
  if (c.stored) {
    // Stores the value with the type the case holds, so the "Text" case puts a string where a
    // number is expected.
    if (const auto* i = std::get_if<std::int32_t>(&*c.stored))
      rw::preferences(engine()).set_int(MarkerContrast::kPreferenceKey, *i);
    else
      rw::preferences(engine()).set_string(MarkerContrast::kPreferenceKey, std::get<std::string>(*c.stored));
  }
  EXPECT_EQ(MarkerContrast::of(engine()).high(), c.high);
  EXPECT_EQ(MarkerContrast::of(engine()).high(), c.high);
  EXPECT_EQ(warnings_with(MarkerContrast::kPreferenceKey), c.warnings) << "one warning, at the first read";
}

// Just 1 means on. A missing value and 0 are off without a warning, while 2 and a text, even "on",
// are off with one.
INSTANTIATE_TEST_SUITE_P(
    Values, StoredSetting,
    ::testing::Values(StoredCase{"Missing", std::nullopt, false, 0}, StoredCase{"Off", std::int32_t{0}, false, 0},
                      StoredCase{"On", std::int32_t{1}, true, 0}, StoredCase{"OutOfRange", std::int32_t{2}, false, 1},
                      StoredCase{"Text", std::string("on"), false, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(WithPreferences, TheSetterSwitchesLiveWithoutStoringThePreference) {
  MarkerContrast& c = MarkerContrast::of(engine());
  const auto before = c.revision();
  c.set_high(true);
  EXPECT_TRUE(MarkerContrast::of(engine()).high());
  c.set_high(true);
  // Two calls with true raise the revision by one, so a reader that compares revisions isn't told
  // of a change that didn't happen.
  EXPECT_EQ(c.revision(), before + 1) << "setting the same value is no change";
  EXPECT_FALSE(rw::preferences(engine()).has(MarkerContrast::kPreferenceKey));
}

class Look : public WithPreferences {
 protected:
  // The marker has no surface and just follows the setting. The patch has one, kept out of
  // renderers: MarkerLook watches it to tell when the patch is done, and swaps the material of the
  // rim alone.
  Look() {
    normal = material("normal");
    strong = material("strong");
    finished = material("finished");
    rw::GameObject* marker = object("Marker");
    ring = object("Ring", {}, marker)->add_component<rw::MeshRenderer>();
    ring->set_material(normal);
    backing = object("Backing", {}, marker);
    backing->set_active(false);
    look = marker->add_component<MarkerLook>();
    look->renderers = {ring};
    look->strongMaterial = strong;
    look->strongShown = {backing};

    patch = object("Patch");
    surface = patch->add_component<rw::MeshRenderer>();
    surface->set_material(normal);
    rim = object("Rim", {}, patch)->add_component<rw::MeshRenderer>();
    rim->set_material(normal);
    lines = object("DoneLines", {}, patch);
    lines->set_active(false);
    patch_look = patch->add_component<MarkerLook>();
    patch_look->surface = surface;
    patch_look->renderers = {rim};
    patch_look->strongMaterial = strong;
    // The rim is listed twice, in renderers for its material and here for its visibility, so it
    // follows the setting until the patch is done and then disappears.
    patch_look->todoShown = {&rim->game_object()};
    patch_look->doneShown = {lines};
    frame();
  }
  static std::shared_ptr<rw::Material> material(const char* id) {
    auto m = std::make_shared<rw::Material>();
    m->id = id;
    return m;
  }
  // The frame is needed because visible markers take up a changed setting when they are next
  // updated.
  void set_high(bool on) {
    MarkerContrast::of(engine()).set_high(on);
    frame();
  }

  // Compared as pointers in the tests, so a look that put back an equal copy in place of the
  // scene's own material would fail.
  std::shared_ptr<rw::Material> normal, strong, finished;
  rw::MeshRenderer* ring = nullptr;
  rw::GameObject* backing = nullptr;
  MarkerLook* look = nullptr;
  rw::GameObject* patch = nullptr;
  rw::MeshRenderer* surface = nullptr;
  rw::MeshRenderer* rim = nullptr;
  rw::GameObject* lines = nullptr;
  MarkerLook* patch_look = nullptr;
};

TEST_F(Look, HighContrastSwapsInTheStrongMaterialAndShowsTheBackingAndBackAgain) {
  EXPECT_EQ(ring->material(), normal);
  EXPECT_FALSE(backing->active_self());
  set_high(true);
  EXPECT_EQ(ring->material(), strong);
  EXPECT_TRUE(backing->active_self());
  EXPECT_TRUE(look->strong());
  set_high(false);
  EXPECT_EQ(ring->material(), normal) << "the scene's own material again";
  EXPECT_FALSE(backing->active_self());
}

TEST_F(Look, AMarkerShownLaterTakesTheLookOfTheSettingAtOnce) {
  look->game_object().set_active(false);
  // Goes past the set_high helper on purpose: that would run a frame, and the look has to be right
  // as soon as set_active(true) returns.
  MarkerContrast::of(engine()).set_high(true);
  look->game_object().set_active(true);
  EXPECT_EQ(ring->material(), strong) << "before its first frame";
}

// The game can finish a patch in two ways, by disabling its surface's renderer or by giving it
// another material. MarkerLook has to recognise both.
struct FinishCase {
  const char* label;
  bool switch_off;  // as a paint patch is finished; otherwise a new material
};
void PrintTo(const FinishCase& c, std::ostream* os) { *os << c.label; }

class PatchFinish : public Look, public ::testing::WithParamInterface<FinishCase> {};

// Finishes the patch under high contrast and then switches the setting off. The done state must
// outlast the switch, and the surface must keep what the game gave it: normal but disabled in one
// case, finished and enabled in the other.
TEST_P(PatchFinish, APatchLosesItsRimAndShowsItsDoneLinesWithoutItsSurfaceTouched) {
  set_high(true);
  EXPECT_EQ(rim->material(), strong);
  EXPECT_TRUE(rim->game_object().active_self());
  EXPECT_FALSE(patch_look->done());
  if (GetParam().switch_off)
    surface->set_enabled(false);
  else
    surface->set_material(finished);
  // MarkerLook isn't told about the change and notices it on the surface, so it needs a frame
  // before done() can be true.
  frame();
  EXPECT_TRUE(patch_look->done());
  EXPECT_FALSE(rim->game_object().active_self());
  EXPECT_TRUE(lines->active_self());
  set_high(false);
  EXPECT_EQ(surface->material(), GetParam().switch_off ? normal : finished) << "the game's material stays";
  EXPECT_EQ(surface->enabled(), !GetParam().switch_off);
  EXPECT_TRUE(lines->active_self());
}

INSTANTIATE_TEST_SUITE_P(BothWays, PatchFinish,
                         ::testing::Values(FinishCase{"SwitchedOff", true}, FinishCase{"NewMaterial", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
