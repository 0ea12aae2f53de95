#include "app/level_pilot.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/components/screen_fade.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "play/road_steering.h"

namespace rw {
namespace {

/// The on-screen task buttons a player presses, and how long the vehicle then
/// stands still while the job runs (s of game time).
struct TaskButton {
  std::string_view name;
  float hold_s;
};
constexpr TaskButton kTaskButtons[] = {
    {"TutorialOk1", 0}, {"TutorialOk2", 0}, {"TutorialOk3", 0},
    {"SprinklerBtn", 0},
    {"UnloadBtn", 10.5f},  // the unloading takes 10 s
    {"LampBtn", 2.5f},     // the lamp is set up behind a 2 s fade
};

const TaskButton* task_button(std::string_view name) {
  for (const auto& b : kTaskButtons)
    if (b.name == name) return &b;
  return nullptr;
}

bool is_patch_tag(std::string_view tag) {
  return tag == "MudRoad" || tag == "Tar" || tag == "CarpetedRoad" || tag == "PaintRoad";
}

// Driving constants.
constexpr float kSharpTurn_deg = 25;         // above this the throttle eases off
constexpr float kMinTurnSpeed_km_h = 8;
constexpr float kDriveThrough_m = 3;         // over a patch: keep straight and roll off it
constexpr float kRollOff_m = 7;              // a patch just passed is still under the body: drive on
constexpr float kParkBrake_m = 5;            // inside the spot: stop and let it take the vehicle
constexpr float kBehind_deg = 110;           // a close target this far round is reached by reversing
constexpr float kBehindClose_m = 10;
constexpr float kStuckSpeed_km_h = 1.5f;
constexpr float kStuckAfter_s = 2;
constexpr float kReverseFor_s = 1.5f;
// Along the road: the aim point runs this far ahead of the vehicle (s of travel, within m).
constexpr float kLookahead_s = 0.8f;
constexpr float kLookaheadMin_m = 6;
constexpr float kLookaheadMax_m = 14;
// Bends: the sideways pull the pilot takes through them, and how hard it slows
// for one it sees coming (both m/s²), looking this far along the route.
constexpr float kBendGrip_m_s2 = 2.5f;
constexpr float kBendSlowing_m_s2 = 2.5f;
constexpr float kBendLookFar_m = 45;
constexpr float kBendStep_m = 5;
constexpr float kBendSpan_m = 10;

float planar_distance(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
bool same_point(Vec3 a, Vec3 b) { return same_bits(a.x, b.x) && same_bits(a.y, b.y) && same_bits(a.z, b.z); }
bool same_way(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!same_point(a[i], b[i])) return false;
  return true;
}

}  // namespace

void LevelPilot::set_speed_fraction(float fraction) { speed_fraction_ = clampf(fraction, 0.05f, 1.0f); }

void LevelPilot::reset() {
  scanned_load_ = -1;
  roads_ = RoadNetwork{};
  vehicle_.reset();
  waypoints_.clear();
  patches_.clear();
  spots_.clear();
  task_buttons_.clear();
  usable_ = Usable{};
  measured_.clear();
  bend_known_ = false;
  sprinkler_on_ = false;
  hold_s_ = stuck_s_ = reverse_s_ = reverse_steer_ = 0;
  goal_ = Goal::None;
  target_name_.clear();
  clicks_.clear();
}

void LevelPilot::scan(Engine& engine) {
  if (scanned_load_ == engine.scene_loads()) return;
  const int load = engine.scene_loads();
  reset();
  scanned_load_ = load;
  // The scene's markers, patches, spots and task buttons exist (shown or not)
  // from the scene load on; remembering them keeps each frame cheap.
  for (GameObject* o : engine.objects()) {
    if (o->name() == "ParkingPoint" && !o->compare_tag("ParkingPoint")) waypoints_.emplace_back(o);
    if (o->compare_tag("ParkingPoint")) spots_.emplace_back(o);
    if (is_patch_tag(o->tag())) patches_.emplace_back(o);
    if (task_button(o->name()))
      if (auto* b = o->get_component<Button>()) task_buttons_.emplace_back(b);
  }
  roads_.build(engine);
}

bool LevelPilot::click_task_button(Engine& engine, UiSystem& ui) {
  // The sprinkler's switch, once on, is passed over below: alone it needs no look at the screen.
  bool any_shown = false;
  for (const auto& ref : task_buttons_)
    if (Button* b = ref.get(); b && b->shown() && !(sprinkler_on_ && b->game_object().name() == "SprinklerBtn"))
      any_shown = true;
  if (!any_shown) return false;

  const UiSnapshot shot = ui.snapshot();
  for (const auto& ref : task_buttons_) {
    Button* b = ref.get();
    if (!b || !b->shown()) continue;
    const std::string& name = b->game_object().name();
    const auto* entry = shot.button(name);
    if (!entry || !entry->interactable || !entry->reachable) continue;
    // The sprinkler is a switch: pressed once it runs; a second press stops it.
    if (name == "SprinklerBtn" && sprinkler_on_) continue;
    const auto at = ui.center_of(*b);
    if (!at || !hands_->click_at(ui, *at)) continue;
    if (name == "SprinklerBtn") sprinkler_on_ = true;
    clicks_.push_back(name);
    hold_s_ = std::max(hold_s_, task_button(name)->hold_s);
    goal_ = Goal::Click;
    target_name_ = name;
    (void)engine;
    return true;  // one click per frame, as a player's finger
  }
  return false;
}

LevelPilot::Target LevelPilot::choose_target(const Engine& engine, const Transform& vehicle) const {
  if (usable_.engine != &engine || usable_.generation != engine.structure_generation() ||
      usable_.sprinkler_on != sprinkler_on_) {
    usable_.engine = &engine;
    usable_.generation = engine.structure_generation();
    usable_.sprinkler_on = sprinkler_on_;
    // A patch still counts while its collider is there; mud needs the water on.
    auto unfinished = [&](const GameObject& o) {
      if (o.compare_tag("MudRoad") && !sprinkler_on_) return false;
      const auto* box = o.get_component<BoxCollider>();
      return box && box->enabled();
    };
    auto always = [](const GameObject&) { return true; };
    auto keep = [](const std::vector<Ref<GameObject>>& list, std::vector<GameObject*>& out, auto&& usable) {
      out.clear();
      for (const auto& ref : list)
        if (GameObject* o = ref.get(); o && o->active_in_hierarchy() && usable(*o)) out.push_back(o);
    };
    keep(waypoints_, usable_.waypoints, always);
    keep(patches_, usable_.patches, unfinished);
    keep(spots_, usable_.spots, always);
  }

  const Vec3 pos = vehicle.position();
  auto nearest = [&](const std::vector<GameObject*>& list, auto&& usable) {
    GameObject* best = nullptr;
    float best_d = 0;
    for (GameObject* o : list) {
      if (!usable(*o)) continue;
      const float d = planar_distance(o->transform().position(), pos);
      if (!best || d < best_d) best = o, best_d = d;
    }
    return best;
  };
  auto always = [](const GameObject&) { return true; };

  if (GameObject* w = nearest(usable_.waypoints, always)) return {w, Goal::Waypoint};

  // Prefer the patches ahead, so that the one under the vehicle is rolled off
  // rather than circled.
  const Quat inverse = vehicle.rotation().conjugate();
  auto ahead = [&](const GameObject& o) { return (inverse * (o.transform().position() - pos)).z > 1.5f; };
  if (GameObject* p = nearest(usable_.patches, ahead)) return {p, Goal::Patch};
  if (GameObject* p = nearest(usable_.patches, always)) return {p, Goal::Patch};

  if (GameObject* s = nearest(usable_.spots, always)) return {s, Goal::Parking};
  return {};
}

void LevelPilot::drive_to(VehicleController& vc, const Target& target, float dt_s) {
  const Transform& t = vc.transform();
  const float speed = vc.forward_speed_km_h();

  if (reverse_s_ > 0) {
    reverse_s_ -= dt_s;
    goal_ = Goal::Reverse;
    hands_->drive(vc, -0.7f, 0, reverse_steer_);
    return;
  }

  const Quat to_local = t.rotation().conjugate();
  const Vec3 goal = target.object->transform().position();
  const Vec3 local = to_local * (goal - t.position());
  const float dist = std::hypot(local.x, local.z);
  // Along the roads to the target, aiming a little way ahead on the route.
  roads_.route(t.position(), goal, route_);
  const std::vector<Vec3>& route = route_;
  const float lookahead = clampf(std::fabs(speed) / 3.6f * kLookahead_s, kLookaheadMin_m, kLookaheadMax_m);
  // The same way as before (a vehicle standing still) has the same legs and bends.
  if (!route.empty() && !same_way(route, measured_)) {
    // Most of the way is as before (the vehicle's own end moves): a leg between
    // the same two points keeps its length, as route_legs() measures it.
    legs_.resize(route.size() - 1);
    for (size_t i = 1; i < route.size(); ++i)
      if (i >= measured_.size() || !same_point(route[i - 1], measured_[i - 1]) || !same_point(route[i], measured_[i]))
        legs_[i - 1] = planar_distance(route[i - 1], route[i]);
    measured_ = route;
    bend_known_ = false;
  }
  const Vec3 aim = route.empty() ? goal : point_along(route, legs_, lookahead);
  const Vec3 aim_local = to_local * (aim - t.position());
  const float err_deg = std::atan2(aim_local.x, aim_local.z) * kRadToDeg;
  const float abs_err = std::fabs(err_deg);
  float steer = play::steer_towards(t, aim);
  // A patch counts when the body leaves it: over or just past one, go straight on.
  const bool rolling_off = target.goal == Goal::Patch && (dist < kDriveThrough_m || (local.z < 0 && dist < kRollOff_m));
  if (rolling_off) steer = 0;

  if (!rolling_off && abs_err > kBehind_deg && dist < kBehindClose_m) {
    // Too close to turn round forwards: back up with the wheels turned away.
    reverse_s_ = kReverseFor_s;
    reverse_steer_ = -steer;
    hands_->drive(vc, -0.7f, 0, reverse_steer_);
    goal_ = Goal::Reverse;
    return;
  }

  const float top = vc.top_speed_km_h;
  if (!route.empty() && (!bend_known_ || !same_bits(top, bend_top_km_h_))) {
    bend_km_h_ = bend_speed_km_h(route, legs_, top);
    bend_top_km_h_ = top;
    bend_known_ = true;
  }
  float want = route.empty() ? top : std::min(top, bend_km_h_);
  if (abs_err > kSharpTurn_deg && !rolling_off)
    want = std::min(want, std::max(kMinTurnSpeed_km_h, top * (1 - (abs_err - kSharpTurn_deg) / 90)));
  float brake = 0;
  if (target.goal == Goal::Parking) {
    want = std::min(want, std::max(6.0f, dist * 1.5f));
    if (dist < kParkBrake_m) want = 0, brake = 1;
  }
  // A slower driver takes every stretch, bend and approach at the same share of the pace.
  want *= speed_fraction_;

  float throttle = clampf((want - speed) / 6, 0, 1);
  if (speed > want + 4) {
    brake = std::max(brake, clampf((speed - want) / 10, 0, 1));
    throttle = 0;
  }
  if (brake >= 1) throttle = 0;

  // Held by a parking spot is not stuck: there is nowhere else to go.
  const bool at_spot = target.goal == Goal::Parking && dist < kBehindClose_m;
  if (!at_spot && throttle > 0.3f && std::fabs(speed) < kStuckSpeed_km_h) {
    stuck_s_ += dt_s;
    if (stuck_s_ > kStuckAfter_s) {
      stuck_s_ = 0;
      reverse_s_ = kReverseFor_s;
      reverse_steer_ = -steer;
    }
  } else {
    stuck_s_ = 0;
  }
  hands_->drive(vc, throttle, brake, steer);
}

float LevelPilot::bend_speed_km_h(const std::vector<Vec3>& route, const std::vector<float>& legs,
                                  float top_km_h) const {
  auto heading_at = [&](float d) {
    const Vec3 a = point_along(route, legs, d), b = point_along(route, legs, d + 1);
    return std::atan2(b.x - a.x, b.z - a.z);
  };
  float length = 0;  // as route_length(): the legs summed in order
  for (float leg : legs) length += leg;
  // The steps fall on whole metres and the span is whole steps, so the far end
  // of one bend is the near end of a later one: each heading is found once.
  static_assert(kBendSpan_m == 2 * kBendStep_m);
  size_t steps = 0;
  for (float d = 0; d + kBendSpan_m + 1 <= std::min(length, kBendLookFar_m); d += kBendStep_m) ++steps;
  headings_.resize(steps == 0 ? 0 : steps + 2);
  size_t known = 0;  // headings_[0, known) are found
  auto heading_of_step = [&](size_t k) {
    for (; known <= k; ++known) headings_[known] = heading_at(float(known) * kBendStep_m);
    return headings_[k];
  };
  float limit = top_km_h / 3.6f;
  for (size_t k = 0; k < steps; ++k) {
    const float d = float(k) * kBendStep_m;  // as stepped above: whole metres, exact
    // A bend d ahead leaves at least sqrt(2 a d), what the vehicle can slow by
    // then from standing; a limit already at or below that, at this step or a
    // later one (further, more), is left as it is.
    if (limit <= std::sqrt(2 * kBendSlowing_m_s2 * d)) break;
    float turn = heading_of_step(k + 2) - heading_of_step(k);
    // Wrapping leaves a turn this slight within rounding of itself: under the threshold either way.
    if (std::fabs(turn) < 0.5e-3f) continue;
    turn = std::fabs(std::atan2(std::sin(turn), std::cos(turn)));
    if (turn < 1e-3f) continue;
    const float radius = kBendSpan_m / turn;
    const float through = std::sqrt(kBendGrip_m_s2 * radius);
    // From here the vehicle can still slow to that speed by the bend.
    limit = std::min(limit, std::sqrt(through * through + 2 * kBendSlowing_m_s2 * d));
  }
  return limit * 3.6f;
}

void LevelPilot::frame(Engine& engine, UiSystem& ui, float dt_s) {
  if (dt_s <= 0) return;
  scan(engine);

  VehicleController* vc = vehicle_.get();
  if (!vc || !vc->is_active_and_enabled()) {
    vc = nullptr;
    for (GameObject* o : engine.find_all_with_tag("Player"))
      if (auto* c = o->get_component<VehicleController>(); c && c->is_active_and_enabled()) {
        vc = c;
        break;
      }
    vehicle_ = vc;
  }

  target_name_.clear();
  if (click_task_button(engine, ui)) {
    if (vc) hands_->drive(*vc, 0, 1, 0);
    return;
  }
  if (!vc) {
    goal_ = Goal::None;
    return;
  }
  // While a job runs, or the screen fades over one (parking, a lamp), stand still.
  if (hold_s_ > 0 || ScreenFade::instance(engine).cover() > 0) {
    hold_s_ = std::max(0.0f, hold_s_ - dt_s);
    goal_ = Goal::Hold;
    hands_->drive(*vc, 0, 1, 0);
    return;
  }

  const Target target = choose_target(engine, vc->transform());
  if (!target.object) {
    goal_ = Goal::None;
    reverse_s_ = 0;
    hands_->drive(*vc, 0, 1, 0);
    return;
  }
  goal_ = target.goal;
  target_name_ = target.object->name();
  drive_to(*vc, target, dt_s);
}

}  // namespace rw
