// The game-play buttons, reached by their registered operation names as the
// scene's buttons reach them, with the host event each sends.
#include "play_fixture.h"

namespace play_test {
namespace {

// Six default levels: enough for level 2 to have a successor and for 6 to be the last one.
SceneSetup SixLevels() {
  SceneSetup setup;
  setup.levels.assign(6, LevelSetup{});
  return setup;
}

// One button: the operation sent to the controller, the level being played, the host text expected
// first, and a check of the button's own effects.
struct ButtonCase {
  const char* name;
  const char* operation;
  int level;
  const char* host_text;
  std::function<void(PlayTest&)> check;  // after the next frame
};
// GoogleTest finds this overload by argument lookup and prints the case's name in failures instead
// of its raw bytes.
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class Buttons : public PlayTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(Buttons, EachButtonDoesItsStepsAndSendsItsHostEvent) {
  const ButtonCase& c = GetParam();
  play(c.level, SixLevels());
  // Drops what starting the level sent, so the first text afterwards belongs to the button.
  host_->clear();
  rw::GameObject* controller = object("Controller");
  ASSERT_TRUE(controller->send_message(c.operation));
  ASSERT_FALSE(host_->texts.empty());
  // Only the first text is compared, because a button may cause more: Retry also ends with the
  // reloaded level's own event.
  EXPECT_EQ(host_->texts.front(), c.host_text);
  // The check is called straight after the message. Effects that show at once are tested first,
  // and a check that waits for a scene change runs frame() itself.
  c.check(*this);
}

const ButtonCase kButtonCases[] = {
    {"Pause", "PauseGame", 1, "PauseGame",
     [](PlayTest& t) {
       EXPECT_EQ(t.engine().time_scale(), 0.0f);
       EXPECT_TRUE(t.engine().audio_paused());
       EXPECT_FALSE(t.shown("PauseMenu"));  // the panel is the wiring's business
     }},
    {"Resume", "ResumeGame", 1, "ContinueGame",
     [](PlayTest& t) {
       EXPECT_EQ(t.engine().time_scale(), 1.0f);
       EXPECT_FALSE(t.engine().audio_paused());
     }},
    {"Retry", "RetryLevel", 2, "RestartGame",
     [](PlayTest& t) {
       EXPECT_TRUE(t.shown("LoadingScreen"));
       // Counted before the frame, since the reload happens in it; exactly one load may be added.
       const int loads = t.engine().scene_loads();
       t.frame();
       EXPECT_EQ(t.engine().scene_loads(), loads + 1);
       EXPECT_EQ(t.engine().active_scene_name(), "GamePlay");
       EXPECT_EQ(GameManager::Instance().CurrentLevel, 2);
       // The number in this event is one above the level: level 2 reports "Load3".
       EXPECT_EQ(t.host_->texts.back(), "Load3");
     }},
    {"NextLevel", "NextLevel", 2, "ClickNextLevel",
     [](PlayTest& t) {
       EXPECT_EQ(GameManager::Instance().CurrentLevel, 3);
       EXPECT_TRUE(t.shown("LoadingScreen"));
       t.frame();
       t.frame();
       EXPECT_EQ(t.engine().active_scene_name(), "GamePlay");
       EXPECT_TRUE(t.shown("Level3"));
       EXPECT_TRUE(t.shown("Vehicle3"));
     }},
    {"NextLevelOnTheLastLevel", "NextLevel", 6, "ClickNextLevel",
     [](PlayTest& t) {
       // Level 6 of 6 has no successor, so the event is sent but nothing loads and the level
       // number stays.
       const int loads = t.engine().scene_loads();
       t.frame();
       EXPECT_EQ(t.engine().scene_loads(), loads);
       EXPECT_EQ(GameManager::Instance().CurrentLevel, 6);
       EXPECT_FALSE(t.shown("LoadingScreen"));
     }},
    {"MainMenu", "MainMenu", 1, "ClickMainMenu",
     [](PlayTest& t) {
       EXPECT_TRUE(t.shown("LoadingScreen"));
       t.frame();
       EXPECT_EQ(t.engine().active_scene_name(), "MainMenu");
       EXPECT_NE(t.object("MainMenuMarker"), nullptr);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Buttons, ::testing::ValuesIn(kButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, ShowInstructionRetypesTheCurrentInstructionAndSendsNothing) {
  SceneSetup setup;
  setup.levels[0].objectives = {{"Fill the mixer"}, {"Unload"}};
  play(1, setup);
  run_for(2);
  ASSERT_EQ(instruction(), "Fill the mixer");
  host_->clear();
  ASSERT_TRUE(object("Controller")->send_message("ShowInstruction"));
  // The text is cleared at once and typed anew over the following frames, which is why the test
  // runs on before reading it again.
  EXPECT_EQ(instruction(), "");
  run_for(2);
  // The count moved on meanwhile, so the next entry is typed.
  EXPECT_EQ(instruction(), "Unload");
  EXPECT_EQ(gc().FinishCount, 2);
  EXPECT_TRUE(host_->texts.empty());
}

TEST_F(PlayTest, PauseHoldsTheCountdownTheTypingAndTheStarsUntilResume) {
  SceneSetup setup;
  setup.levels[0].timed = true;
  setup.levels[0].objectives = {{"Lamps"}, {"Roller"}};
  play(1, setup);
  // Takes the instruction and timer as they stand shortly after the start, to compare them with
  // what is shown after the pause.
  run_until(start_s() + 1.1);
  const std::string typed = instruction();
  const std::string shown_time = timer();
  ZEP_GameController& c = gc();
  c.PauseGame();
  // 640 frames pass with the clock stopped; neither text may change in them.
  for (int i = 0; i < 64 * 10; ++i) frame();
  EXPECT_EQ(instruction(), typed);
  EXPECT_EQ(timer(), shown_time);
  c.ResumeGame();
  run_for(2);
  EXPECT_EQ(instruction(), "Lamps");
  EXPECT_NE(timer(), shown_time);

  // The level has two objectives, so two completions finish it and lead to the stars.
  GameManager::Instance().TaskComplete(engine());
  GameManager::Instance().TaskComplete(engine());
  // Chosen to fall between two stars: the first is showing and the second must still be pending
  // when the pause begins.
  run_for(setup.delay_s + 1.5);
  ASSERT_TRUE(shown("Star1"));
  c.PauseGame();
  for (int i = 0; i < 64 * 10; ++i) frame();
  EXPECT_FALSE(shown("Star2"));
  EXPECT_FALSE(host_->received("OpenEnableStar"));
  c.ResumeGame();
  run_for(2);
  EXPECT_TRUE(shown("Star2"));
  EXPECT_TRUE(host_->received("OpenEnableStar"));
}

TEST_F(PlayTest, AButtonWiredInTheSceneReachesTheController) {
  SceneSetup setup;
  // Wires the button by target object and operation name, as scene data does, so the click has to
  // find PauseGame through its registration.
  setup.edit = [](ZEP_GameController&, rw::Engine& e) {
    auto* b = e.create_object("PauseBtn")->add_component<rw::Button>();
    rw::WiredListener l;
    l.target = e.find_any("Controller");
    l.operation = "PauseGame";
    b->onClick.add_wired(std::move(l));
  };
  play(1, setup);
  // No frame follows the click: the host event and the stopped clock must be there as soon as it
  // returns.
  object("PauseBtn")->get_component<rw::Button>()->click();
  EXPECT_EQ(host_->texts.back(), "PauseGame");
  EXPECT_EQ(engine().time_scale(), 0.0f);
}

}  // namespace
}  // namespace play_test
