// options: the roadworks command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rw {

struct Options {
  bool help = false;
  bool version = false;
  /// "progress" and the words after it, when that command was given.
  std::optional<std::vector<std::string>> progress;
  bool headless = false;
  bool autoplay = false;
  int level = 0;  // --level N: play only this level (with --autoplay)
  std::string data_dir;
  std::string host = "desktop";
  std::string host_log;
  long long frames = 0;  // --frames N: stop after N rendered frames (0: run on)
  std::string screenshot;
  bool fps = false;
  bool fullscreen = false;
  bool mute = false;
  std::string assets_dir;  // --assets DIR: where scenes/ lives (default: found next to the program)
  std::string record;  // --record FILE: write the run's inputs frame by frame
  std::string replay;  // --replay FILE: play a recorded run's inputs back
};

/// Parses argv (without the program name). On bad usage returns nullopt and sets `error`.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);

std::string usage_text();

}  // namespace rw
