// ZEP_StoreManager: the coin store panel. Fills each item's button from its
// record, spends coins on an item when its button is clicked, shows the
// balance after every frame and closes itself.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "state/records.h"

class ZEP_StoreManager : public rw::Component {
 public:
  /// Position i is the item's id.
  std::vector<VirtualItem> VirtualItems;
  /// Shows the coin balance.
  rw::Ref<rw::Text> Coins;

  void start() override;
  void late_update() override;

  void PurchaseVirtualItem(std::int32_t id);
  void UpdateCoins();
  void CloseStore();

  static void reflect(rw::ClassBuilder<ZEP_StoreManager>& c);

 private:
  void InitializeStore();
  bool CoinsCheck(std::int32_t amount);

  [[maybe_unused]] bool _isConnected = false;
  bool warned_coins_ = false;
};
