/*
 * Binds item records to buttons and settles purchases against the saved coin balance. start()
 * fills each button and registers a click listener carrying the item's position, which comes back
 * as the id in PurchaseVirtualItem. That method checks the balance, deducts the price in the
 * shared SaveData, saves, and then calls on GameManager to update the inventory. late_update()
 * rewrites the balance from the same SaveData, so a purchase needs no redraw of its own.
 */
#include "menus/ZEP_StoreManager.h"

#include <string>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/ui/ui.h"
#include "menus/menu_support.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

namespace {
constexpr const char* kWho = "ZEP_StoreManager";

/// Component T on the child `name` of `button`, or null with a warning.
template <class T>
T* ItemPart(rw::Button& button, const char* name, size_t item) {
  rw::GameObject* child = button.game_object().find_child(name);
  T* part = child ? child->template get_component<T>() : nullptr;
  if (!part)
    menus::Warn(kWho, "VirtualItems[" + std::to_string(item) + "].ItemButton has no \"" + name +
                          "\" child with the widget it needs");
  return part;
}
}  // namespace

void ZEP_StoreManager::start() { InitializeStore(); }

// Meant to run once, from start(): it adds listeners and removes none, so after a second run one
// click would buy twice.
void ZEP_StoreManager::InitializeStore() {
  for (size_t i = 0; i < VirtualItems.size(); ++i) {
    const VirtualItem& item = VirtualItems[i];
    rw::Button* button = item.ItemButton.get();
    if (!button) {
      menus::Warn(kWho, "VirtualItems[" + std::to_string(i) + "].ItemButton not set");
      // Skips this item alone; i still advances, so later ids keep matching their positions.
      continue;
    }
    if (auto* name = ItemPart<rw::Text>(*button, "Name", i)) name->text = item.Name;
    if (auto* price = ItemPart<rw::Text>(*button, "Price", i)) price->text = std::to_string(item.Price);
    if (auto* icon = ItemPart<rw::Image>(*button, "Icon", i)) icon->sprite = item.Icon;
    // The listener resolves this Ref at each click instead of keeping a raw pointer, and does
    // nothing when it yields null.
    rw::Ref<ZEP_StoreManager> self(this);
    const auto id = static_cast<std::int32_t>(i);
    button->onClick.add_listener([self, id] {
      if (ZEP_StoreManager* store = self.get()) store->PurchaseVirtualItem(id);
    });
  }
}

void ZEP_StoreManager::late_update() { UpdateCoins(); }

void ZEP_StoreManager::UpdateCoins() {
  rw::Text* text = Coins.get();
  SaveData* progress = SaveData::Instance.get();
  if (!text || !progress) {
    // Every frame: say it once per store, not sixty times a second.
    if (!warned_coins_) menus::Warn(kWho, !text ? "Coins not set; balance not shown" : "no progress loaded; balance not shown");
    warned_coins_ = true;
    return;
  }
  text->text = std::to_string(progress->Coins);
}

bool ZEP_StoreManager::CoinsCheck(std::int32_t amount) {
  SaveData* progress = menus::Progress(kWho);
  // A balance equal to the price is enough: 100 coins buy an item priced 100 and leave 0.
  return progress && progress->Coins >= amount;
}

void ZEP_StoreManager::PurchaseVirtualItem(std::int32_t id) {
  // reflect() also exposes this method as an op, so id need not come from the listeners and is
  // checked before it indexes the list.
  if (id < 0 || static_cast<size_t>(id) >= VirtualItems.size()) {
    menus::Warn(kWho, "PurchaseVirtualItem(" + std::to_string(id) + "): no such item among " +
                          std::to_string(VirtualItems.size()));
    return;
  }
  SaveData* progress = menus::Progress(kWho);
  // With progress known to be present from here on, a false CoinsCheck can be reported as too few
  // coins.
  if (!progress) return;
  const VirtualItem& item = VirtualItems[id];
  auto* dialogs = engine().service<rw::Dialogs>();
  if (!dialogs) menus::Warn(kWho, "no dialog service; purchase alerts not shown");

  if (!CoinsCheck(item.Price)) {
    if (dialogs) dialogs->show_alert("Alert", " You Don't Have Enough Coins !", "Ok");
    return;
  }
  // The alert does not wait: coins go and the save follows whatever the player does with it.
  if (item.ItemKey == "Bullets" && dialogs)
    dialogs->show_alert("Congratulations", item.Name + " Added to Your Inventory !", "Ok");
  progress->Coins = progress->Coins - item.Price;
  ZEP_SaveLoad::SaveProgress();
  GameManager::Instance().UpdateInventory();
}

void ZEP_StoreManager::CloseStore() {
  menus::ResumeNormalTime(engine());
  game_object().set_active(false);
}

void ZEP_StoreManager::reflect(rw::ClassBuilder<ZEP_StoreManager>& c) {
  c.field("VirtualItems", &ZEP_StoreManager::VirtualItems)
      .field("Coins", &ZEP_StoreManager::Coins)
      .op("PurchaseVirtualItem", &ZEP_StoreManager::PurchaseVirtualItem)
      .op("UpdateCoins", &ZEP_StoreManager::UpdateCoins)
      .op("CloseStore", &ZEP_StoreManager::CloseStore);
}
