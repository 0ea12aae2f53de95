// The alert's modality, the headless snapshot and the draw items.
#include "engine/log.h"
#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;

namespace {

class AlertTest : public UiFixture {
 protected:
  RecordingDialogs& dialogs = platform.dialogs;
};

// Clicks beside the alert, on its box and on its button in turn, with a button filling the area
// beneath to catch any click that leaks through.
TEST_F(AlertTest, IsModalUntilItsButtonDismissesIt) {
  // A button right under the alert's button and one far from it.
  Button* under = button("Under", place(0, 0, 1280, 720));
  dialogs.show_alert("Alert", " You Don't Have Enough Coins !", "Ok");
  ASSERT_TRUE(dialogs.showing());
  // Read while the alert shows, because the centre is empty once it has been dismissed.
  const Vec2 ok = *ui.alert_button_center();

  // Under covers this point, so a false result means the alert kept the click from it.
  EXPECT_FALSE(ui.click_at({10, 10}));
  EXPECT_FALSE(ui.click_at(ui.alert_rect().center()));  // the box itself is not the button
  EXPECT_TRUE(dialogs.showing());
  EXPECT_TRUE(clicks.empty());

  EXPECT_TRUE(ui.click_at(ok));
  EXPECT_FALSE(dialogs.showing());
  EXPECT_TRUE(clicks.empty());  // the click that dismissed it went no further
  EXPECT_FALSE(ui.alert_button_center().has_value());

  // The same widget now takes a click, which shows that it was the alert that held the earlier
  // ones back.
  EXPECT_TRUE(ui.click_at(*ui.center_of(*under)));
  EXPECT_EQ(clicks, (std::vector<std::string>{"Under"}));
}

// Alerts queue in the order they were asked for, and dismissing one brings up the next at once,
// with no frame in between.
TEST_F(AlertTest, AlertsAskedForWhileOneShowsWaitTheirTurn) {
  dialogs.show_alert("Congratulations", "Bullets Added to Your Inventory !", "Ok");
  dialogs.show_alert("Alert", "second", "Ok");
  EXPECT_EQ(dialogs.current()->title, "Congratulations");
  ui.click_at(*ui.alert_button_center());
  ASSERT_TRUE(dialogs.showing());
  EXPECT_EQ(dialogs.current()->message, "second");
  ui.click_at(*ui.alert_button_center());
  EXPECT_FALSE(dialogs.showing());
  // The history still holds alerts that have been dismissed, in the order they were requested.
  EXPECT_EQ(dialogs.history(),
            (std::vector<Dialogs::Alert>{{"Congratulations", "Bullets Added to Your Inventory !", "Ok"},
                                         {"Alert", "second", "Ok"}}));
}

TEST_F(AlertTest, AlertOpenedByAClickBlocksTheNextClick) {
  Button* buy = button("Buy", place(0, 0, 300, 300));
  // Runs within the first click, so the alert is already up when the second click arrives at the
  // same point.
  buy->onClick.add_listener([&] { dialogs.show_alert("Alert", "no coins", "Ok"); });
  ui.click_at({10, 10});
  ui.click_at({10, 10});
  EXPECT_EQ(clicks, (std::vector<std::string>{"Buy"}));
  // A second entry would mean that the second click had reached Buy and run its listener again.
  EXPECT_EQ(dialogs.history().size(), 1u);
}

// Dismissing takes a press and a release that are both on the alert's button; a release there is
// not enough by itself.
TEST_F(AlertTest, PressOutsideAndReleaseOnTheButtonDoesNotDismiss) {
  dialogs.show_alert("Alert", "m", "Ok");
  const Vec2 ok = *ui.alert_button_center();
  EXPECT_FALSE(ui.press_at({1, 1}));
  EXPECT_FALSE(ui.release_at(ok));
  EXPECT_TRUE(dialogs.showing());
}

TEST_F(AlertTest, IsDrawnOverEverythingAndFitsASmallScreen) {
  ui.set_screen_size(640, 360);
  add<Panel>("Background", stretch());
  dialogs.show_alert("Alert", "message", "Ok");
  const std::vector<UiDrawItem> items = ui.build_draw_items();
  // Guards the front() and back() calls below and makes sure that something follows the panel.
  ASSERT_GE(items.size(), 2u);
  EXPECT_EQ(items.front().rect, (ScreenRect{0, 0, 640, 360}));  // the panel first
  std::vector<std::string> texts;
  for (size_t i = 1; i < items.size(); ++i)
    if (items[i].kind == UiDrawItem::Kind::Text) texts.push_back(items[i].text);
  // Only the text items are gathered, so the boxes drawn between them don't matter, but title,
  // message and button label must come in this order.
  EXPECT_EQ(texts, (std::vector<std::string>{"Alert", "message", "Ok"}));
  const ScreenRect box = ui.alert_rect(), ok = ui.alert_button_rect();
  EXPECT_GE(box.x, 0);
  EXPECT_LE(box.x + box.width, 640);
  EXPECT_GE(ok.x, box.x);
  EXPECT_LE(ok.y + ok.height, box.y + box.height);
  // Last in the list means drawn on top, so nothing covers the button's label.
  EXPECT_EQ(items.back().text, "Ok");
}

using Snapshot = UiFixture;

TEST_F(Snapshot, ListsShownTextsAndButtonsWithTheirState) {
  Canvas* canvas = add<Canvas>("Canvas", stretch());
  GameObject* root = &canvas->game_object();
  add<Text>("Title", place(0, 0, 400, 60), root)->text = "Select Level";
  Text* hidden = add<Text>("Info", place(0, 60, 400, 60), root);
  hidden->text = "Locked";
  // The text is set but its object is inactive, so the snapshot must leave it out.
  hidden->game_object().set_active(false);
  Button* level1 = button("Level1", place(0, 200, 100, 100), root);
  add<Text>("Label", stretch(), &level1->game_object())->text = "1";
  Button* level2 = button("Level2", place(200, 200, 100, 100), root);
  level2->interactable = false;
  Button* covered = button("Back", place(400, 200, 100, 100), root);
  // Spans x 380 to 580 and y 180 to 380, and so covers all of Back. It is added later and
  // therefore lies above it, and as a raycast target it takes the clicks meant for it.
  add<Panel>("Shade", place(380, 180, 200, 200), root)->raycast_target = true;

  UiSnapshot s = ui.snapshot();
  // Title and the label inside Level1; Info is hidden.
  ASSERT_EQ(s.texts.size(), 2u);
  EXPECT_EQ(s.texts[0].object, "Title");
  EXPECT_EQ(s.texts[0].text, "Select Level");
  EXPECT_EQ(s.text("Label")->text, "1");
  EXPECT_EQ(s.text("Info"), nullptr);
  EXPECT_FALSE(s.shows_text("Locked"));

  ASSERT_EQ(s.buttons.size(), 3u);
  // A button's label is the text found on its child object, here the "1" set above.
  EXPECT_EQ(s.button("Level1")->label, "1");
  EXPECT_TRUE(s.button("Level1")->interactable);
  EXPECT_TRUE(s.button("Level1")->reachable);
  EXPECT_EQ(s.button("Level1")->rect, ui.rect_of(*level1));
  EXPECT_FALSE(s.button("Level2")->interactable);
  // Interactable and reachable are separate: nothing lies over Level2, so a click gets to it even
  // though it is disabled.
  EXPECT_TRUE(s.button("Level2")->reachable);
  EXPECT_FALSE(s.button("Back")->reachable);
  EXPECT_FALSE(s.alert.has_value());

  covered->game_object().set_active(false);
  engine.service<Dialogs>()->show_alert("Alert", "m", "Ok");
  // A snapshot describes the moment it was taken, so the changes above show up only in a new one.
  s = ui.snapshot();
  EXPECT_EQ(s.button("Back"), nullptr);
  ASSERT_TRUE(s.alert.has_value());
  EXPECT_EQ(s.alert->title, "Alert");
  EXPECT_FALSE(s.button("Level1")->reachable);  // the alert is modal
}

using DrawItems = UiFixture;

// Five visible widgets give six items, because the slider draws a back and a fill; the deactivated
// text gives none.
TEST_F(DrawItems, FollowTheDrawOrderWithEachWidgetsLook) {
  ui.set_screen_size(1000, 500);
  Panel* bg = add<Panel>("Background", stretch());
  bg->color = {0.1f, 0.2f, 0.3f, 1};
  auto sprite = std::make_shared<Sprite>();
  sprite->image = "truck";
  sprite->color = {1, 0.5f, 1, 1};
  Image* bar = add<Image>("SpeedBar", place(10, 10, 200, 20), &bg->game_object());
  bar->sprite = sprite;
  // Deliberately above the full amount of 1, to check that the item's value is held to the range.
  bar->fill_amount = 1.7f;
  Slider* load = add<Slider>("FillBar", place(10, 40, 200, 20), &bg->game_object());
  load->value = 0.25f;
  Button* play = button("Play", place(10, 80, 200, 60), &bg->game_object());
  play->interactable = false;
  // Starts from full white, so that any darkening for the disabled state shows up as a red below
  // 1.
  play->color = {1, 1, 1, 1};
  Text* label = add<Text>("Label", stretch(), &play->game_object());
  label->text = "Play";
  label->font_size = 32;
  label->alignment = TextAlign::Left;
  label->bold = true;
  add<Text>("Hidden", stretch())->game_object().set_active(false);

  const std::vector<UiDrawItem> items = ui.build_draw_items();
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Rect);
  EXPECT_EQ(items[0].color, bg->color);
  EXPECT_EQ(items[1].kind, UiDrawItem::Kind::Image);
  EXPECT_EQ(items[1].sprite_name, "truck");
  EXPECT_FLOAT_EQ(items[1].fill_amount, 1.0f);  // clamped
  EXPECT_EQ(items[1].color, (Color{1, 0.5f, 1, 1}));
  EXPECT_EQ(items[2].rect, (ScreenRect{10, 40, 200, 20}));     // slider back
  // A value of 0.25 fills a quarter of the 200 px width, which is 50 px.
  EXPECT_EQ(items[3].rect, (ScreenRect{10, 40, 50, 20}));      // slider fill
  EXPECT_LT(items[4].color.r, 1.0f);                           // disabled tint
  EXPECT_EQ(items[5].kind, UiDrawItem::Kind::Text);
  EXPECT_EQ(items[5].text, "Play");
  EXPECT_EQ(items[5].rect, (ScreenRect{10, 80, 200, 60}));
  EXPECT_FLOAT_EQ(items[5].font_size, 32);
  EXPECT_EQ(items[5].align, TextAlign::Left);
  EXPECT_TRUE(items[5].bold);
}

}  // namespace
