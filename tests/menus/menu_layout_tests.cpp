// The menu scenes as shipped, laid out at window sizes from 800x600 to
// 2560x1440: nothing overlaps and every text fits its place (measured with
// the game's own font), locked levels show a padlock that answers a click, and
// the store's icons and balance read clearly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/components/audio_source.h"
#include "engine/ui/ui.h"
#include "menus/ZEP_LevelSelection.h"
#include "menus/ZEP_PlayerSelection.h"
#include "menus/ZEP_StoreManager.h"
#include "state/GameManager.h"
#include "support/screen_layout.h"

namespace {

// Opens the shipped menu scenes with a chosen save and checks where their buttons, texts and icons
// land on the screen. Four parameterised suites run a scene at each window size and pass what it
// shows through one shared check that the pieces stay apart. The remaining tests use the fixture
// directly and cover locked and open levels, the store's icon colours and its coin balance. In
// each test the progress is set first, then the scene is opened, then the window is sized or a
// panel switched on, and only then is anything measured. This constant turns seconds into whole
// frames for the timed checks.
constexpr float kFrame_s = 1.0f / 60.0f;

class MenuScreens : public LayoutTest {
 protected:
  /// Opens `scene` with `level` levels unlocked and `coins` saved.
  void open(const char* scene, int level, int coins = 0) {
    // The progress is filled in before the scene opens, so the screen meets the unlocked level and
    // the coins when it starts. Set afterwards, they could come too late for locks and texts
    // worked out at the start.
    SaveData& progress = fresh_progress();
    progress.Level = level;
    progress.Coins = coins;
    open_scene(scene);
  }

  /// Every shown button, and every shown text outside a button, must lie on
  /// the screen apart from one another; a text must fit its own rect, and a
  /// button's label its button.
  void expect_clean_layout(const std::string& where, const rw::GameObject* within = nullptr) {
    // With `within` left null the whole scene is gathered; the store test passes its own panel, so
    // that the menu behind it does not count as overlapping.
    expect_apart_on_screen(pieces(where, within), where);
  }
};

class VehicleSelectionLayout : public MenuScreens, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(VehicleSelectionLayout, EveryVehicleLockedOrNotShowsItsNameAndNothingOverlaps) {
  const WindowSize size = GetParam();
  open("PlayerSelection", 1);
  // The window is sized after the scene has opened, so the layout must follow a resize as well as
  // a start at that size.
  ui().set_screen_size(size.w, size.h);
  auto* screen = engine().find_object_of_type<ZEP_PlayerSelection>();
  ASSERT_NE(screen, nullptr);
  ASSERT_GE(screen->Players.size(), 2u);
  rw::Text* name = screen->NameText.get();
  ASSERT_NE(name, nullptr);
  // The loop relies on the screen starting at vehicle 0 and on each click moving on by exactly
  // one: no click for index 0, one for index 1, a second for index 2. A click that fails ends the
  // test, as every later index would be compared with the wrong vehicle.
  for (size_t v = 0; v < screen->Players.size(); ++v) {
    if (v > 0) {
      ASSERT_TRUE(click("NextBtn")) << "vehicle " << v;
    }
    frames(1);
    const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h) + " " + screen->Players[v].Name;
    EXPECT_EQ(name->text, screen->Players[v].Name);
    // With only level 1 unlocked, the first vehicle alone is open; every later one must be locked
    // and still show its name.
    EXPECT_EQ(screen->Players[v].Locked, v > 0) << where;
    expect_clean_layout(where);
    // The lock note reads on the dark card, whatever colour the model behind it.
    rw::Text* info = screen->Selection_UI.InfoText.get();
    ASSERT_NE(info, nullptr);
    rw::GameObject* card = engine().find("StatsCard");
    ASSERT_NE(card, nullptr);
    auto* panel = card->get_component<rw::Panel>();
    ASSERT_NE(panel, nullptr);
    // The measured text is compared here, not the rect set aside for it, so a note that runs past
    // the edge of the card fails even if its own rect lies inside.
    EXPECT_TRUE(inside(ink(*info), ui().rect_of(*panel))) << where;
    EXPECT_GE(panel->color.a, 0.8f);
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, VehicleSelectionLayout, ::testing::ValuesIn(kWindowSizes),
                         window_size_name);

class LevelSelectionLayout : public MenuScreens, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(LevelSelectionLayout, ButtonsLabelsAndPadlocksStayApart) {
  const WindowSize size = GetParam();
  open("LevelSelection", 2);
  ui().set_screen_size(size.w, size.h);
  const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h);
  expect_clean_layout(where);
  for (rw::GameObject* o : engine().objects()) {
    // Open levels may have a padlock object too, but a hidden one covers nothing and is passed
    // over.
    if (o->name() != "Padlock" || !o->active_in_hierarchy()) continue;
    const rw::ScreenRect lock = ui().rect_of(*o->get_component<rw::Panel>());
    // The padlock sits two steps below its level button in the object tree. Scene data that moves
    // it up or down must change this line as well.
    const rw::GameObject* level_button = o->parent()->parent();
    EXPECT_TRUE(inside(lock, ui().rect_of(*level_button->get_component<rw::Button>()))) << where;
    for (rw::GameObject* child : level_button->children())
      if (auto* label = child->get_component<rw::Text>()) {
        // The lock is held against the drawn extent of the label, so it may lie over the empty
        // part of the label's rect but not over its letters.
        EXPECT_FALSE(overlap(lock, ink(*label))) << where << ": the padlock covers \"" << label->text << "\"";
      }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LevelSelectionLayout, ::testing::ValuesIn(kWindowSizes),
                         window_size_name);

class MainMenuLayout : public MenuScreens, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(MainMenuLayout, TheMenuCardsButtonsAndTitleStayApartOnTheScreen) {
  const WindowSize size = GetParam();
  open("MainMenu", 1);
  ui().set_screen_size(size.w, size.h);
  expect_clean_layout(std::to_string(size.w) + "x" + std::to_string(size.h));
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, MainMenuLayout, ::testing::ValuesIn(kWindowSizes),
                         window_size_name);

class StoreLayout : public MenuScreens, public ::testing::WithParamInterface<WindowSize> {};

TEST_P(StoreLayout, ItemsBalanceAndCloseStayApartOnTheScreen) {
  const WindowSize size = GetParam();
  // A six-digit balance gives the coin text a wide number to fit in.
  open("MainMenu", 1, 987654);
  ui().set_screen_size(size.w, size.h);
  rw::GameObject* store = engine().find_any("Store");
  ASSERT_NE(store, nullptr);
  // The store is switched on directly, without going through a menu button, and gets a frame to
  // run before it is measured.
  store->set_active(true);
  frames(1);
  expect_clean_layout(std::to_string(size.w) + "x" + std::to_string(size.h), store);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, StoreLayout, ::testing::ValuesIn(kWindowSizes),
                         window_size_name);

TEST_F(MenuScreens, LockedLevelsCarryAPadlockAndAClickOnOneAnswersWithoutLeaving) {
  open("LevelSelection", 2);
  auto* screen = engine().find_object_of_type<ZEP_LevelSelection>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->LockMarks.size(), screen->LevelButtons.size());
  for (size_t i = 0; i < screen->LockMarks.size(); ++i) {
    // The index counts from 0 and levels from 1: with level 2 reached, indexes 0 and 1 are open
    // without a padlock, and index 2, which is level 3, is the first one locked.
    EXPECT_EQ(screen->LockMarks[i]->active_in_hierarchy(), i >= 2) << "level " << i + 1;
    EXPECT_EQ(screen->LevelButtons[i]->interactable, i < 2) << "level " << i + 1;
  }
  rw::GameObject* notice = screen->LockedNotice.get();
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->active_self());

  const std::int32_t level_before = GameManager::Instance().CurrentLevel;
  // Where a player clicks level 4: its button's centre.
  const auto at = ui().center_of(*screen->LevelButtons[3]);
  ASSERT_TRUE(at);
  // The click has to be taken although the button is not interactable, since the notice and the
  // sound are the answer to it.
  EXPECT_TRUE(ui().click_at(*at));
  EXPECT_TRUE(notice->active_in_hierarchy());
  EXPECT_EQ(screen->LockedNoticeText->text, "Finish level 3 to open level 4");
  ASSERT_NE(screen->LockedSound.get(), nullptr);
  EXPECT_TRUE(screen->LockedSound->is_playing());
  // No load operation and an unchanged current level together show that the click neither started
  // the level nor selected it.
  EXPECT_EQ(screen->LoadOperation(), nullptr);
  EXPECT_EQ(GameManager::Instance().CurrentLevel, level_before);

  // A second click later keeps the note up for its own time.
  frames(int(1.0f / kFrame_s));
  // The second click comes about one second after the first. The note must still be up about two
  // seconds after the first click, and be gone about 1.6 seconds after the second. A note that
  // lasts 1.5 seconds passes only if the second click starts its time again.
  EXPECT_TRUE(ui().click_at(*at));
  frames(int(1.0f / kFrame_s));
  EXPECT_TRUE(notice->active_in_hierarchy());
  frames(int(0.6f / kFrame_s));
  EXPECT_FALSE(notice->active_in_hierarchy());
  EXPECT_EQ(engine().active_scene_name(), "LevelSelection");
}

TEST_F(MenuScreens, AnOpenLevelTakesTheClickAndShowsNoPadlock) {
  open("LevelSelection", 2);
  auto* screen = engine().find_object_of_type<ZEP_LevelSelection>();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(click("Level2Btn"));
  // The current level counts from 1, so the button of level 2 stores 2, not its index 1.
  EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
  EXPECT_FALSE(screen->LockedNotice->active_self());
  EXPECT_NE(screen->LoadOperation(), nullptr);
}

/// The colour an image is drawn in, as the UI hands it to the renderer.
struct Drawn {
  rw::Color color;
  std::string sprite;
};

TEST_F(MenuScreens, StoreItemsHaveColouredIconsEachItsOwn) {
  open("MainMenu", 1);
  engine().find_any("Store")->set_active(true);
  frames(1);
  auto* store = engine().find_object_of_type<ZEP_StoreManager>();
  ASSERT_NE(store, nullptr);
  ASSERT_GE(store->VirtualItems.size(), 2u);
  std::vector<Drawn> icons;
  const auto items = ui().build_draw_items();
  for (const auto& item : store->VirtualItems) {
    rw::GameObject* icon = item.ItemButton->game_object().find_child("Icon");
    ASSERT_NE(icon, nullptr);
    const rw::ScreenRect r = ui().rect_of(*icon->get_component<rw::Image>());
    const rw::UiDrawItem* drawn = nullptr;
    // The icon is found among the draw items by its exact rect, as the items carry no link back to
    // their objects here. Both rects must therefore come from the same layout, with no frame run
    // between them. If several images share the rect, the last one drawn is taken.
    for (const auto& d : items)
      if (d.kind == rw::UiDrawItem::Kind::Image && d.rect == r) drawn = &d;
    ASSERT_NE(drawn, nullptr) << item.Name;
    const rw::Color c = drawn->color;
    // The gap between the strongest and the weakest channel is 0 for white and for any grey. A
    // colour of (1.0, 0.8, 0.2) gives 0.8 and passes.
    const float saturation = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
    EXPECT_GT(saturation, 0.2f) << item.Name << " is drawn grey or white";
    icons.push_back({c, drawn->sprite_name});
  }
  for (size_t i = 0; i < icons.size(); ++i)
    for (size_t j = i + 1; j < icons.size(); ++j) {
      const rw::Color a = icons[i].color, b = icons[j].color;
      // The differences of the three channels are added up, so (1.0, 0.8, 0.2) and (0.2, 0.8, 1.0)
      // lie 1.6 apart. Every pair is compared once.
      const float apart = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
      EXPECT_GT(apart, 0.3f) << store->VirtualItems[i].Name << " and " << store->VirtualItems[j].Name;
    }
}

TEST_F(MenuScreens, TheBalancesLabelStandsRightBesideItsNumber) {
  // One, three and six digits: the gap must hold however wide the number is. The scene is opened
  // anew for each balance.
  for (int coins : {0, 120, 987654}) {
    open("MainMenu", 1, coins);
    engine().find_any("Store")->set_active(true);
    frames(2);
    auto* store = engine().find_object_of_type<ZEP_StoreManager>();
    ASSERT_NE(store, nullptr);
    rw::Text* number = store->Coins.get();
    ASSERT_NE(number, nullptr);
    ASSERT_EQ(number->text, std::to_string(coins));
    rw::GameObject* label_obj = engine().find("CoinsLabel");
    ASSERT_NE(label_obj, nullptr);
    const rw::ScreenRect label = ink(*label_obj->get_component<rw::Text>());
    const rw::ScreenRect value = ink(*number);
    // Measured from the right end of the label's letters to the left end of the number's. A label
    // drawn from 100 with a width of 60 and a number drawn from 170 give 10, within the 2 to 24
    // allowed. A negative gap would mean that they overlap.
    const float gap = value.x - (label.x + label.width);
    EXPECT_GE(gap, 2.0f) << coins;
    EXPECT_LE(gap, 24.0f) << coins;
    EXPECT_NEAR(label.y + label.height / 2, value.y + value.height / 2, 4.0f) << coins;
    EXPECT_TRUE(inside(value, ui().rect_of(*number))) << coins << " does not fit";
  }
}

}  // namespace
