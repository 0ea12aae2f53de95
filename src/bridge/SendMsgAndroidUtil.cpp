/*
 * Turns game events into short texts and passes them through send() to one static host helper.
 * Instance() caches the sender and makes the helper during the same look-up, so a look-up has to
 * come before any event can reach the host. A reward request also stores a callback on the sender,
 * under the very text that is sent; ReciveAndroidMsgUtil::GetAndroidMsg finds it there when the
 * host answers with that key.
 */
#include "bridge/SendMsgAndroidUtil.h"

#include "engine/engine.h"
#include "engine/log.h"

rw::Ref<SendMsgAndroidUtil> SendMsgAndroidUtil::instance;
std::unique_ptr<rw::HostObject> SendMsgAndroidUtil::javaObj;
std::string SendMsgAndroidUtil::lastHelperError;

SendMsgAndroidUtil* SendMsgAndroidUtil::Instance(rw::Engine& engine) {
  // The Ref turns empty once its sender is destroyed, so a scene change that destroys it leads to
  // a new look-up. While no sender is found, each call goes past this line and makes another
  // helper.
  if (instance) return instance.get();
  instance = engine.find_object_of_type<SendMsgAndroidUtil>();

  // A fresh helper on every look-up, found or not: the host counts helper
  // constructions as scene changes.
  rw::HostBridge* bridge = engine.service<rw::HostBridge>();
  std::unique_ptr<rw::HostObject> helper;
  std::string error = "no host bridge";
  if (bridge) helper = bridge->create_object(JavaClassStr, error);
  if (helper) {
    // The old helper is released here, once its successor exists; when creation fails, an earlier
    // helper stays in use.
    javaObj = std::move(helper);
  } else {
    rw::log_error("JavaObject异常");
    // Each scene fails the same way: the reason is said once, and again only
    // when it changes.
    if (error != lastHelperError) rw::log_warning("host helper not created: " + error);
    lastHelperError = error;
  }
  return instance.get();
}

rw::HostObject* SendMsgAndroidUtil::java_object() { return javaObj.get(); }

// Afterwards send() drops its texts and ClickWatchAdBtn keeps no callback until a look-up makes
// another helper; a cached sender still alive makes Instance() return before that.
void SendMsgAndroidUtil::ReleaseHostHelper() { javaObj.reset(); }

void SendMsgAndroidUtil::ResetForTests() {
  instance.reset();
  lastHelperError.clear();
  ReleaseHostHelper();
}

void SendMsgAndroidUtil::send(const std::string& text) {
  if (!javaObj) return;
  javaObj->invoke(methodNameStr, text);
}

SendMsgAndroidUtil* SendMsgAndroidUtil::Find(rw::Engine& engine, const guards::Report& report) {
  SendMsgAndroidUtil* sender = Instance(engine);
  if (!sender) report.Missing("no SendMsgAndroidUtil in the scene; host event not sent");
  return sender;
}

void SendMsgAndroidUtil::ClickOpenSettingBtn(bool isOpen) { send(isOpen ? "OpenSetting" : "CloseSetting"); }
void SendMsgAndroidUtil::ClickStartGameBtn() { send("StartGame"); }
// Resuming this way sends the same text as ClickContinueGameBtn, so the host cannot tell the two
// apart.
void SendMsgAndroidUtil::ClickPauseBtn(bool isPause) { send(isPause ? "PauseGame" : "ContinueGame"); }
void SendMsgAndroidUtil::ClickContinueGameBtn() { send("ContinueGame"); }
void SendMsgAndroidUtil::ClickQuitCurrentGameBtn() { send("QuitCurrentGame"); }
void SendMsgAndroidUtil::GameOver() { send("GameOver"); }
void SendMsgAndroidUtil::ClickRestartGameBtn() { send("RestartGame"); }
void SendMsgAndroidUtil::ClickExitGameBtn() { send("ExitGame"); }
void SendMsgAndroidUtil::ClickReturnBtn() { send("ReturnBtn"); }
void SendMsgAndroidUtil::ClickHomeBtn() { send("HomeBtn"); }
void SendMsgAndroidUtil::ClickBgMusicBtn(bool isOpen) { send(isOpen ? "OpenBgMusic" : "CloseBgMusic"); }
void SendMsgAndroidUtil::ClickAudioBtn(bool isOpen) { send(isOpen ? "OpenAudio" : "CloseAudio"); }
void SendMsgAndroidUtil::ClickVibrateBtn(bool isOpen) { send(isOpen ? "OpenVibrate" : "CloseVibrate"); }
void SendMsgAndroidUtil::ClickRankBtn(bool isOpen) { send(isOpen ? "OpenRank" : "CloseRank"); }
void SendMsgAndroidUtil::ClickOpenSkinBtn(bool isOpen) { send(isOpen ? "OpenSelectSkin" : "CloseSelectSkin"); }
void SendMsgAndroidUtil::ClickSelectBtn(const std::string& btnName) { send("Click" + btnName); }
void SendMsgAndroidUtil::ClickConfirmBtn() { send("ConfirmBtn"); }
void SendMsgAndroidUtil::ClickCancleBtn() { send("CancleBtn"); }
void SendMsgAndroidUtil::ClickBuyBtn() { send("BuyBtn"); }
void SendMsgAndroidUtil::ClickStoreBtn() { send("StoreBtn"); }
void SendMsgAndroidUtil::ClickSkillUpBtn(const std::string& skillName) { send("SkillUp" + skillName); }
void SendMsgAndroidUtil::ClickUseSkillBtn() { send("UseSkillBtn"); }
// "Shop" with false sends "CloseShop". Names share one space with the fixed texts: "Audio" with
// true sends "OpenAudio", just as ClickAudioBtn(true) does.
void SendMsgAndroidUtil::ClickOpenUIBtn(const std::string& uiName, bool isOpen) {
  send((isOpen ? "Open" : "Close") + uiName);
}
void SendMsgAndroidUtil::LoadScene(const std::string& scenceName) { send("Load" + scenceName); }

void SendMsgAndroidUtil::ClickWatchAdBtn(const std::string& adType, std::function<void()> act) {
  if (adType.empty()) {
    rw::log_error("广告类型为空!");
    return;
  }
  // For "Coins" the key is "RewardCoins"; the host has to answer with exactly this text, since
  // GetAndroidMsg looks it up unchanged.
  const std::string key = "Reward" + adType;
  // Without a helper the host can never answer, so nothing is kept either.
  if (!javaObj) return;
  if (!actDict) actDict.emplace();
  // Stored before sending, so that even an immediate answer finds its callback. When the key is
  // already present the request below is still sent.
  actDict->try_emplace(key, std::make_shared<std::function<void()>>(std::move(act)));
  send(key);
}

void SendMsgAndroidUtil::reflect(rw::ClassBuilder<SendMsgAndroidUtil>& c) {
  using S = SendMsgAndroidUtil;
  // ClickOpenUIBtn is registered through its one-argument form, so the operation can only open.
  // ClickWatchAdBtn, which needs a callback, is not among the operations.
  c.op("ClickOpenSettingBtn", &S::ClickOpenSettingBtn)
      .op("ClickStartGameBtn", &S::ClickStartGameBtn)
      .op("ClickPauseBtn", &S::ClickPauseBtn)
      .op("ClickContinueGameBtn", &S::ClickContinueGameBtn)
      .op("ClickQuitCurrentGameBtn", &S::ClickQuitCurrentGameBtn)
      .op("GameOver", &S::GameOver)
      .op("ClickRestartGameBtn", &S::ClickRestartGameBtn)
      .op("ClickExitGameBtn", &S::ClickExitGameBtn)
      .op("ClickReturnBtn", &S::ClickReturnBtn)
      .op("ClickHomeBtn", &S::ClickHomeBtn)
      .op("ClickBgMusicBtn", &S::ClickBgMusicBtn)
      .op("ClickAudioBtn", &S::ClickAudioBtn)
      .op("ClickVibrateBtn", &S::ClickVibrateBtn)
      .op("ClickRankBtn", &S::ClickRankBtn)
      .op("ClickOpenSkinBtn", &S::ClickOpenSkinBtn)
      .op("ClickSelectBtn", &S::ClickSelectBtn)
      .op("ClickConfirmBtn", &S::ClickConfirmBtn)
      .op("ClickCancleBtn", &S::ClickCancleBtn)
      .op("ClickBuyBtn", &S::ClickBuyBtn)
      .op("ClickStoreBtn", &S::ClickStoreBtn)
      .op("ClickSkillUpBtn", &S::ClickSkillUpBtn)
      .op("ClickUseSkillBtn", &S::ClickUseSkillBtn)
      .op("ClickOpenUIBtn", &S::ClickOpenUIBtnOpen)
      .op("LoadScene", &S::LoadScene);
}
