#include "state/ZEPDemo.h"

#include "state/GameManager.h"

void ZEPDemo::TaskComplete() { GameManager::Instance().TaskComplete(); }
void ZEPDemo::GameLoose() { GameManager::Instance().GameLoose(); }
void ZEPDemo::PauseTimer() { GameManager::Instance().PauseTimer(); }
void ZEPDemo::ResumeTimer() { GameManager::Instance().ResumeTimer(); }

void ZEPDemo::reflect(rw::ClassBuilder<ZEPDemo>& c) {
  c.op("TaskComplete", &ZEPDemo::TaskComplete)
      .op("GameLoose", &ZEPDemo::GameLoose)
      .op("PauseTimer", &ZEPDemo::PauseTimer)
      .op("ResumeTimer", &ZEPDemo::ResumeTimer);
}
