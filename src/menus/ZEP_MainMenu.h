// ZEP_MainMenu: the main menu. Reports itself to the host when created, loads
// the progress once per run, hides its help and exit panels, and leads on to
// NextScene (by the name of the Scenes value) when play is pressed.
#pragma once

#include <cstdint>

#include "engine/handle.h"
#include "engine/object.h"
#include "engine/registry.h"
#include "state/Scenes.h"

class ZEP_MainMenu : public rw::Component {
 public:
  Scenes NextScene = Scenes::None;
  rw::Ref<rw::GameObject> HelpScreen;
  rw::Ref<rw::GameObject> ExitDialogue;
  /// Editor data only; nothing reads it.
  std::int32_t SequenceID = 0;

  void awake() override;
  void start() override;
  void update() override;

  void PlayBtn();
  void Exit();
  /// Deletes the save file and writes a new default one; the menu's displays
  /// are not refreshed.
  void ResetSaveData();
  void ShowRateUs();
  void MoreFunBtn();

  static void reflect(rw::ClassBuilder<ZEP_MainMenu>& c);

 private:
  void InitializeUI();
  void ShowAds(std::int32_t id);
};
