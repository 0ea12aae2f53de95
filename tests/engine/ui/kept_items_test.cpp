// The UI's kept draw items: a screen of every widget kind changed one thing at
// a time; after each change the kept list reads as one built afresh, and only
// the items of what changed are built again.
#include <functional>
#include <memory>

#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;

namespace {

// Builds one screen and keeps a pointer to each widget, so a test can change a single property and
// see which items follow. The label, image and slider hang below the panel and so move, scale and
// hide with it; the button hangs on the canvas, with its icon below it.
class KeptDrawItems : public UiFixture {
 protected:
  void SetUp() override {
    canvas = add<Canvas>("Hud", stretch());
    panel = add<Panel>("Panel", place(20, 20, 300, 200), &canvas->game_object());
    label = add<Text>("Label", place(10, 10, 200, 40), &panel->game_object());
    label->text = "Time 0:00";
    // The fixture shares ownership of the sprite, so a test can alter it without touching the
    // image, and it outlives the image letting go of it.
    coin = std::make_shared<Sprite>();
    coin->image = "coin";
    coin->color = {1, 0.8f, 0, 1};
    image = add<Image>("Coin", place(10, 60, 40, 40), &panel->game_object());
    image->sprite = coin;
    slider = add<Slider>("Fuel", place(10, 110, 200, 20), &panel->game_object());
    slider->value = 0.5f;
    // Anchoring at {1, 1} makes this rect depend on the screen size, which gives the resize step
    // an item to move.
    RectLayout corner = place(-140, -80, 120, 60);  // kept to the screen's bottom-right corner
    corner.anchor_min = corner.anchor_max = {1, 1};
    go = button("Go", corner, &canvas->game_object());
    icon = add<Icon>("GoIcon", stretch(8), &go->game_object());
    icon->icon = "forward";
  }

  Canvas* canvas = nullptr;
  Panel* panel = nullptr;
  Text* label = nullptr;
  std::shared_ptr<Sprite> coin;
  Image* image = nullptr;
  Slider* slider = nullptr;
  Button* go = nullptr;
  Icon* icon = nullptr;
};

// One step of the sequence: `apply` makes the change, and `what` names the step in failure
// messages.
struct Change {
  const char* what;
  std::function<void()> apply;
  // Also true when items are only added or dropped, because the whole stamp lists are compared.
  bool rebuilds;  // whether some item is built again
};

TEST_F(KeptDrawItems, MatchAListBuiltAfreshAndRebuildOnlyWhatChanged) {
  // The steps add up, so their order matters: the icon must already have a red of 0 before it is
  // written as -0.0f, which compares equal and so must rebuild nothing, and the slider is
  // destroyed only after its last use. While the alert is up, a rebuild is expected even in a
  // frame that changes nothing.
  const std::vector<Change> changes = {
      {"nothing", [] {}, false},
      {"text changed", [&] { label->text = "Time 0:01"; }, true},
      {"text recoloured", [&] { label->color = {1, 0, 0, 1}; }, true},
      {"text made bold and bigger", [&] { label->bold = true; label->font_size = 40; }, true},
      {"text aligned right", [&] { label->alignment = TextAlign::Right; }, true},
      {"panel recoloured", [&] { panel->color = {0, 0, 1, 0.5f}; }, true},
      {"panel moved, its children with it", [&] { panel->rect.position = {40, 30}; }, true},
      {"panel scaled up", [&] { panel->game_object().transform().set_local_scale({1.5f, 1.5f, 1}); }, true},
      {"image filled in part", [&] { image->fill_amount = 0.3f; }, true},
      {"shared sprite recoloured", [&] { coin->color = {0, 1, 0, 1}; }, true},
      {"shared sprite's picture renamed", [&] { coin->image = "gem"; }, true},
      {"sprite removed", [&] { image->sprite = nullptr; }, true},
      {"slider moved", [&] { slider->value = 0.75f; }, true},
      {"slider recoloured", [&] { slider->back_color = {1, 1, 1, 1}; }, true},
      {"button made not interactable", [&] { go->interactable = false; }, true},
      {"button recoloured", [&] { go->color = {0, 1, 0, 1}; }, true},
      {"icon renamed", [&] { icon->icon = "brake"; }, true},
      {"icon recoloured", [&] { icon->color = {0, 0, 0, 1}; }, true},
      {"icon's zero red written as minus zero", [&] { icon->color.r = -0.0f; }, false},
      {"button recoloured as it was", [&] { go->color = Color{go->color}; }, false},
      {"panel's alpha alone changed", [&] { panel->color.a = 0.25f; }, true},
      {"slider's height alone changed", [&] { slider->rect.size.y = 24; }, true},
      {"text hidden", [&] { label->set_enabled(false); }, true},
      {"text shown again", [&] { label->set_enabled(true); }, true},
      {"panel's object deactivated", [&] { panel->game_object().set_active(false); }, true},
      {"panel's object active again", [&] { panel->game_object().set_active(true); }, true},
      {"siblings reordered", [&] { panel->order = 5; }, true},
      {"screen resized", [&] { ui.set_screen_size(800, 600); }, true},
      {"widget added", [&] { add<Text>("Extra", place(0, 0, 50, 20), &canvas->game_object())->text = "x"; }, true},
      {"widget destroyed", [&] { engine.destroy(&slider->game_object()); }, true},
      {"alert shown", [&] { platform.dialogs.show_alert("Alert", "Not enough coins", "Ok"); }, true},
      {"nothing under the alert", [] {}, true},
      {"alert dismissed", [&] { platform.dialogs.dismiss(); }, true},
      {"nothing again", [] {}, false},
  };
  // Copies of the list and its stamps from before the first change give the opening "nothing" step
  // something to be compared with.
  std::vector<UiDrawItem> before = ui.kept_draw_items();
  std::vector<uint64_t> stamps_before = ui.kept_item_stamps();
  for (const Change& c : changes) {
    c.apply();
    engine.step(1.0f / 60);
    const std::vector<UiDrawItem>& kept = ui.kept_draw_items();
    // Built from scratch in the same state as the kept list, so a difference between the two means
    // a kept item went stale.
    const std::vector<UiDrawItem> fresh = ui.build_draw_items();
    // Stops the test on a mismatch, because the loop below indexes both lists with one counter.
    ASSERT_EQ(kept.size(), fresh.size()) << c.what;
    for (size_t i = 0; i < fresh.size(); ++i) EXPECT_TRUE(kept[i] == fresh[i]) << c.what << ": item " << i;
    const std::vector<uint64_t>& stamps = ui.kept_item_stamps();
    ASSERT_EQ(stamps.size(), kept.size()) << c.what;
    // A step marked false needs every stamp unchanged; one differing stamp or a different length
    // counts as a rebuild.
    EXPECT_EQ(stamps != stamps_before, c.rebuilds) << c.what;
    // An item that keeps its stamp reads as it did.
    for (size_t i = 0; i < stamps.size() && i < stamps_before.size(); ++i)
      if (stamps[i] == stamps_before[i]) EXPECT_TRUE(kept[i] == before[i]) << c.what << ": item " << i;
    // Moves the baseline on, so each step is judged against the one just before it and not against
    // the start.
    before = kept;
    stamps_before = stamps;
  }
}

TEST_F(KeptDrawItems, OneChangedTextBuildsOnlyItsOwnItemAgain) {
  // Fills the kept list first; the stamps read next are the baseline for the count.
  ui.kept_draw_items();
  const std::vector<uint64_t> first = ui.kept_item_stamps();
  label->text = "Time 0:02";
  // No frame is stepped after the text change, so this call has to notice it by itself. It comes
  // before the stamps are read, so that they belong to the refreshed list.
  const std::vector<UiDrawItem>& items = ui.kept_draw_items();
  const std::vector<uint64_t>& now = ui.kept_item_stamps();
  ASSERT_EQ(now.size(), first.size());
  int built = 0;
  for (size_t i = 0; i < now.size(); ++i)
    if (now[i] != first[i]) {
      ++built;
      EXPECT_EQ(items[i].text, "Time 0:02");
    }
  // Zero would mean the change was missed, and more than one that unchanged neighbours were built
  // again.
  EXPECT_EQ(built, 1);
}

}  // namespace
