// Warnings about a missing service come once per engine: a run does not
// repeat them for every component, and a new run (a new engine) warns again.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/log.h"

using namespace rw;

TEST(Warnings, AWarningGivenOnceIsNotRepeatedByTheSameEngine) {
  LogCapture log;
  Engine e;
  e.warn_once("no back key");
  e.warn_once("no physics world");
  e.warn_once("no back key");
  EXPECT_EQ(log.texts(LogLevel::Warning), (std::vector<std::string>{"no back key", "no physics world"}));
}

TEST(Warnings, ANewEngineWarnsAgainEvenAtTheAddressOfTheOldOne) {
  LogCapture log;
  alignas(Engine) unsigned char storage[sizeof(Engine)];
  for (int run = 0; run < 2; ++run) {
    Engine* e = new (storage) Engine;  // the same address both times
    e->warn_once("no back key");
    e->~Engine();
  }
  EXPECT_EQ(log.count("no back key"), 2);
}
