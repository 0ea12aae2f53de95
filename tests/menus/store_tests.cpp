// The coin store.
#include <gtest/gtest.h>

#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/bridge.h"
#include "menu_fixture.h"
#include "menus/ZEP_StoreManager.h"

namespace {

// What build_store needs to make one item: its button with the labels below it, and the matching
// VirtualItem. Clearing with_icon_child leaves out the Icon child, while the item itself still has
// a sprite.
struct ItemSetup {
  std::string name, key;
  std::int32_t price = 0;
  bool with_icon_child = true;
};

class StoreTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The builder runs at open(), not here, so a test may still change items_ after SetUp.
    add_scene("Store", [this](rw::Engine& e) { build_store(e); });
  }

  // Builds the panel, the coin label, one button per entry of items_ and the close button. Entry i
  // becomes both the object "Item<i>" and VirtualItems[i], so the number in a button's name is
  // also the id that PurchaseVirtualItem takes.
  void build_store(rw::Engine& e) {
    rw::GameObject* panel = make_panel(e, "StorePanel");
    auto* store = panel->add_component<ZEP_StoreManager>();
    store->Coins = e.create_object("CoinsText", panel)->add_component<rw::Text>();
    for (size_t i = 0; i < items_.size(); ++i) {
      const ItemSetup& setup = items_[i];
      // Three items land at x = -300, 0 and 300. No target or operation is given, unlike for
      // CloseBtn below, because connecting the item buttons is the store's own task.
      rw::Button* b = make_button(e, "Item" + std::to_string(i), panel, {-300.0f + 300.0f * i, 0});
      // The labels are looked up by child name, so "Name", "Price" and "Icon" have to stay as they
      // are.
      e.create_object("Name", &b->game_object())->add_component<rw::Text>();
      e.create_object("Price", &b->game_object())->add_component<rw::Text>();
      if (setup.with_icon_child) e.create_object("Icon", &b->game_object())->add_component<rw::Image>();
      VirtualItem item;
      item.Name = setup.name;
      item.ItemKey = setup.key;
      item.Price = setup.price;
      item.AmountToGive = 5;
      // Each item gets its own sprite object, which lets the icon test compare pointers and notice
      // a mix-up between items.
      item.Icon = std::make_shared<rw::Sprite>(rw::Sprite{"icon" + std::to_string(i), "coin"});
      item.ItemButton = b;
      store->VirtualItems.push_back(item);
    }
    make_button(e, "CloseBtn", panel, {560, -300}, panel, "CloseStore");
  }

  /// Opens the store with `coins` in a loaded progress record.
  void open_store(std::int32_t coins) {
    // The order matters: the file is written first, a fresh record is put in place, the file is
    // loaded into it, and only then does the store open and read the balance.
    write_save(1, coins);
    SaveData::Instance = std::make_shared<SaveData>();
    ZEP_SaveLoad::LoadProgress();
    open("Store");
  }
  ZEP_StoreManager* store() { return component<ZEP_StoreManager>("StorePanel"); }
  // Does no null checks: the item and the named child must exist in the open scene.
  std::string part_text(int item, const char* part) {
    return object("Item" + std::to_string(item))->find_child(part)->get_component<rw::Text>()->text;
  }

  std::vector<ItemSetup> items_ = {{"Ammo Pack", "Bullets", 40}, {"Gem Box", "Gems", 100}, {"Free Hat", "Hat", 0}};
};

TEST_F(StoreTest, FillsEveryItemButtonFromItsRecord) {
  // A price above a thousand checks that the label has plain digits without a separator.
  items_[1].price = 1500;
  open_store(0);
  EXPECT_EQ(part_text(0, "Name"), "Ammo Pack");
  EXPECT_EQ(part_text(0, "Price"), "40");
  EXPECT_EQ(part_text(1, "Price"), "1500");
  EXPECT_EQ(part_text(2, "Price"), "0");
  auto* icon = object("Item1")->find_child("Icon")->get_component<rw::Image>();
  EXPECT_EQ(icon->sprite, store()->VirtualItems[1].Icon);
}

// One purchase: the balance and price before the click, then the expected dialog, balance and
// saving. An alert of nullopt means that no dialog may appear at all.
struct PurchaseCase {
  const char* name;
  std::int32_t coins;
  std::int32_t price;
  const char* key;
  std::optional<rw::Dialogs::Alert> alert;
  std::int32_t coins_after;
  bool saved;
};

class Purchase : public StoreTest, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(Purchase, SpendsCoinsOnlyWhenTheBalanceCoversThePrice) {
  const PurchaseCase& c = GetParam();
  // Replaces the default list with a single item, so Item0 is the one under test. The fixed name
  // "Ammo Pack" is what the congratulation text repeats.
  items_ = {{"Ammo Pack", c.key, c.price}};
  open_store(c.coins);
  std::filesystem::remove(save_path());  // so a save shows up as a new file

  ASSERT_TRUE(click("Item0"));
  if (c.alert) {
    ASSERT_EQ(dialogs().history().size(), 1u);
    EXPECT_EQ(dialogs().history()[0], *c.alert);
    EXPECT_TRUE(dialogs().showing());
  } else {
    EXPECT_TRUE(dialogs().history().empty());
  }
  // The balance changes within the click, so no frame is needed before this check. The label is
  // read only after the frame() further down.
  EXPECT_EQ(SaveData::Instance->Coins, c.coins_after);
  rw::SaveFileRead file = rw::read_save_file(save_path());
  if (c.saved) {
    ASSERT_EQ(file.status, rw::SaveFileStatus::Loaded);
    EXPECT_EQ(file.record.Coins, c.coins_after);
  } else {
    EXPECT_EQ(file.status, rw::SaveFileStatus::Missing);
  }
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, std::to_string(c.coins_after));
}

// Alerts are compared whole, so the leading space and the space before the exclamation mark count.
const rw::Dialogs::Alert kNotEnough{"Alert", " You Don't Have Enough Coins !", "Ok"};
const rw::Dialogs::Alert kAdded{"Congratulations", "Ammo Pack Added to Your Inventory !", "Ok"};

// A balance equal to the price is enough: 100 - 100 leaves 0, while 99 against 100 is refused and
// nothing is saved. The key is compared with its case: "Bullets" brings the congratulation, but
// "bullets" costs the same 40 coins and shows no dialog.
INSTANTIATE_TEST_SUITE_P(
    Cases, Purchase,
    ::testing::Values(PurchaseCase{"EqualBalance", 100, 100, "Gems", std::nullopt, 0, true},
                      PurchaseCase{"PriceZero", 5, 0, "Gems", std::nullopt, 5, true},
                      PurchaseCase{"PriceZeroNoCoins", 0, 0, "Gems", std::nullopt, 0, true},
                      PurchaseCase{"OneShort", 99, 100, "Gems", kNotEnough, 99, false},
                      PurchaseCase{"OneShortBullets", 39, 40, "Bullets", kNotEnough, 39, false},
                      PurchaseCase{"Bullets", 100, 40, "Bullets", kAdded, 60, true},
                      PurchaseCase{"LowerCaseBullets", 100, 40, "bullets", std::nullopt, 60, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ShowsABalanceChangedElsewhereAfterTheSameFrame) {
  open_store(10);
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "10");
  // Written directly into the record without telling the store, so the label can only follow by
  // reading the balance again.
  SaveData::Instance->Coins = 250;
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "250");
}

TEST_F(StoreTest, CoinsRewardedByTheHostArriveInTheShownBalanceAndTheSaveFile) {
  register_bridge_classes();  // the receiver's host operations
  add_scene("StoreWithReceiver", [this](rw::Engine& e) {
    // The host addresses its messages to an object by name, so this name has to equal the first
    // argument of send() below.
    e.create_object("ReciveAndroidMsgUtil")->add_component<ReciveAndroidMsgUtil>();
    build_store(e);
  });
  connect_host_bridge(engine(), *bridge_);
  write_save(2, 30);
  // As the main menu's first start leaves it.
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::LoadProgress();
  GameManager::Instance().Initialized = true;
  open("StoreWithReceiver");
  ASSERT_EQ(component<rw::Text>("CoinsText")->text, "30");

  // Adds 25 coins to the 30 that were loaded, giving 55.
  bridge_->slot()->send("ReciveAndroidMsgUtil", "CustomReward", "coinsm25");
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "55");
  EXPECT_EQ(rw::read_save_file(save_path()).record.Coins, 55);
  // The level must survive the reward: saving the coins may not reset the rest of the record.
  EXPECT_EQ(rw::read_save_file(save_path()).record.Level, 2);

  // 55 - 56 would be -1. The change is dropped as a whole, so the balance stays at 55 and is not
  // cut to 0.
  bridge_->slot()->send("ReciveAndroidMsgUtil", "CustomReward", "m-56");  // below 0: refused
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "55");
  EXPECT_EQ(rw::read_save_file(save_path()).record.Coins, 55);

  // The original 30 coins would not have covered the price; 55 - 40 leaves 15.
  ASSERT_TRUE(click("Item0"));  // 40 coins, now affordable
  EXPECT_EQ(SaveData::Instance->Coins, 15);
}

/// Spends coins during the frame's updates, as another screen's script might.
struct CoinSpender : rw::Component {
  void update() override { SaveData::Instance->Coins -= 7; }
};

TEST_F(StoreTest, ShowsAChangeMadeDuringTheFrameByAScriptThatUpdatesAfterIt) {
  open_store(50);
  // Created after the store, so its update comes later in the same frame. The label must show 50 -
  // 7 = 43 already after the first frame; a store that refreshed it in its own update would still
  // show 50.
  engine().create_object("Spender")->add_component<CoinSpender>();
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "43");
  frame();
  EXPECT_EQ(component<rw::Text>("CoinsText")->text, "36");
}

TEST_F(StoreTest, ButtonsAreWiredOnceAcrossCloseAndReopen) {
  open_store(100);
  // Pauses the game first, so that closing the store can be seen to resume both clock and audio.
  engine().set_time_scale(0);
  engine().set_audio_paused(true);
  ASSERT_TRUE(click("CloseBtn"));
  EXPECT_FALSE(shown("StorePanel"));
  EXPECT_EQ(engine().time_scale(), 1.0f);
  EXPECT_FALSE(engine().audio_paused());

  // Showing the panel again must not add a second listener, which the count below would reveal as
  // 2.
  object("StorePanel")->set_active(true);
  frame();
  EXPECT_EQ(button("Item0")->onClick.listener_count(), 1u);
  ASSERT_TRUE(click("Item1"));
  EXPECT_EQ(SaveData::Instance->Coins, 0) << "one click buys once";
}

TEST_F(StoreTest, AnItemWithoutItsIconChildIsStillFilledAndSoldWithAWarning) {
  items_[1].with_icon_child = false;
  open_store(100);
  EXPECT_FALSE(log_.texts(rw::LogLevel::Warning).empty());
  EXPECT_EQ(part_text(1, "Name"), "Gem Box");
  ASSERT_TRUE(click("Item1"));
  EXPECT_EQ(SaveData::Instance->Coins, 0);
}

TEST_F(StoreTest, AnItemIdOutsideTheListChangesNothing) {
  open_store(100);
  // With three items the valid ids are 0 to 2, so 3 is the first one past the end. The log is
  // cleared in each pass, so the count belongs to that id alone.
  for (std::int32_t id : {3, -1, 1000}) {
    log_.clear();
    store()->PurchaseVirtualItem(id);
    EXPECT_EQ(log_.texts(rw::LogLevel::Warning).size(), 1u) << id;
  }
  EXPECT_EQ(SaveData::Instance->Coins, 100);
  EXPECT_TRUE(dialogs().history().empty());
}

TEST_F(StoreTest, AnItemWithoutAButtonIsSkippedAndTheOthersStillWork) {
  add_scene("PartStore", [](rw::Engine& e) {
    rw::GameObject* panel = e.create_object("Partial");
    auto* store = panel->add_component<ZEP_StoreManager>();
    store->VirtualItems.resize(2);  // no buttons, no coin text
    store->VirtualItems[1].Price = 30;
  });
  // Needed first for its loaded record with 50 coins; the next line then replaces its scene with
  // the partial store.
  open_store(50);
  open("PartStore");
  frame();
  frame();
  EXPECT_EQ(log_.count("ZEP_StoreManager: Coins not set; balance not shown"), 1) << "warned once, not every frame";
  // Bought by id because there is no button to click: 50 - 30 leaves 20.
  component<ZEP_StoreManager>("Partial")->PurchaseVirtualItem(1);
  EXPECT_EQ(SaveData::Instance->Coins, 20);
}

}  // namespace
