// RewardLine: the line of the level-complete panels that says what the level
// paid, e.g. "Reward: 100 Coins". Whenever its object is shown it reads the
// game-play controller's last computed amount (Rewardamount) and the type of
// the last reward listed for the current level, and writes them into the Text
// on its own object. A level without rewards, or without a reward entry for
// itself, leaves the line empty. It computes nothing and pays nothing.
// Depends on: engine core, rw_ui (Text), the game-play controller.
#pragma once

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class RewardLine : public rw::Component {
 public:
  /// The object carrying ZEP_GameController.
  rw::Ref<rw::GameObject> Controller;

  void on_enable() override;
  static void reflect(rw::ClassBuilder<RewardLine>& c);
};
