// The game's process-wide state, as a new start of the program finds it: no
// game state or save record in memory, no cached preferences or save-file
// verdict, no host helper or surviving receiver. Fixtures call it before and
// after each test so that no test sees what another left behind.
#pragma once

#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/SendMsgAndroidUtil.h"
#include "engine/prefs.h"
#include "state/GameManager.h"
#include "state/SaveData.h"
#include "state/ZEP_SaveLoad.h"

inline void reset_process_state() {
  rw::reset_preferences_for_tests();
  rw::reset_save_load_for_tests();
  GameManager::ResetForTests();
  SaveData::Instance.reset();
  SendMsgAndroidUtil::ResetForTests();
  ReciveAndroidMsgUtil::ResetForTests();
}
