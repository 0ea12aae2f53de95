// ContructionArea: buttons chosen by the entering vehicle's name, the
// sprinkler toggle, and the level-2 exit, with real bodies entering and
// leaving the area's trigger.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/components/audio_source.h"
#include "task_fixture.h"
#include "tasks/CollideWithRoadPatch.h"
#include "tasks/ContructionArea.h"

namespace {

// Drives bodies in and out of a trigger box and checks which of three buttons shows and whether
// spray, sound and gm().canWater agree. The constructor builds and links the parts, then runs a
// frame so that the area starts; drive_in and drive_out supply the enter and exit events. The
// vehicle's name and the current level choose the button, so tests set gm().CurrentLevel before
// driving. The toggle moves waterSplitterState, spray, sound and canWater together, and an exit in
// level 2 switches them all off.
class Area : public TaskTest {
 protected:
  explicit Area(bool with_sprayer = true) {
    spray = object("Spray");
    spray->set_active(false);
    // Starts out shown, unlike the two buttons below, so the start test can tell that the area
    // itself hides it.
    sprinkler = button("SprinklerBtn");
    unload = button("UnloadBtn", false);
    lamp = button("LampBtn", false);
    if (with_sprayer) {
      rw::GameObject* sprayer = object("WaterSprayer");
      sound = sprayer->add_component<rw::AudioSource>();
      sound->clip = std::make_shared<rw::AudioClip>(rw::AudioClip{"spray", "sprinkler", 1.0f, true});
      // Looping keeps is_playing() true through long drives, so a later false means the sound was
      // stopped and did not just run out.
      sound->loop = true;
    }
    rw::GameObject* zone = trigger("Area", {0, 0, 5}, "Untagged", nullptr, {4, 4, 4});
    area = zone->add_component<ContructionArea>();
    area->waterSplitter = spray;
    area->waterSprlinkerBtn = sprinkler;
    area->unloadTruckBtn = unload;
    area->placementLampBtn = lamp;
    frame();
  }
  /// A vehicle body named `name` drives from z = 0 into the area and stops inside.
  rw::GameObject* drive_in(const std::string& name) {
    rw::GameObject* v = vehicle(name, {0, 0, 0});
    drive(v, {0, 0, 10});
    // 10 m/s for 0.5 s covers 5 m, from z = 0 to the middle of the box, which spans z 3 to 7.
    run_s(0.5);
    drive(v, {0, 0, 0});
    frame();
    return v;
  }
  void drive_out(rw::GameObject* v) {
    drive(v, {0, 0, 10});
    // 0.8 s adds 8 m, so a body from drive_in goes from z = 5 to about 13, well past the far face
    // at 7.
    run_s(0.8);
    drive(v, {0, 0, 0});
    frame();
  }
  bool shown(rw::Button* b) const { return b->game_object().active_self(); }

  rw::GameObject* spray = nullptr;
  rw::Button* sprinkler = nullptr;
  rw::Button* unload = nullptr;
  rw::Button* lamp = nullptr;
  rw::AudioSource* sound = nullptr;
  ContructionArea* area = nullptr;
};

TEST_F(Area, StartHidesTheSprinklerButtonAndFindsTheSprayer) {
  EXPECT_FALSE(shown(sprinkler));
  EXPECT_FALSE(area->waterSplitterState);
  // The fixture does not assign waterSpraySound: the area finds it by itself through the object
  // named WaterSprayer.
  ASSERT_TRUE(area->waterSpraySound);
  EXPECT_EQ(area->waterSpraySound->name(), "WaterSprayer");
}

struct EntryCase {
  const char* vehicle;
  int level;
  const char* button;  // "sprinkler", "unload", "lamp" or "none"
  const char* log;  // the area's log entry, or null for none
};

class Entries : public Area, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(Entries, TheEnteringVehiclesNameShowsItsButtonAndLeavingTakesItBack) {
  const EntryCase& c = GetParam();
  // Set after the area has started, so the level must be read when the vehicle enters and not kept
  // from the start.
  gm().CurrentLevel = c.level;
  rw::GameObject* v = drive_in(c.vehicle);
  const std::string which = c.button;
  EXPECT_EQ(shown(sprinkler), which == "sprinkler");
  EXPECT_EQ(shown(unload), which == "unload");
  EXPECT_EQ(shown(lamp), which == "lamp");
  if (c.log) {
    EXPECT_EQ(logs.count(c.log), 1);
  } else {
    EXPECT_EQ(logs.count("Incorrect intelligence level."), 0);
    // With no entry expected, the whole Info log must be empty, so a message with other words
    // fails as well.
    EXPECT_EQ(logs.texts(rw::LogLevel::Info).size(), 0u);
  }
  drive_out(v);
  EXPECT_FALSE(shown(sprinkler));
  EXPECT_FALSE(shown(unload));
  EXPECT_FALSE(shown(lamp));
}

TEST_F(Area, AnotherObjectLeavingLeavesTheVehiclesButtonShown) {
  gm().CurrentLevel = 3;
  drive_in("Truck1");
  ASSERT_TRUE(shown(unload));
  // Beside the truck, through the area and out again.
  rw::GameObject* wheel = vehicle("Wheel", {1.5f, 0, 0});
  drive(wheel, {0, 0, 10});
  run_s(1.4);
  // The wheel should end near z = 14. Without this check, one stuck short of the far face at 7
  // would let the test pass with no exit having happened.
  ASSERT_GT(wheel->transform().position().z, 8.0f);
  EXPECT_TRUE(shown(unload));
}

// Truck1 appears twice, as level 3 gives it the unload button and level 6 the lamp button. Test
// names must be unique, so the level is appended to the vehicle's name.
INSTANTIATE_TEST_SUITE_P(
    Vehicles, Entries,
    ::testing::Values(EntryCase{"TankerTruck", 2, "sprinkler", nullptr},
                      EntryCase{"Truck1", 3, "unload", "Enter in Level =  3"},
                      EntryCase{"Truck1", 6, "lamp", "Enter in Level =  6"},
                      EntryCase{"Truck2", 4, "unload", nullptr},
                      EntryCase{"RoadRoller", 4, "unload", nullptr},
                      EntryCase{"Wheel", 3, "none", "Incorrect intelligence level."}),
    [](const auto& info) { return std::string(info.param.vehicle) + "Level" + std::to_string(info.param.level); });

TEST_F(Area, AMissingNameLogsAndShowsNothing) {
  // Called directly, because a body made by drive_in has a name.
  area->ButtonCase(std::nullopt, true);
  EXPECT_EQ(logs.count("Incorrect intelligence level."), 1);
  EXPECT_FALSE(shown(sprinkler));
  EXPECT_FALSE(shown(unload));
  EXPECT_FALSE(shown(lamp));
}

TEST_F(Area, ButtonCaseWithFalseHidesTheVehiclesButton) {
  gm().CurrentLevel = 3;
  area->ButtonCase(std::string("Truck1"), true);
  ASSERT_TRUE(shown(unload));
  area->ButtonCase(std::string("Truck1"), false);
  EXPECT_FALSE(shown(unload));
}

TEST_F(Area, AnAreaHiddenUnderTheVehicleKeepsItsButtonShown) {
  gm().CurrentLevel = 6;
  drive_in("Truck1");
  ASSERT_TRUE(shown(lamp));
  // A lamp marker is hidden as the vehicle reaches it; the button stays for the press.
  area->game_object().set_active(false);
  // Leaves time for an exit event to arrive, should hiding the area cause one; checking at once
  // could miss it.
  run_s(0.2);
  EXPECT_TRUE(shown(lamp));
}

TEST_F(Area, TheSprinklerButtonTogglesSprayerSoundAndCanWater) {
  area->WaterSplitterMethod();
  EXPECT_TRUE(area->waterSplitterState);
  EXPECT_TRUE(gm().canWater);
  EXPECT_TRUE(spray->active_self());
  EXPECT_TRUE(sound->is_playing());

  area->WaterSplitterMethod();
  EXPECT_FALSE(area->waterSplitterState);
  EXPECT_FALSE(gm().canWater);
  EXPECT_FALSE(spray->active_self());
  EXPECT_FALSE(sound->is_playing());
}

TEST_F(Area, LeavingInLevelTwoSwitchesTheSprayerAndWateringOff) {
  gm().CurrentLevel = 2;
  rw::GameObject* tanker = drive_in("TankerTruck");
  ASSERT_TRUE(shown(sprinkler));
  // The test connects the button itself. One listener is the limit: with two, a click would toggle
  // twice and leave everything as it was.
  sprinkler->onClick.add_listener([this] { area->WaterSplitterMethod(); });
  sprinkler->click();
  ASSERT_TRUE(sound->is_playing());

  drive_out(tanker);
  EXPECT_FALSE(spray->active_self());
  EXPECT_FALSE(shown(sprinkler));
  EXPECT_FALSE(area->waterSplitterState);
  EXPECT_FALSE(sound->is_playing());
  EXPECT_FALSE(gm().canWater) << "no spray is shown, so no mud may count";

  drive(tanker, {0, 0, -10});  // back into the area
  run_s(0.6);
  drive(tanker, {0, 0, 0});
  frame();
  ASSERT_TRUE(shown(sprinkler));
  sprinkler->click();
  EXPECT_TRUE(area->waterSplitterState) << "the state was off, so the press switches it on";
  EXPECT_TRUE(sound->is_playing());
}

TEST_F(Area, AnyObjectLeavingInLevelTwoSwitchesTheSprayerOff) {
  gm().CurrentLevel = 2;
  // Toggled directly, because no tanker is present to bring up the button. The crate gets no
  // button of its own either, yet its exit must still switch the spray off.
  area->WaterSplitterMethod();
  rw::GameObject* crate = drive_in("Crate");
  drive_out(crate);
  EXPECT_FALSE(area->waterSplitterState);
  EXPECT_FALSE(spray->active_self());
  EXPECT_FALSE(gm().canWater);
}

TEST_F(Area, LeavingInOtherLevelsOnlyTakesTheButtonBack) {
  gm().CurrentLevel = 4;
  rw::GameObject* tanker = drive_in("TankerTruck");
  area->WaterSplitterMethod();
  drive_out(tanker);
  // Here the watering outlives the exit. Hiding the vehicle's button is the part shared with level
  // 2, where the same drive would also switch off spray, sound and canWater.
  EXPECT_TRUE(area->waterSplitterState);
  EXPECT_TRUE(gm().canWater);
  EXPECT_TRUE(spray->active_self());
  EXPECT_FALSE(shown(sprinkler));
  EXPECT_TRUE(sound->is_playing());
}

TEST_F(Area, TheSprinklerWetsMudInsideTheAreaButNotBeyondIt) {
  gm().CurrentLevel = 2;
  rw::GameObject* patches = object("MudPatches");
  // The area spans z 3..7: one patch inside it, one beyond.
  rw::GameObject* inside = trigger("MudInside", {0, 0, 6}, "MudRoad", patches, {1, 1, 1});
  rw::GameObject* beyond = trigger("MudBeyond", {0, 0, 12}, "MudRoad", patches);
  inside->add_component<rw::MeshRenderer>();
  beyond->add_component<rw::MeshRenderer>();
  // Starts further back than drive_in does: 1 s at 10 m/s brings it from z = -6 to 4, past the
  // near face at 3 but short of the inner patch, which spans z 5.5 to 6.5.
  rw::GameObject* tanker = vehicle("TankerTruck", {0, 0, -6});
  auto* surfacing = tanker->add_component<CollideWithRoadPatch>();
  surfacing->patchParent = patches;
  // A material of its own, so comparing pointers tells a resurfaced patch from an untouched one.
  surfacing->newRoadMaterial = std::make_shared<rw::Material>();
  frame();

  drive(tanker, {0, 0, 10});
  run_s(1.0);  // into the area, stopped at z = 4, short of the inner patch
  drive(tanker, {0, 0, 0});
  frame();
  ASSERT_TRUE(shown(sprinkler));
  sprinkler->onClick.add_listener([this] { area->WaterSplitterMethod(); });
  sprinkler->click();

  // Goes from z = 4 to about 16, over both patches. The exit near z = 7 must clear canWater before
  // the patch at 12, which keeps the count at 1.
  drive(tanker, {0, 0, 10});
  run_s(1.2);  // over the inner patch, out of the area and through the outer one
  EXPECT_FALSE(area->waterSplitterState);
  EXPECT_EQ(inside->get_component<rw::MeshRenderer>()->material(), surfacing->newRoadMaterial);
  EXPECT_NE(beyond->get_component<rw::MeshRenderer>()->material(), surfacing->newRoadMaterial);
  EXPECT_EQ(surfacing->patchCounter, 1);
}

class AreaWithoutSprayer : public Area {
 protected:
  // The base constructor also runs the first frame, so the sprayer has to be left out there;
  // removing it here would come after the area's lookup.
  AreaWithoutSprayer() : Area(false) {}
};

TEST_F(AreaWithoutSprayer, TheSprinklerStillTogglesAndTheMissingSoundIsAWarning) {
  EXPECT_FALSE(area->waterSpraySound);
  area->WaterSplitterMethod();
  EXPECT_TRUE(gm().canWater);
  EXPECT_TRUE(spray->active_self());
  gm().CurrentLevel = 2;
  // The spray object is just a convenient argument: the level-2 exit switches off whatever object
  // is passed.
  area->on_trigger_exit(*spray);  // the level-2 exit path, guarded the same way
  EXPECT_FALSE(area->waterSplitterState);
  EXPECT_EQ(warnings_with("WaterSprayer"), 2);
}

}  // namespace
