// Recorded runs: --record writes what the loop feeds the game, --replay feeds
// it back and reproduces the run; recordings that do not fit are refused.
#include "app/recording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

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

class Recordings : public GameRunTest {
 protected:
  /// Options for a run of its own: a fresh data folder and host log.
  Options options(const std::string& run) {
    // Runs share one process, so state left by the previous run is reset here. Call this after
    // that run has finished and just before the next one.
    reset_process_state();
    Options o = run_options(run);
    o.headless = true;
    o.host = "desktop";
    // Each run logs its host texts to its own file, so two runs can be compared afterwards.
    o.host_log = (dir_.path / (run + ".host")).string();
    return o;
  }
  int run(const Options& o, FrontEnd& front, std::string* out = nullptr) {
    std::ostringstream text;
    const int status = run_game(o, "roadworks", front, text);
    if (out) *out = text.str();
    return status;
  }
  std::filesystem::path file(const std::string& name) const { return dir_.path / name; }

  LogCapture log_;
};

/// "... G s of game time ..." of a summary line.
std::string game_time(const std::string& out) {
  // For "won, 5.0 s of game time", end is the space after 5.0 and start the space before it, so
  // end - start - 1 = 3 characters are kept. Without the phrase, start is meaningless and the
  // result is empty.
  const size_t end = out.find(" s of game time");
  const size_t start = out.rfind(' ', end - 1);
  return end == std::string::npos ? "" : out.substr(start + 1, end - start - 1);
}

TEST_F(Recordings, AnAutopilotRunReplayedGivesTheSameOutcomeGameTimeHostTextsAndProgress) {
  Options rec = options("recorded");
  rec.autoplay = true;
  rec.level = 2;
  rec.record = file("level2.rec").string();
  HeadlessFrontEnd front;
  std::string recorded_out;
  ASSERT_EQ(run(rec, front, &recorded_out), 0) << recorded_out;

  Options play = options("replayed");
  // Neither the level nor the autopilot is set for the replay. The output must still name level 2,
  // so both have to come from the recording.
  play.replay = rec.record;
  HeadlessFrontEnd again;
  std::string replayed_out;
  ASSERT_EQ(run(play, again, &replayed_out), 0) << replayed_out;

  EXPECT_NE(replayed_out.find("level 2: won in "), std::string::npos) << replayed_out;
  EXPECT_EQ(recorded_out.substr(0, recorded_out.find('\n')), replayed_out.substr(0, replayed_out.find('\n')))
      << "the level's line, its time included";
  EXPECT_EQ(game_time(replayed_out), game_time(recorded_out)) << recorded_out << replayed_out;
  // Two summaries without a game time would compare equal above as empty strings; this rules that
  // out.
  EXPECT_FALSE(game_time(recorded_out).empty());
  EXPECT_EQ(read_text(play.host_log), read_text(rec.host_log));
  EXPECT_EQ(read_text(play.host_log), "Load5\nOpenEnableStar\n");
  EXPECT_EQ(read_text(file("replayed") / "SavedGame.gd"), read_text(file("recorded") / "SavedGame.gd"));
}

TEST_F(Recordings, APlayersKeysAreReplayedSoTheVehicleEndsWhereItDidAndRecordingTheReplayGivesTheSameFile) {
  // At 60 frames a second, Up is held from 1.0 s to about 3.7 s and Left for 30 frames, half a
  // second. Space is never released, so the run ends with it held.
  auto play_keys = [](ScriptedFrontEnd& front) {
    front.at_frame(60, key_down(render::Key::Up));
    front.at_frame(140, key_down(render::Key::Left));
    front.at_frame(170, key_up(render::Key::Left));
    front.at_frame(220, key_up(render::Key::Up));
    front.at_frame(230, key_down(render::Key::Space));
  };
  Options rec = options("player");
  rec.level = 1;  // as level selection would start it
  rec.frames = 300;
  rec.record = file("player.rec").string();
  ScriptedFrontEnd front;
  play_keys(front);
  ASSERT_EQ(run(rec, front), 0);

  // The control run has the same level and length but no keys. If its last scene matched the
  // played one, the comparison with the replay would prove nothing.
  Options still = options("still");
  still.level = 1;
  still.frames = 300;
  ScriptedFrontEnd idle;
  ASSERT_EQ(run(still, idle), 0);
  ASSERT_FALSE(idle.renderer_.last_scene().instances == front.renderer_.last_scene().instances)
      << "the keys moved something, or this test shows nothing";

  Options play = options("replay");
  play.replay = rec.record;
  play.record = file("again.rec").string();
  ScriptedFrontEnd watch;
  // If live keys reached the game during a replay, this one would change the last scene or turn up
  // in again.rec.
  watch.at_frame(100, key_down(render::Key::Down));  // the watcher's own keys do nothing
  std::string out;
  ASSERT_EQ(run(play, watch, &out), 0) << out;
  EXPECT_TRUE(watch.renderer_.last_scene().instances == front.renderer_.last_scene().instances);
  // This test gives the replay no frame count, so the 300 frames have to come from the recording.
  EXPECT_EQ(watch.renderer_.frames(), 300);
  EXPECT_EQ(read_text(play.host_log), read_text(rec.host_log));
  EXPECT_EQ(read_text(file("again.rec")), read_text(file("player.rec")));
  EXPECT_NE(out.find("replay: 0 of 0 levels won, 5.0 s of game time, 300 of 300 frames"), std::string::npos) << out;
}

TEST_F(Recordings, ARecordingThatDoesNotFitIsRefusedInOneLineWithExitOne) {
  Options rec = options("short");
  rec.autoplay = true;
  rec.level = 1;
  rec.frames = 90;
  rec.record = file("good.rec").string();
  HeadlessFrontEnd front;
  ASSERT_EQ(run(rec, front), 0);
  const std::string good = read_text(rec.record);
  const std::string digest = scene_data_digest(RW_TEST_ASSETS);
  // The wrong-digest case below replaces exactly 16 characters, so a digest of another length
  // would damage the line instead of only changing its value.
  ASSERT_EQ(digest.size(), 16u);
  ASSERT_NE(good.find("data " + digest + "\n"), std::string::npos) << good;
  // Searching from the back finds the closing line, the last one in the file.
  const size_t end_at = good.rfind("end ");
  const size_t drive_at = good.find(" drive ");
  ASSERT_NE(drive_at, std::string::npos) << good;
  // Steps back from the word to the start of its line. The line number below is the count of
  // newlines before that point plus one, since messages count from 1.
  const size_t drive_line = good.rfind('\n', drive_at) + 1;
  const int drive_line_no = static_cast<int>(std::count(good.begin(), good.begin() + drive_line, '\n')) + 1;
  // The new line goes in front of the first drive line and so takes over its number. That is why
  // the reasons below can reuse drive_line_no.
  auto with_line = [&](const std::string& line) { return good.substr(0, drive_line) + line + "\n" + good.substr(drive_line); };
  struct Case {
    const char* what;
    std::string text;
    std::string reason;
  };
  // Each text is the good recording with one thing spoiled, or no recording at all. Dropping the
  // end line leaves as many lines as there are newlines before it, and the message names the last
  // of these. The cut at drive_at + 8 keeps the 7 characters of " drive " and one of the throttle,
  // so brake and steer are missing. The event row does have 13 fields, so it is refused for their
  // ranges, not their number.
  const Case cases[] = {
      {"other scene data", std::string(good).replace(good.find(digest), 16, "0123456789abcdef"),
       "made on other scene data (digest 0123456789abcdef; these scenes are " + digest + ")"},
      {"unknown version", "roadworks-recording 9" + good.substr(good.find('\n')),
       "format version 9 is not known (this build reads version 1)"},
      {"not a recording", "\x89PNG\r\n", "not a recording (it should begin with \"roadworks-recording 1\")"},
      {"empty", "", "empty, not a recording"},
      {"truncated: the end line lost", good.substr(0, end_at),
       "line " + std::to_string(std::count(good.begin(), good.begin() + end_at, '\n')) + ": cut short: no end line"},
      {"truncated in a line", good.substr(0, drive_at + 8),
       "line " + std::to_string(drive_line_no) + ": a drive takes throttle, brake and steer"},
      {"garbage line", with_line("hello world"), "line " + std::to_string(drive_line_no) + ": not understood: hello world"},
      {"unknown input", with_line("5 jump 1"), "line " + std::to_string(drive_line_no) + ": unknown input \"jump\""},
      {"frames going back", with_line("50 drive 1 0 0"), ""},  // the next line's frame comes before 50
      {"an event out of range", with_line("9 event 99 0 0 0 0 0 0 0 0 -1 0 0 0"),
       "line " + std::to_string(drive_line_no) + ": an event takes 13 fields in their ranges"},
  };
  for (const Case& c : cases) {
    const auto path = file(std::string("bad.rec"));
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // replay opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    Options play = options("bad");
    play.replay = path.string();
    HeadlessFrontEnd watch;
    StderrCapture err;
    EXPECT_EQ(run(play, watch), 1) << c.what;
    const std::string said = err.text.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << ": " << said;
    const std::string prefix = "roadworks: recording " + path.string() + " refused: ";
    EXPECT_EQ(said.substr(0, prefix.size()), prefix) << c.what << ": " << said;
    // The message for frames going back also holds a frame number taken from the run, so that case
    // leaves its reason empty and only the end of the message is compared.
    if (!c.reason.empty()) EXPECT_EQ(said, prefix + c.reason + "\n") << c.what;
    else EXPECT_NE(said.find(" comes after frame 50\n"), std::string::npos) << c.what << ": " << said;
    EXPECT_FALSE(std::filesystem::exists(file("bad") / "SavedGame.gd")) << c.what << ": refused before the game starts";
  }
}

TEST_F(Recordings, EveryKindOfInputReadsBackAsItWasWritten) {
  std::vector<RecordedAction> actions;
  // The reference points into the vector and a later add may reallocate it, so each action is
  // filled in before the next one is added.
  auto add = [&](long long frame, RecordedAction::Kind kind) -> RecordedAction& {
    RecordedAction& a = actions.emplace_back();
    a.frame = frame;
    a.kind = kind;
    return a;
  };
  add(0, RecordedAction::Kind::Step).a = 1.0f / 60.0f;
  RecordedAction& s = add(0, RecordedAction::Kind::Screen);
  s.width = 1920;
  s.height = 1080;
  RecordedAction& pad = add(3, RecordedAction::Kind::Event);
  pad.event.type = render::WindowEvent::Type::ControllerAxisMotion;
  pad.event.controller_id = 2;
  pad.event.axis = render::ControllerAxis::TriggerRight;
  // A float can need nine significant digits to survive the trip through text; fewer would bring
  // back a neighbouring value.
  pad.event.value = 0.123456789f;
  RecordedAction& touch = add(3, RecordedAction::Kind::Event);
  touch.event.type = render::WindowEvent::Type::FingerDown;
  // Below the 32-bit minimum of -2147483648, so the id survives only if it is written and read as
  // 64 bits.
  touch.event.finger_id = -9000000000LL;
  touch.event.x_px = 640.25f;
  // With six fixed decimals this would be written as zero.
  touch.event.y_px = 1e-7f;
  RecordedAction& click = add(3, RecordedAction::Kind::Click);
  click.a = 12.5f;
  click.b = 700.75f;
  add(4, RecordedAction::Kind::Event).event.type = render::WindowEvent::Type::FocusLost;  // the last kind
  RecordedAction& drive = add(4, RecordedAction::Kind::Drive);
  drive.a = -0.7f;
  drive.b = 0;
  drive.c = 0.3333333f;
  // The header is written by hand, and its digest only has to equal the "abc" passed to
  // read_recording, so no real scene data is involved.
  std::string text = "roadworks-recording 1\ndata abc\nlevel 4\ndriver player\n";
  for (const auto& a : actions) text += format_action(a) + "\n";
  // The last action is in frame 4, and frames 0 to 4 make five.
  text += "end 5\n";
  std::istringstream in(text);
  Recording rec;
  std::string error;
  ASSERT_TRUE(read_recording(in, "abc", rec, error)) << error << "\n" << text;
  EXPECT_EQ(rec.level, 4);
  EXPECT_FALSE(rec.autopilot);
  EXPECT_EQ(rec.frames, 5);
  ASSERT_EQ(rec.actions.size(), actions.size());
  for (size_t i = 0; i < actions.size(); ++i)
    EXPECT_EQ(format_action(rec.actions[i]), format_action(actions[i])) << i;
  // The loop compares formatted text, so digits lost by format_action would be missing on both
  // sides and go unnoticed. These checks compare with the original values.
  EXPECT_EQ(rec.actions[2].event.value, 0.123456789f) << "floats come back exactly";
  EXPECT_EQ(rec.actions[3].event.finger_id, -9000000000LL);
  EXPECT_EQ(rec.actions[3].event.y_px, 1e-7f);
}

TEST_F(Recordings, TheSceneDigestChangesWithAnySceneFileAndNothingElse) {
  TempFolder assets;
  std::filesystem::create_directories(assets.path / "scenes");
  std::ofstream(assets.path / "scenes" / "scenes.json") << "{\"scenes\": []}";
  std::ofstream(assets.path / "scenes" / "gameplay.json") << "{\"objects\": []}";
  const std::string first = scene_data_digest(assets.path);
  EXPECT_EQ(first.size(), 16u);
  std::ofstream(assets.path / "scenes" / "notes.txt") << "not scene data";
  EXPECT_EQ(scene_data_digest(assets.path), first);
  // One added space leaves the JSON's meaning unchanged, yet the digest must differ: it follows
  // the file's text, not the parsed data.
  std::ofstream(assets.path / "scenes" / "gameplay.json") << "{\"objects\": [ ]}";
  const std::string edited = scene_data_digest(assets.path);
  EXPECT_NE(edited, first);
  // Compared with the edited digest, not the first, so that only the added file can account for
  // the difference.
  std::ofstream(assets.path / "scenes" / "vehicles.json") << "{}";
  EXPECT_NE(scene_data_digest(assets.path), edited);
  // A missing folder gives an empty string, which cannot be mistaken for a 16-character digest.
  EXPECT_EQ(scene_data_digest(assets.path / "nowhere"), "");
}

}  // namespace
}  // namespace rw
