/*
 * Writes a run's inputs to a text file, one per line, and plays them back frame by frame; it also
 * notes how each level ends. RunRecorder sits between whoever plays and the real PlayerHands,
 * writing each click and drive before passing it on. read_recording checks a whole file into a
 * Recording, and RunReplay walks its actions with one cursor, in two halves per frame around the
 * engine's step. format_action and parse_action are two sides of one line format and must change
 * together. scene_data_digest ties a recording to the scene files it was made on.
 */
#include "app/recording.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <istream>
#include <sstream>

#include "app/input_map.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "state/GameManager.h"

namespace rw {

bool PlayerHands::click_at(UiSystem& ui, Vec2 at) { return ui.click_at(at); }

void PlayerHands::drive(VehicleController& vehicle, float throttle, float brake, float steer) {
  vehicle.set_input(throttle, brake, steer);
}

// The local static is built on the first call and lives until the program ends, so a kept pointer
// to it, such as LevelPilot's default, stays valid.
PlayerHands& PlayerHands::direct() {
  static PlayerHands hands;
  return hands;
}

namespace {

constexpr const char* kMagic = "roadworks-recording";
// Each count is the named enumerator's value plus one, and parse_action accepts 0 up to the count
// minus one. An enumerator added after the named one would be written but refused on reading until
// the count follows it; reordering changes what existing recordings mean.
constexpr int kEventTypes = static_cast<int>(render::WindowEvent::Type::FocusLost) + 1;
constexpr int kKeys = static_cast<int>(render::Key::F12) + 1;
constexpr int kMouseButtons = static_cast<int>(render::MouseButton::Other) + 1;
constexpr int kAxes = static_cast<int>(render::ControllerAxis::Other) + 1;
constexpr int kPadButtons = static_cast<int>(render::ControllerButton::Other) + 1;

// Nine significant digits bring every finite float back exactly through strtof; 0.1f, for one, is
// written as 0.100000001. Fewer digits would let a replay drift from its run.
std::string num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

/// The words of a line, split at spaces.
std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  // Extraction treats any run of whitespace as one break, so doubled spaces or a carriage return
  // at the line's end do no harm.
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// An empty text is refused first because strtoll would return 0 with nothing left over. On
// overflow strtoll returns the nearest limit and only errno tells, hence the reset before the
// call.
bool to_int(const std::string& s, long long lo, long long hi, long long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// The finite test refuses "inf" and "nan", and also a number too large for a float, such as 1e50,
// which strtof returns as infinity.
bool to_float(const std::string& s, float& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (*end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

/// Reads an action's words after the frame number; "" when good, else what is wrong.
std::string parse_action(const std::vector<std::string>& w, RecordedAction& a) {
  // The caller has made sure of at least two words, the frame and the kind.
  const std::string& kind = w[1];
  // `n` counts the words after the kind: "12 click 3 4" has four words, so count(2) holds. It
  // stands first in each condition below, so that no word past the end is read.
  auto count = [&](size_t n) { return w.size() == n + 2; };
  if (kind == "step") {
    a.kind = RecordedAction::Kind::Step;
    if (!count(1) || !to_float(w[2], a.a) || !(a.a >= 0 && a.a <= 1)) return "a step takes seconds from 0 to 1";
  } else if (kind == "screen") {
    a.kind = RecordedAction::Kind::Screen;
    long long wd = 0, ht = 0;
    if (!count(2) || !to_int(w[2], 1, 1 << 16, wd) || !to_int(w[3], 1, 1 << 16, ht))
      return "a screen takes a width and a height in pixels";
    a.width = static_cast<int>(wd);
    a.height = static_cast<int>(ht);
  } else if (kind == "click") {
    a.kind = RecordedAction::Kind::Click;
    if (!count(2) || !to_float(w[2], a.a) || !to_float(w[3], a.b)) return "a click takes x and y";
  } else if (kind == "drive") {
    a.kind = RecordedAction::Kind::Drive;
    if (!count(3) || !to_float(w[2], a.a) || !to_float(w[3], a.b) || !to_float(w[4], a.c))
      return "a drive takes throttle, brake and steer";
  } else if (kind == "event") {
    a.kind = RecordedAction::Kind::Event;
    long long type = 0, key = 0, repeat = 0, mouse = 0, finger = 0, wd = 0, ht = 0, pad = 0, axis = 0, button = 0;
    render::WindowEvent& e = a.event;
    // The fields stand in the order format_action writes them, w[2] to w[14]. Integers are
    // range-checked as long long before they are narrowed or cast to an enum, so no value outside
    // the counts above reaches a WindowEvent. On a failure the event may be partly filled;
    // read_recording drops it.
    if (!count(13) || !to_int(w[2], 0, kEventTypes - 1, type) || !to_int(w[3], 0, kKeys - 1, key) ||
        !to_int(w[4], 0, 1, repeat) || !to_int(w[5], 0, kMouseButtons - 1, mouse) || !to_float(w[6], e.x_px) ||
        !to_float(w[7], e.y_px) || !to_int(w[8], INT64_MIN, INT64_MAX, finger) ||
        !to_int(w[9], -(1 << 16), 1 << 16, wd) || !to_int(w[10], -(1 << 16), 1 << 16, ht) ||
        !to_int(w[11], -1, 1 << 20, pad) || !to_int(w[12], 0, kAxes - 1, axis) || !to_float(w[13], e.value) ||
        !to_int(w[14], 0, kPadButtons - 1, button))
      return "an event takes 13 fields in their ranges";
    e.type = static_cast<render::WindowEvent::Type>(type);
    e.key = static_cast<render::Key>(key);
    e.repeat = repeat != 0;
    e.mouse_button = static_cast<render::MouseButton>(mouse);
    e.finger_id = finger;
    e.width_px = static_cast<int>(wd);
    e.height_px = static_cast<int>(ht);
    e.controller_id = static_cast<int>(pad);
    e.axis = static_cast<render::ControllerAxis>(axis);
    e.button = static_cast<render::ControllerButton>(button);
  } else {
    return "unknown input \"" + kind + "\"";
  }
  return "";
}

// The hash so far goes in and comes out, so calls can be chained over several pieces. Bytes are
// taken as unsigned, or those from 128 up would be sign-extended where char is signed and give
// another digest there.
uint64_t fnv1a(uint64_t h, std::string_view bytes) {
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string scene_data_digest(const std::filesystem::path& assets_dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> files;
  // The error_code forms make a missing or unreadable folder end in an empty digest instead of an
  // exception.
  for (fs::directory_iterator it(assets_dir / "scenes", ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".json") files.push_back(it->path());
  if (ec || files.empty()) return "";
  // Directory order is unspecified; without the sort the same files could give different digests
  // on two machines.
  std::sort(files.begin(), files.end());
  uint64_t h = 1469598103934665603ull;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    const std::string name = f.filename().string(), body = text.str();
    h = fnv1a(h, name);
    // The zero byte ends the name and the size fixes where the body ends, so moving bytes between
    // a name, a body and the next file changes what is hashed. The explicit length is needed
    // because a string_view made from "\0" alone is empty.
    h = fnv1a(h, std::string_view("\0", 1));
    h = fnv1a(h, std::to_string(body.size()));
    h = fnv1a(h, body);
  }
  char buf[20];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

// Gives one line without its line break; a step of 1/60 s in frame 12 becomes "12 step
// 0.0166666675".
std::string format_action(const RecordedAction& a) {
  std::string s = std::to_string(a.frame);
  switch (a.kind) {
    case RecordedAction::Kind::Step: return s + " step " + num(a.a);
    case RecordedAction::Kind::Screen: return s + " screen " + std::to_string(a.width) + " " + std::to_string(a.height);
    case RecordedAction::Kind::Click: return s + " click " + num(a.a) + " " + num(a.b);
    case RecordedAction::Kind::Drive: return s + " drive " + num(a.a) + " " + num(a.b) + " " + num(a.c);
    case RecordedAction::Kind::Event: {
      const render::WindowEvent& e = a.event;
      return s + " event " + std::to_string(static_cast<int>(e.type)) + " " + std::to_string(static_cast<int>(e.key)) +
             " " + (e.repeat ? "1" : "0") + " " + std::to_string(static_cast<int>(e.mouse_button)) + " " +
             num(e.x_px) + " " + num(e.y_px) + " " + std::to_string(e.finger_id) + " " + std::to_string(e.width_px) +
             " " + std::to_string(e.height_px) + " " + std::to_string(e.controller_id) + " " +
             std::to_string(static_cast<int>(e.axis)) + " " + num(e.value) + " " +
             std::to_string(static_cast<int>(e.button));
    }
  }
  return s;
}

// `out` is cleared first and filled along the way, so after a failure it may hold part of a
// recording and must not be played.
bool read_recording(std::istream& in, const std::string& digest, Recording& out, std::string& error) {
  out = Recording{};
  std::string line;
  int line_no = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(line_no) + ": " + why;
    return false;
  };
  auto next = [&]() {
    if (!std::getline(in, line)) return false;
    ++line_no;
    return true;
  };
  if (!next()) {
    error = "empty, not a recording";
    return false;
  }
  std::vector<std::string> w = words_of(line);
  if (w.size() != 2 || w[0] != kMagic) {
    error = "not a recording (it should begin with \"" + std::string(kMagic) + " " +
            std::to_string(kRecordingVersion) + "\")";
    return false;
  }
  if (long long version = 0; !to_int(w[1], 0, 1 << 30, version) || version != kRecordingVersion) {
    error = "format version " + w[1] + " is not known (this build reads version " +
            std::to_string(kRecordingVersion) + ")";
    return false;
  }
  // The header, in its order.
  const char* const header[] = {"data", "level", "driver"};
  for (const char* field : header) {
    if (!next()) return fail(std::string("cut short: no ") + field + " line");
    w = words_of(line);
    if (w.size() != 2 || w[0] != field) return fail(std::string("expected \"") + field + " ...\", not: " + line);
    if (w[0] == "data") out.digest = w[1];
    if (w[0] == "level") {
      long long level = 0;
      if (!to_int(w[1], 0, 1000, level)) return fail("a level number, 0 for none, not: " + w[1]);
      out.level = static_cast<int>(level);
    }
    if (w[0] == "driver") {
      if (w[1] != "autopilot" && w[1] != "player") return fail("the driver is autopilot or player, not: " + w[1]);
      out.autopilot = w[1] == "autopilot";
    }
  }
  // Compared before any action is read, since inputs made on other scenes would not fit these.
  if (out.digest != digest) {
    error = "made on other scene data (digest " + out.digest + "; these scenes are " + digest + ")";
    return false;
  }
  long long last_frame = 0;
  bool after_step = false;
  while (next()) {
    w = words_of(line);
    if (w.size() == 2 && w[0] == "end") {
      long long frames = 0;
      // Frames count from 0, so a last input in frame 41 needs "end 42" or more. A recording
      // without inputs still needs at least one frame.
      if (!to_int(w[1], last_frame, INT64_MAX / 2, frames) || frames < 1 ||
          (!out.actions.empty() && frames <= last_frame))
        return fail("the end needs a frame count past the last input's frame, not: " + w[1]);
      out.frames = frames;
      if (std::getline(in, line) && !words_of(line).empty()) return fail("something after the end");
      return true;
    }
    RecordedAction a;
    if (w.size() < 2 || !to_int(w[0], 0, INT64_MAX / 2, a.frame)) return fail("not understood: " + line.substr(0, 80));
    if (a.frame < last_frame) return fail("frame " + w[0] + " comes after frame " + std::to_string(last_frame));
    if (const std::string why = parse_action(w, a); !why.empty()) return fail(why);
    if (a.frame > last_frame) after_step = false;
    // RunReplay relies on this order. Were "5 click" followed by "5 step", before_step would stop
    // at the click and after_step at the step; from frame 6 on the cursor would sit at a line of
    // frame 5 and nothing more would play.
    if (after_step && !a.after_step()) return fail("a " + w[1] + " after the frame's step");
    after_step = a.after_step();
    last_frame = a.frame;
    out.actions.push_back(a);
  }
  // getline stops both on a read error and at the end of the file; bad() tells them apart.
  // Reaching the end without an end line means that finish() was not run or the file was cut.
  if (in.bad()) {
    error = "cannot be read";
    return false;
  }
  return fail("cut short: no end line");
}

// `digest` must be a single non-empty word, because the reader expects exactly two words on the
// data line. `inner` is kept by pointer, not owned, and has to outlive the recorder's use.
bool RunRecorder::open(const std::string& path, const std::string& digest, int level, bool autopilot,
                       PlayerHands& inner, std::string& error) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = path + ": cannot be written";
    return false;
  }
  inner_ = &inner;
  out_ << kMagic << " " << kRecordingVersion << "\n"
       << "data " << digest << "\n"
       << "level " << level << "\n"
       << "driver " << (autopilot ? "autopilot" : "player") << "\n";
  return bool(out_);
}

void RunRecorder::write(const RecordedAction& a) { out_ << format_action(a) << "\n"; }

// Written only when the value changes, because RunReplay repeats the last step it read. Three
// frames of 1/60 s followed by 1/30 s give a line for frame 0 and one for frame 3. Steps, screens
// and events must be recorded before the frame's first click or drive, or read_recording refuses
// the file.
void RunRecorder::step(float dt_s) {
  if (step_ && *step_ == dt_s) return;
  step_ = dt_s;
  RecordedAction a;
  a.frame = frame_;
  a.kind = RecordedAction::Kind::Step;
  a.a = dt_s;
  write(a);
}

void RunRecorder::screen(int width_px, int height_px) {
  if (screen_ && *screen_ == std::pair(width_px, height_px)) return;
  screen_ = std::pair(width_px, height_px);
  RecordedAction a;
  a.frame = frame_;
  a.kind = RecordedAction::Kind::Screen;
  a.width = width_px;
  a.height = height_px;
  write(a);
}

void RunRecorder::event(const render::WindowEvent& event) {
  RecordedAction a;
  a.frame = frame_;
  a.kind = RecordedAction::Kind::Event;
  a.event = event;
  write(a);
}

bool RunRecorder::click_at(UiSystem& ui, Vec2 at) {
  RecordedAction a;
  a.frame = frame_;
  a.kind = RecordedAction::Kind::Click;
  a.a = at.x;
  a.b = at.y;
  write(a);
  return inner_->click_at(ui, at);
}

// Written on every call, even with unchanged values, because the replay drives only where a line
// says so. The vehicle is not recorded; the replay finds the player's vehicle itself.
void RunRecorder::drive(VehicleController& vehicle, float throttle, float brake, float steer) {
  RecordedAction a;
  a.frame = frame_;
  a.kind = RecordedAction::Kind::Drive;
  a.a = throttle;
  a.b = brake;
  a.c = steer;
  write(a);
  inner_->drive(vehicle, throttle, brake, steer);
}

bool RunRecorder::finish(long long frames) {
  // At least 1, since read_recording refuses a smaller count.
  out_ << "end " << std::max(frames, 1LL) << "\n";
  // Flushed before the stream is tested, so that a failure to write out buffered lines, as on a
  // full disk, shows in the result.
  out_.flush();
  return bool(out_);
}

// Call it for every frame in turn, with after_step following: the cursor only moves past actions
// of the frame it is given, so a skipped frame's inputs would block all later ones. Step and
// screen size carry over from earlier frames, while events are delivered once.
void RunReplay::before_step(long long frame, float& dt_s, std::vector<render::WindowEvent>& events) {
  events.clear();
  for (; next_ < rec_.actions.size(); ++next_) {
    const RecordedAction& a = rec_.actions[next_];
    if (a.frame != frame || a.after_step()) break;
    if (a.kind == RecordedAction::Kind::Step) step_s_ = a.a;
    else if (a.kind == RecordedAction::Kind::Screen) screen_ = {a.width, a.height};
    else events.push_back(a.event);
  }
  dt_s = step_s_;
}

void RunReplay::after_step(long long frame, Engine& engine, UiSystem& ui, PlayerHands& hands) {
  for (; next_ < rec_.actions.size(); ++next_) {
    const RecordedAction& a = rec_.actions[next_];
    if (a.frame != frame || !a.after_step()) break;
    if (a.kind == RecordedAction::Kind::Click) {
      hands.click_at(ui, {a.a, a.b});
    } else if (auto* vehicle = find_player_vehicle<VehicleController>(engine)) {
      hands.drive(*vehicle, a.a, a.b, a.c);
    }
  }
}

void OutcomeWatcher::frame(Engine& engine, long long frame) {
  // As the autopilot sees it: a scene loaded at the end of a frame shows from
  // the next; a message box over the screen hides it.
  if (engine.scene_loads() != seen_loads_) {
    seen_loads_ = engine.scene_loads();
    return;
  }
  if (Dialogs* dialogs = engine.service<Dialogs>(); dialogs && dialogs->showing()) return;
  if (engine.active_scene_name() != "GamePlay") return;
  // The load count marks an attempt, not the level number, so playing the same level again gives a
  // result of its own. Time runs from the first frame that gets this far: a start at 12.5 s and an
  // end at 40 s give 27.5 s.
  if (engine.scene_loads() != level_load_) {
    level_load_ = engine.scene_loads();
    level_ = GameManager::Instance().CurrentLevel;
    started_s_ = engine.time_s();
    recorded_ = false;
  }
  // An end screen can stay up for many frames; recorded_ keeps it to one result per load.
  if (recorded_ || engine.find("LoadingScreen")) return;
  // A shown LevelFailed decides the result, even if a completion screen is found as well.
  const bool lost = engine.find("LevelFailed") != nullptr;
  if (!lost && !engine.find("LevelComplete") && !engine.find("FinalComplete")) return;
  recorded_ = true;
  // Both lists grow together, so the same index gives a result and the frame it was seen in.
  results_.push_back({level_, !lost, engine.time_s() - started_s_});
  frames_.push_back(frame);
}

}  // namespace rw
