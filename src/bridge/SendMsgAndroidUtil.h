// SendMsgAndroidUtil: the game's only sender of events to the host helper.
//
// One sender sits on a scene object in every scene that reports; callers reach
// it through Instance() and name an operation; each builds one fixed text and
// hands it to the host helper's "invoke". The host helper is a host object of
// class "com.android.boot.faker.AndroidHelper", created through the engine's
// HostBridge service; a new one is made whenever Instance() has to look up a
// sender again (so once per scene). Without a helper nothing is sent; the
// back-end's reason is logged as a warning the first time it is given.
// Main thread only. Depends on: engine, engine/host/host_bridge.h, state/guards.h.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/handle.h"
#include "engine/host/host_bridge.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "state/guards.h"

class SendMsgAndroidUtil : public rw::Component {
 public:
  /// Reward callbacks by the key sent for the request ("Reward" + ad type).
  using ActionMap = std::map<std::string, std::shared_ptr<std::function<void()>>>;

  static constexpr const char* JavaClassStr = "com.android.boot.faker.AndroidHelper";
  static constexpr const char* methodNameStr = "invoke";

  /// The cached sender, or the first one in `engine`'s loaded scenes (null
  /// when none). Every look-up also replaces the host helper, made by
  /// `engine`'s HostBridge service.
  static SendMsgAndroidUtil* Instance(rw::Engine& engine);
  /// Instance(engine), with a missing sender reported through `report`:
  /// every script that sends a host event looks it up this way.
  static SendMsgAndroidUtil* Find(rw::Engine& engine, const guards::Report& report);

  void ClickOpenSettingBtn(bool isOpen);
  void ClickStartGameBtn();
  void ClickPauseBtn(bool isPause);
  void ClickContinueGameBtn();
  void ClickQuitCurrentGameBtn();
  void GameOver();
  void ClickRestartGameBtn();
  void ClickExitGameBtn();
  void ClickReturnBtn();
  void ClickHomeBtn();
  void ClickBgMusicBtn(bool isOpen);
  void ClickAudioBtn(bool isOpen);
  void ClickVibrateBtn(bool isOpen);
  void ClickRankBtn(bool isOpen);
  void ClickOpenSkinBtn(bool isOpen);
  void ClickSelectBtn(const std::string& btnName);
  void ClickConfirmBtn();
  void ClickCancleBtn();
  void ClickBuyBtn();
  void ClickStoreBtn();
  void ClickSkillUpBtn(const std::string& skillName);
  void ClickUseSkillBtn();
  void ClickOpenUIBtn(const std::string& uiName, bool isOpen);
  /// ClickOpenUIBtn(uiName, true): the form buttons wire to (one fixed argument).
  void ClickOpenUIBtnOpen(const std::string& uiName) { ClickOpenUIBtn(uiName, true); }
  /// Sends "Reward" + adType and keeps `act` under that key (the first
  /// callback for a key stays; later ones are dropped).
  void ClickWatchAdBtn(const std::string& adType, std::function<void()> act);
  void LoadScene(const std::string& scenceName);

  /// Empty until the first reward request on this sender that had a helper.
  std::optional<ActionMap> actDict;

  /// The current host helper (null when none was created), for inspection.
  static rw::HostObject* java_object();
  /// Releases the host helper while the host that made it still runs: the
  /// program calls it at shutdown, since a Java helper cannot be released
  /// once the process is exiting. The next Instance() makes a new one.
  static void ReleaseHostHelper();
  /// Forgets the cached sender and releases the host helper (tests run many
  /// engines in one process).
  static void ResetForTests();

  static void reflect(rw::ClassBuilder<SendMsgAndroidUtil>& c);

 private:
  void send(const std::string& text);

  static rw::Ref<SendMsgAndroidUtil> instance;
  static std::unique_ptr<rw::HostObject> javaObj;
  /// Why the last helper could not be created, as the back-end said it.
  static std::string lastHelperError;
};
