// The game's process-wide state, as a new start of the program finds it: no
// game state or save record in memory and no host helper or sender. Fixtures
// call it before and after each test so that no test sees what another left
// behind; everything else a run keeps belongs to its engine and goes with it.
#pragma once

#include "bridge/SendMsgAndroidUtil.h"
#include "state/GameManager.h"
#include "state/SaveData.h"

inline void reset_process_state() {
  GameManager::ResetForTests();
  SaveData::Instance.reset();
  SendMsgAndroidUtil::ResetForTests();
}
