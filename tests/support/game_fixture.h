// The whole game as the program starts it, for tests that need more than one
// component: GameTest builds a Game (every service and class, the scene list
// read and its first scene built) on a fresh data folder of its own;
// GameRunTest runs the program's loop (run_game) on a front-end, which may be
// a ScriptedFrontEnd that hands over window events at given frames. Both reset
// the process-wide state before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "app/game.h"
#include "app/game_loop.h"
#include "engine/render/null_renderer.h"
#include "engine/ui/ui.h"
#include "state/SaveData.h"
#include "support/temp_folder.h"

class GameTest : public ::testing::Test {
 protected:
  /// `host` as the command line names it: "desktop" records the host texts,
  /// "" sends them nowhere.
  explicit GameTest(std::string host = "") : host_(std::move(host)) {}
  void SetUp() override;
  void TearDown() override;

  rw::Engine& engine() { return game_->engine(); }
  rw::UiSystem& ui() { return *engine().service<rw::UiSystem>(); }
  /// `n` frames of 1/60 s.
  void frames(int n);
  /// A started game's progress as the menus find it: the game manager
  /// initialised and a fresh save record, returned for the test to fill in.
  SaveData& fresh_progress();
  /// Builds `scene` at once and runs its first frame.
  void open_scene(const char* scene);
  /// Clicks the button on object `name` at its centre; false when there is
  /// no such object or the click reaches no button.
  bool click(const std::string& name);

  TempFolder data_;
  std::unique_ptr<rw::Game> game_;

 private:
  std::string host_;
};

/// A front-end for tests: 1/60 s frames into a NullRenderer, with window
/// events handed over at given frames.
class ScriptedFrontEnd final : public rw::FrontEnd {
 public:
  /// `fixed`: a fixed-step run as the headless runner's; false for the
  /// window's kind of run.
  explicit ScriptedFrontEnd(bool fixed = true) : fixed_(fixed) {}
  void at_frame(long long frame, rw::render::WindowEvent ev) { script_.push_back({frame, ev}); }
  /// A key pressed and let go at `frame`.
  void key_at(long long frame, rw::render::Key key);
  /// A left click at a pixel of the window.
  void click_at(long long frame, float x, float y);

  bool poll_event(rw::render::WindowEvent& ev) override;
  float frame_time_s() override { return 1.0f / 60.0f; }
  rw::render::Renderer& renderer() override { return renderer_; }
  void present(bool) override { ++frame_; }
  double seconds() const override { return double(frame_) / 60.0; }
  bool fixed_step() const override { return fixed_; }

  rw::render::NullRenderer renderer_;

 private:
  bool fixed_;
  long long frame_ = 0;
  std::deque<std::pair<long long, rw::render::WindowEvent>> script_;
};

class GameRunTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  /// A muted run without a host on the shipped assets, its data folder
  /// `data` inside the test's folder.
  rw::Options run_options(const std::string& data = "data") const;
  /// run_game as the program calls it; what it prints gathers in out_.
  int run(const rw::Options& o, rw::FrontEnd& front);

  TempFolder dir_;
  std::ostringstream out_;
};

/// Standard error while it lives.
struct StderrCapture {
  std::ostringstream text;
  std::streambuf* old = std::cerr.rdbuf(text.rdbuf());
  ~StderrCapture() { std::cerr.rdbuf(old); }
};
