// Objective sequence: markers, the character-by-character instruction, and
// reports arriving while an instruction is still being typed.
#include <map>

#include "play_fixture.h"

namespace play_test {
namespace {

SceneSetup TwoObjectives(std::string a = "Park", std::string b = "Pave") {
  SceneSetup setup;
  setup.levels[0].objectives = {{std::move(a)}, {std::move(b)}};
  return setup;
}

TEST_F(PlayTest, EachReportHidesTheFinishedMarkerShowsTheNextAndTypesItsInstruction) {
  play(1, TwoObjectives());
  EXPECT_TRUE(shown("L1Marker1"));
  EXPECT_FALSE(shown("L1Marker2"));
  EXPECT_EQ(instruction(), "");

  run_until(start_s() + 2);
  EXPECT_EQ(instruction(), "Park");
  EXPECT_EQ(gc().FinishCount, 1);

  GameManager::Instance().TaskComplete(engine());
  EXPECT_FALSE(shown("L1Marker1"));
  EXPECT_TRUE(shown("L1Marker2"));
  EXPECT_EQ(instruction(), "");
  EXPECT_EQ(gc().ObjectivesLeft, 1);
  run_for(2);
  EXPECT_EQ(instruction(), "Pave");
  EXPECT_EQ(gc().FinishCount, 2);

  GameManager::Instance().TaskComplete(engine());
  EXPECT_FALSE(shown("L1Marker2"));
  EXPECT_EQ(GameManager::Instance().Objectives, 0);
  run_for(1);
  EXPECT_TRUE(shown("LevelComplete"));
}

TEST_F(PlayTest, TypingStartsAfterOneSecondAndAddsOneCharacterEveryFiftyMilliseconds) {
  constexpr float kFine_s = 1.0f / 256;
  play(1, TwoObjectives("Hello"));
  const double t0 = start_s();
  std::map<size_t, double> first_seen;  // text length -> game time
  double finished_at = -1;
  for (int frames = 0; engine().time_s() < t0 + 2 && frames < 10'000; ++frames) {
    frame(kFine_s);
    first_seen.emplace(instruction().size(), engine().time_s());
    if (finished_at < 0 && gc().FinishCount == 1) finished_at = engine().time_s();
  }
  ASSERT_EQ(instruction(), "Hello");
  ASSERT_EQ(first_seen.size(), 6u);
  EXPECT_NEAR(first_seen[1] - t0, 1.0, kFine_s + 1e-6);
  for (size_t n = 2; n <= 5; ++n) EXPECT_NEAR(first_seen[n] - first_seen[n - 1], 0.05, kFine_s + 1e-6) << n;
  // The count moves on only after the wait that follows the last character.
  EXPECT_NEAR(finished_at - first_seen[5], 0.05, kFine_s + 1e-6);
}

TEST_F(PlayTest, CharactersOfSeveralBytesAreTypedWhole) {
  play(1, TwoObjectives("Straße über"));
  std::vector<std::string> seen;
  for (int frames = 0; gc().FinishCount == 0 && frames < 10'000; ++frames) {
    frame();
    if (seen.empty() || seen.back() != instruction()) seen.push_back(instruction());
  }
  // "", then 11 characters, one at a time; never a piece of one.
  ASSERT_EQ(seen.size(), 12u);
  EXPECT_EQ(seen[6], "Straße");
  EXPECT_EQ(seen[8], "Straße ü");
  EXPECT_EQ(seen.back(), "Straße über");
}

TEST_F(PlayTest, AnEmptyInstructionLeavesTheTextEmptyAndMovesOnAfterOneSecond) {
  play(1, TwoObjectives(""));
  run_until(start_s() + 0.9);
  EXPECT_EQ(gc().FinishCount, 0);
  run_until(start_s() + 1.05);
  EXPECT_EQ(gc().FinishCount, 1);
  EXPECT_EQ(instruction(), "");
}

TEST_F(PlayTest, AnObjectiveWithoutMarkerIsStillTypedAndCounted) {
  SceneSetup setup = TwoObjectives();
  setup.levels[0].objectives[0].marker = false;
  play(1, setup);
  run_for(2);
  EXPECT_EQ(instruction(), "Park");
  GameManager::Instance().TaskComplete(engine());
  EXPECT_TRUE(shown("L1Marker2"));
  run_for(2);
  EXPECT_EQ(instruction(), "Pave");
}

TEST_F(PlayTest, AReportWhileTheFirstInstructionIsTypedRestartsItAndBothSequencesAppend) {
  SceneSetup setup;
  setup.levels[0].objectives = {{"ABCDEFGHIJ"}, {"XY"}, {"Z"}};
  play(1, setup);
  run_until(start_s() + 1.2);  // four characters in
  const std::string partial = instruction();
  ASSERT_FALSE(partial.empty());
  ASSERT_LT(partial.size(), 10u);

  GameManager::Instance().TaskComplete(engine());
  EXPECT_EQ(gc().FinishCount, 0);
  EXPECT_EQ(instruction(), "");
  EXPECT_TRUE(shown("L1Marker1"));  // the same marker again
  EXPECT_FALSE(shown("L1Marker2"));

  run_for(4);
  // The first sequence typed the rest of its text after the clear; the second
  // read its entry after its wait, when the first had already moved the count on.
  EXPECT_EQ(instruction(), std::string("ABCDEFGHIJ").substr(partial.size()) + "XY");
  EXPECT_EQ(gc().FinishCount, 2);

  GameManager::Instance().TaskComplete(engine());  // positions 1 -> 2
  EXPECT_FALSE(shown("L1Marker2"));
  EXPECT_TRUE(shown("L1Marker3"));
  run_for(2);
  EXPECT_EQ(instruction(), "Z");
}

TEST_F(PlayTest, AReportAfterTheWinChangesOnlyTheCopyOfTheCount) {
  play(1, TwoObjectives());
  GameManager& gm = GameManager::Instance();
  gm.TaskComplete(engine());
  gm.TaskComplete(engine());
  run_for(5);
  const auto sounds = sounds_played().size();
  gm.TaskComplete(engine());
  EXPECT_EQ(gm.Objectives, -1);
  EXPECT_EQ(gc().ObjectivesLeft, -1);
  frame();
  EXPECT_EQ(sounds_played().size(), sounds);
}

}  // namespace
}  // namespace play_test
