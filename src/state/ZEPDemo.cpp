/*
 * Offers scenes four named operations that call the shared GameManager with this component's
 * engine, which decides where the controller is looked up. The component keeps no state of its
 * own.
 */
#include "state/ZEPDemo.h"

#include "state/GameManager.h"

void ZEPDemo::TaskComplete() { GameManager::Instance().TaskComplete(engine()); }
void ZEPDemo::GameLoose() { GameManager::Instance().GameLoose(engine()); }
void ZEPDemo::PauseTimer() { GameManager::Instance().PauseTimer(engine()); }
void ZEPDemo::ResumeTimer() { GameManager::Instance().ResumeTimer(engine()); }

void ZEPDemo::reflect(rw::ClassBuilder<ZEPDemo>& c) {
  c.op("TaskComplete", &ZEPDemo::TaskComplete)
      .op("GameLoose", &ZEPDemo::GameLoose)
      .op("PauseTimer", &ZEPDemo::PauseTimer)
      .op("ResumeTimer", &ZEPDemo::ResumeTimer);
}
