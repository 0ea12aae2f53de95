/*
 * Turns the command-line words into one Options value in a single pass from left to right, and
 * holds the help text. Options that take a value pull the next word through one shared lambda,
 * which also moves the loop on. The first bad word ends the parse with nullopt and a message in
 * the caller's string. Rules that tie two options together are tested only after the loop, so
 * their order on the command line does not matter.
 */
#include "app/options.h"

#include <charconv>

namespace rw {
namespace {

// The whole text has to be a number: "12x" fails because the end pointer stops at the x, "-3"
// parses but is refused by its sign, and empty or overflowing text sets ec. Zero passes, so
// callers set their own lower bound. On failure `out` keeps its value.
bool parse_count(const std::string& text, long long& out) {
  long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || v < 0) return false;
  out = v;
  return true;
}

}  // namespace

std::string usage_text() {
  return "usage: roadworks [options]\n"
         "       roadworks progress [--reset] [--data-dir DIR]\n"
         "\n"
         "Opens the game in a window. Options:\n"
         "  --headless           run without a window, at 1/60 s of game time per frame\n"
         "  --autoplay           let the autopilot play (in the window or headless)\n"
         "  --level N            with --autoplay: play level N alone, then stop\n"
         "  --data-dir DIR       keep the save file and preferences in DIR\n"
         "  --host desktop|jni|none   the host bridge (default desktop)\n"
         "  --host-log FILE      write every host event text to FILE (- for standard output)\n"
         "  --frames N           stop after N rendered frames\n"
         "  --screenshot FILE    write the last rendered frame as a PNG at exit\n"
         "  --fps                show frame times; print a summary at exit\n"
         "  --fullscreen         take the whole screen\n"
         "  --mute               no sound\n"
         "  --assets DIR         the game's assets folder\n"
         "  --record FILE        write the run's inputs frame by frame to FILE\n"
         "  --replay FILE        play the inputs recorded in FILE back (in the window or headless)\n"
         "  --version            print the version\n"
         "  --help               print this text\n";
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next word whatever it looks like, so "--host-log --mute" names a file "--mute". It
    // advances the loop's own `i`, which keeps the value from being parsed as an option.
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    // Counts only as the first word. The rest is handed over unread, since run_progress_command
    // parses its own options.
    if (a == "progress" && i == 0) {
      o.progress = std::vector<std::string>(args.begin() + 1, args.end());
      return o;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--fps") {
      o.fps = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--mute") {
      o.mute = true;
    } else if (a == "--level") {
      auto v = value("--level");
      long long n = 0;
      if (!v) return std::nullopt;
      // Zero is refused because Options uses level 0 for "not given". The upper bound matches the
      // one read_recording sets for a recording's level line.
      if (!parse_count(*v, n) || n < 1 || n > 1000) {
        error = "--level takes a level number from 1";
        return std::nullopt;
      }
      o.level = static_cast<int>(n);
    } else if (a == "--frames") {
      auto v = value("--frames");
      if (!v) return std::nullopt;
      if (!parse_count(*v, o.frames) || o.frames < 1) {
        error = "--frames takes a positive number";
        return std::nullopt;
      }
    } else if (a == "--data-dir") {
      auto v = value("--data-dir");
      if (!v) return std::nullopt;
      if (v->empty()) {
        // An empty value would silently mean the default folder.
        error = "--data-dir needs a folder";
        return std::nullopt;
      }
      o.data_dir = *v;
    } else if (a == "--host") {
      auto v = value("--host");
      if (!v) return std::nullopt;
      if (*v != "desktop" && *v != "jni" && *v != "none") {
        error = "--host takes desktop, jni or none";
        return std::nullopt;
      }
      o.host = *v;
    } else if (a == "--host-log") {
      auto v = value("--host-log");
      if (!v) return std::nullopt;
      o.host_log = *v;
    } else if (a == "--screenshot") {
      auto v = value("--screenshot");
      if (!v) return std::nullopt;
      o.screenshot = *v;
    } else if (a == "--assets") {
      auto v = value("--assets");
      if (!v) return std::nullopt;
      o.assets_dir = *v;
    } else if (a == "--record" || a == "--replay") {
      auto v = value(a.c_str());
      if (!v) return std::nullopt;
      // An empty name is how Options says that the option was not given, so it cannot be accepted
      // as a value.
      if (v->empty()) {
        error = a + " needs a file";
        return std::nullopt;
      }
      (a == "--record" ? o.record : o.replay) = *v;
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  if (o.level > 0 && !o.autoplay) {
    error = "--level goes with --autoplay";
    return std::nullopt;
  }
  // Together with the test above this also keeps --level away from --replay: without --autoplay
  // the first test refuses it, with --autoplay this one does.
  if (!o.replay.empty() && o.autoplay) {
    error = "--replay plays a recorded run; it does not go with --autoplay";
    return std::nullopt;
  }
  return o;
}

}  // namespace rw
