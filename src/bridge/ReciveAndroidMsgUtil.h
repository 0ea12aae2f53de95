// ReciveAndroidMsgUtil: receives the host's answers, on a scene object that
// survives scene loads. GetAndroidMsg runs the reward callback that the
// current sender registered for a key; CustomReward hands an amount to
// rewardAct, which a surviving receiver sets to add the amount to the coins
// (state/reward_coins). Both are the only operations host messages can
// reach. The first receiver of a scene survives; a copy created again in the
// scene it came from removes itself. Main thread only. Depends on: engine,
// bridge/SendMsgAndroidUtil, bridge/reward_amount, state/reward_coins.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"

class ReciveAndroidMsgUtil : public rw::Component {
 public:
  /// The cached receiver, or the first one in `engine`'s loaded scenes; creates nothing.
  static ReciveAndroidMsgUtil* Instance(rw::Engine& engine);

  /// Custom reward handler: adds the coins once the receiver survives scene
  /// loads; empty means amounts are only logged.
  std::function<void(int32_t)> rewardAct;

  void awake() override;
  /// `rewardType`: the exact key of a reward request ("Reward" + ad type).
  void GetAndroidMsg(const std::string& rewardType);
  /// `rewardType`: an amount after the last lowercase "m", or the whole text.
  void CustomReward(const std::string& rewardType);

  /// Forgets the cached receiver and the scene mark at once (both lapse by
  /// themselves when their engine goes).
  static void ResetForTests();

  static void reflect(rw::ClassBuilder<ReciveAndroidMsgUtil>& c);

 private:
  static rw::Ref<ReciveAndroidMsgUtil> instance;
  /// Active scene name when the last receiver was created; unset matches no scene.
  static std::optional<std::string> mark;
  /// The last receiver that survived; the mark counts only while it lives.
  static rw::Ref<ReciveAndroidMsgUtil> marked_by;
};
