// The game loop on its front-ends: every frame drawn into the front-end's
// renderer, the platform's events through the input map, --level and
// --frames endings, scenes that fail to build, and the host console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game.h"
#include "app/game_loop.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "engine/render/null_renderer.h"
#include "support/game_fixture.h"
#include "support/input_events.h"
#include "support/process_state.h"

#ifndef RW_TEST_ASSETS
#error "RW_TEST_ASSETS names the assets folder"
#endif

namespace rw {
namespace {

class GameLoop : public GameRunTest {
 protected:
  // Starts from the fixture's run_options() and swaps the assets folder only when one is named, so
  // an empty string keeps the default.
  Options options(const std::string& extra_assets = "") const {
    Options o = run_options();
    if (!extra_assets.empty()) o.assets_dir = extra_assets;
    return o;
  }

  LogCapture log_;
};

TEST_F(GameLoop, TheHeadlessFrontEndDrawsEveryFrameOfTheLevelIntoItsRenderer) {
  Options o = options();
  o.headless = o.autoplay = true;
  o.level = 1;
  o.frames = 120;
  HeadlessFrontEnd front;
  EXPECT_EQ(run(o, front), 0) << "cut short before any outcome, nothing lost";
  // The reference cast throws if the front-end holds another kind of renderer, which fails the
  // test at this point.
  auto& renderer = dynamic_cast<render::NullRenderer&>(front.renderer());
  EXPECT_EQ(renderer.frames(), 120);
  EXPECT_GT(renderer.last_scene().instances.size(), 10u) << "the level's scene";
  EXPECT_FALSE(renderer.last_ui().commands.empty()) << "the HUD";
  EXPECT_NE(out_.str().find("autoplay: stopped after 120 frames, before any outcome, "), std::string::npos)
      << out_.str();
}

// Runs one short game per row and checks the scale the renderer ends with. The stored number is a
// percentage: 75 gives 0.75 whatever the automatic scale is. 0 leaves the choice to the renderer
// quietly, while 60 and a string fall back to it with one warning.
TEST_F(GameLoop, TheRenderScalePreferenceReachesTheRendererAtStartAndADamagedOneWarnsOnce) {
  struct Case {
    const char* file;  // preferences.json, or null for none
    float automatic;   // the renderer's own choice
    float scale;
    bool warns;
  };
  // Missing, Auto or damaged: the renderer's automatic scale.
  const Case cases[] = {{nullptr, 1.0f, 1.0f, false},
                        {nullptr, 0.75f, 0.75f, false},
                        {R"({"RenderScale": 0})", 0.75f, 0.75f, false},
                        {R"({"RenderScale": 75})", 1.0f, 0.75f, false},
                        {R"({"RenderScale": 50})", 0.75f, 0.5f, false},
                        {R"({"RenderScale": 100})", 0.75f, 1.0f, false},
                        {R"({"RenderScale": 60})", 0.75f, 0.75f, true},
                        {R"({"RenderScale": "half"})", 0.75f, 0.75f, true}};
  for (const Case& c : cases) {
    // State, data folder and log start fresh for each row, so one row's preference or warning
    // can't reach the next.
    reset_process_state();
    std::filesystem::remove_all(dir_.path / "data");
    std::filesystem::create_directories(dir_.path / "data");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // run reads it.
    if (c.file) std::ofstream(dir_.path / "data" / "preferences.json") << c.file;
    LogCapture log;
    Options o = options();
    o.frames = 2;
    ScriptedFrontEnd front(true);
    front.renderer_.set_automatic_render_scale(c.automatic);
    EXPECT_EQ(run(o, front), 0);
    const std::string what = (c.file ? c.file : "no preferences") + std::string(", automatic ") +
                             std::to_string(c.automatic);
    // Exact comparison works here, because 0.5, 0.75 and 1 have exact float forms.
    EXPECT_EQ(front.renderer_.render_scale(), c.scale) << what;
    int warnings = 0;
    for (const auto& w : log.texts(LogLevel::Warning)) warnings += w.find("RenderScale") != std::string::npos;
    EXPECT_EQ(warnings, c.warns ? 1 : 0) << what;
  }
}

TEST_F(GameLoop, APauseKeyFromTheFrontEndGoesThroughTheInputMapToThePauseButton) {
  // The run without the key is the control: it shows that the pause text appears because of Escape
  // and not by itself.
  for (bool press : {false, true}) {
    reset_process_state();
    Options o = options();
    o.level = 1;
    o.frames = 150;
    ScriptedFrontEnd front(true);
    // Frame 140 of 150 leaves about ten frames for the pause screen to be drawn.
    if (press) front.at_frame(140, key_down(render::Key::Escape));
    EXPECT_EQ(run(o, front), 0);
    EXPECT_EQ(front.renderer_.shows_text("Paused"), press) << "Escape pressed: " << press;
  }
}

TEST_F(GameLoop, LosingTheWindowsFocusPausesAsThePauseButtonDoesAndStaysPaused) {
  // Both runs press Up at frame 100, so the focus loss is the only difference in their input.
  for (bool lost : {false, true}) {
    reset_process_state();
    Options o = options();
    o.level = 1;
    o.frames = 400;  // long after the focus went: nothing resumes by itself
    o.host = "desktop";
    // A log per run, host0.log and host1.log, keeps the second run's text apart from the first's.
    o.host_log = (dir_.path / ("host" + std::to_string(lost) + ".log")).string();
    ScriptedFrontEnd front(true);
    front.at_frame(100, key_down(render::Key::Up));  // held through the focus loss
    render::WindowEvent focus;
    focus.type = render::WindowEvent::Type::FocusLost;
    if (lost) front.at_frame(140, focus);
    EXPECT_EQ(run(o, front), 0);
    EXPECT_EQ(front.renderer_.shows_text("Paused"), lost) << "focus lost: " << lost;
    // The whole log is compared, so a second PauseGame or a message about resuming would fail.
    EXPECT_EQ(read_text(o.host_log), lost ? "Load5\nPauseGame\n" : "Load5\n");
  }
}

TEST_F(GameLoop, ALevelStartedAloneIsPlayedUntilItsStarsAreReportedToTheHost) {
  Options o = options();
  o.autoplay = true;
  o.level = 1;
  o.host = "desktop";
  o.host_log = (dir_.path / "host.log").string();
  HeadlessFrontEnd front;
  EXPECT_EQ(run(o, front), 0) << out_.str();
  // The log stops at OpenEnableStar: no click on to a next level or the menu follows when a level
  // is started alone.
  EXPECT_EQ(read_text(dir_.path / "host.log"), "Load5\nOpenEnableStar\n");
  EXPECT_NE(out_.str().find("autoplay: 1 of 1 levels won, "), std::string::npos) << out_.str();
}

// --- scenes that fail to build ------------------------------------------------

/// An assets folder: scenes in list order, each {name, file, objects JSON}.
void write_assets(const std::filesystem::path& dir,
                  const std::vector<std::tuple<std::string, std::string, std::string>>& scenes) {
  // Builds the JSON by joining strings without escaping, so names and files must hold no quotes or
  // backslashes. The vector's order becomes the scene order that mNextScene counts in.
  std::filesystem::create_directories(dir / "scenes");
  std::string list = "{\"scenes\": [";
  for (const auto& [name, file, objects] : scenes) {
    list += std::string(list.back() == '[' ? "" : ",") + "{\"name\": \"" + name + "\", \"file\": \"" + file + "\"}";
    write_text(dir / "scenes" / file, "{\"name\": \"" + name + "\", \"objects\": [" + objects + "]}");
  }
  write_text(dir / "scenes" / "scenes.json", list + "]}");
}

// Moves on to scene 1, the second in the list, after 0.2 s.
const std::string kSplash =
    R"({"id": "s", "name": "Splash", "components": [{"class": "StartNextScene",
        "fields": {"mNextScene": 1, "mPlaySceneInSeconds": 0.2}}]})";
// A word where the field takes a scene index makes the build of this scene fail.
const std::string kBroken =
    R"({"id": "b", "name": "Timer", "components": [{"class": "StartNextScene", "fields": {"mNextScene": "soon"}}]})";
const std::string kMenu =
    R"({"id": "c", "name": "Canvas", "components": [{"class": "Canvas"}], "children": [
        {"id": "t", "name": "title", "components": [{"class": "Text", "fields": {"text": "Menu here"}}]}]})";

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST_F(GameLoop, ABrokenFirstSceneEndsTheRunWithOneLineNamingItsFileInEitherKindOfRun) {
  const auto assets = dir_.path / "assets";
  write_assets(assets, {{"Broken", "broken.json", kBroken}, {"MainMenu", "menu.json", kMenu}});
  // true gives a fixed-step run, false one like the window's. Both must end with 1 here, unlike a
  // later failure, which the windowed run survives.
  for (bool fixed : {true, false}) {
    ScriptedFrontEnd front(fixed);
    StderrCapture err;
    EXPECT_EQ(run(options(assets.string()), front), 1);
    const auto said = lines(err.text.str());
    ASSERT_EQ(said.size(), 1u) << err.text.str();
    EXPECT_NE(said[0].find("broken.json"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("mNextScene"), std::string::npos) << said[0];
    EXPECT_EQ(front.renderer_.frames(), 0) << "nothing drawn";
  }
}

TEST_F(GameLoop, ALaterBrokenSceneEndsAFixedStepRunWithExitOne) {
  const auto assets = dir_.path / "assets";
  // The splash builds and runs, so the failure comes from a load during play rather than at the
  // start.
  write_assets(assets, {{"Splash", "splash.json", kSplash}, {"Broken", "broken.json", kBroken},
                        {"MainMenu", "menu.json", kMenu}});
  ScriptedFrontEnd front(true);
  StderrCapture err;
  EXPECT_EQ(run(options(assets.string()), front), 1);
  const auto said = lines(err.text.str());
  ASSERT_EQ(said.size(), 1u) << err.text.str();
  EXPECT_NE(said[0].find("broken.json"), std::string::npos) << said[0];
  EXPECT_LT(front.renderer_.frames(), 60) << "stopped at the failed load";
}

TEST_F(GameLoop, ALaterBrokenSceneInTheWindowShowsTheReasonAndGoesBackToTheMainMenu) {
  const auto assets = dir_.path / "assets";
  write_assets(assets, {{"Splash", "splash.json", kSplash}, {"Broken", "broken.json", kBroken},
                        {"MainMenu", "menu.json", kMenu}});
  Options o = options(assets.string());
  // The run goes on after the failed load, so the frame limit is what ends it.
  o.frames = 60;
  ScriptedFrontEnd front(false);
  EXPECT_EQ(run(o, front), 0);
  EXPECT_TRUE(front.renderer_.shows_text("Menu here")) << "the main menu";
  // Both texts are needed: the menu alone wouldn't show that the player was told why.
  EXPECT_TRUE(front.renderer_.shows_text("broken.json")) << "the alert's reason";
}

// --- the host console -----------------------------------------------------------

TEST_F(GameLoop, AConsoleCommandWaitingAtLaunchReachesTheGame) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Nine bytes fit the pipe's buffer, so the write returns although nothing reads yet. Closing the
  // write end then gives the console end of file after the one line.
  const std::string command = "custom 5\n";
  ASSERT_EQ(::write(fds[1], command.data(), command.size()), ssize_t(command.size()));
  ::close(fds[1]);
  {
    // The game is destroyed at the end of this block, before the read end it was given is closed.
    set_data_folder_override(dir_.path / "data");
    GameConfig config;
    config.assets_dir = RW_TEST_ASSETS;
    config.host_console = true;
    config.host_console_fd = fds[0];
    Game game(std::move(config));
    std::string error;
    ASSERT_TRUE(game.start(error)) << error;
    // Stops as soon as the message is logged; 120 frames with 1 ms sleeps give the reading thread
    // at least 120 ms.
    for (int f = 0; f < 120 && !log_.contains(LogLevel::Info, "自定义:5"); ++f) {
      game.step(1.0f / 60.0f);
      ::usleep(1000);  // the console reads on its own thread
    }
  }
  ::close(fds[0]);
  EXPECT_TRUE(log_.contains(LogLevel::Info, "自定义:5"));
  // Such a warning would mean that the command arrived but nothing in the scene took it.
  for (const auto& w : log_.texts(LogLevel::Warning)) EXPECT_EQ(w.find("no receiver"), std::string::npos) << w;
}

}  // namespace
}  // namespace rw
