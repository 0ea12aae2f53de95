#include "bridge/ReciveAndroidMsgUtil.h"

#include "bridge/SendMsgAndroidUtil.h"
#include "bridge/reward_amount.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "state/reward_coins.h"

rw::Ref<ReciveAndroidMsgUtil> ReciveAndroidMsgUtil::instance;
std::optional<std::string> ReciveAndroidMsgUtil::mark;
rw::Ref<ReciveAndroidMsgUtil> ReciveAndroidMsgUtil::marked_by;

ReciveAndroidMsgUtil* ReciveAndroidMsgUtil::Instance(rw::Engine& engine) {
  if (!instance) instance = engine.find_object_of_type<ReciveAndroidMsgUtil>();
  return instance.get();
}

void ReciveAndroidMsgUtil::ResetForTests() {
  instance.reset();
  mark.reset();
  marked_by.reset();
}

void ReciveAndroidMsgUtil::awake() {
  const std::string scene = engine().active_scene_name();
  // A mark whose receiver is gone (with the engine of an earlier run) is unset.
  if (!marked_by) mark.reset();
  if (mark && *mark == scene) {
    engine().destroy(&game_object());
  } else {
    engine().dont_destroy_on_load(&game_object());
    // The surviving receiver lives for the process: custom rewards are coins.
    if (!rewardAct) rewardAct = [](int32_t amount) { add_reward_coins(amount); };
    marked_by = this;
  }
  mark = scene;
}

void ReciveAndroidMsgUtil::GetAndroidMsg(const std::string& rewardType) {
  SendMsgAndroidUtil* sender = SendMsgAndroidUtil::Instance(engine());
  std::shared_ptr<std::function<void()>> act;
  if (sender && sender->actDict) {
    auto it = sender->actDict->find(rewardType);
    if (it != sender->actDict->end()) act = it->second;
  }
  // An empty callback counts as none: there is nothing to grant.
  if (!act || !*act) {
    rw::log_error("参数异常或未注册Action:" + rewardType);
    return;
  }
  // `act` holds its own reference, so the callback may outlive its sender.
  (*act)();
  rw::log_info("有参奖励发放!");
}

void ReciveAndroidMsgUtil::CustomReward(const std::string& rewardType) {
  const size_t m = rewardType.rfind('m');
  const std::string amountText = m == std::string::npos ? rewardType : rewardType.substr(m + 1);
  if (amountText.empty()) {
    rw::log_error("未添加数量");
    return;
  }
  const std::optional<int32_t> amount = parse_reward_amount(amountText);
  if (!amount) {
    rw::log_error("奖励数量无效:" + rewardType);
    return;
  }
  if (*amount == 0) return;
  if (rewardAct) rewardAct(*amount);
  rw::log_info("自定义:" + std::to_string(*amount));
}

void ReciveAndroidMsgUtil::reflect(rw::ClassBuilder<ReciveAndroidMsgUtil>& c) {
  c.host_op("GetAndroidMsg", &ReciveAndroidMsgUtil::GetAndroidMsg)
      .host_op("CustomReward", &ReciveAndroidMsgUtil::CustomReward);
}
