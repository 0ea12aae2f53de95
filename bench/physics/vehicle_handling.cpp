// bench_vehicle_handling: drives each player vehicle of the game-play scene
// through its controls on flat ground and prints its handling figures:
//
//   bench_vehicle_handling [--scene FILE] [--cpus N (ignored)]
//
// The vehicles (body, hull, controller fields) are read from the scene file as
// the game reads them. The road figures are taken on ground carrying the
// collider fields of the scene's first "Road" object, the grass figures on
// ground carrying those of its "Ground" object; without such colliders, on a
// plain collider. A measuring program, not a test: it prints, it judges nothing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/field_readers.h"
#include "engine/physics/physics.h"
#include "engine/registry.h"

#ifndef RW_SOURCE_DIR
#define RW_SOURCE_DIR "."
#endif

namespace {

using namespace rw;
using nlohmann::json;

constexpr float kStep_s = Engine::kFixedStep_s;
constexpr float kG = 9.81f;
constexpr float kStopped_km_h = 0.1f;
constexpr int kTiles = 12;
constexpr float kTile_m = 500;

/// Scene references are not followed: the measured components hold none.
class NoReferences : public LoadContext {
 public:
  GameObject* object_by_id(const std::string&) override { return nullptr; }
  std::shared_ptr<Material> material(const std::string&) override { return nullptr; }
  std::shared_ptr<AudioClip> clip(const std::string&) override { return nullptr; }
  std::shared_ptr<Sprite> sprite(const std::string&) override { return nullptr; }
};

struct VehicleData {
  std::string name;
  json components;  // Rigidbody, BoxCollider and VehicleController entries
};

struct SceneData {
  std::vector<VehicleData> vehicles;
  json road_collider = json::object();   // fields of the collider under a road
  json grass_collider = json::object();  // fields of the ground's collider
};

void collect(const json& objects, SceneData& out) {
  for (const json& o : objects) {
    const json& comps = o.value("components", json::array());
    json kept = json::array();
    bool vehicle = false;
    for (const json& c : comps) {
      const std::string cls = c.value("class", "");
      if (cls == "VehicleController") vehicle = true;
      if (cls == "Rigidbody" || cls == "BoxCollider" || cls == "VehicleController") kept.push_back(c);
    }
    if (vehicle) out.vehicles.push_back({o.value("name", "?") + " (" + o.value("id", "?") + ")", kept});
    const std::string name = o.value("name", "");
    for (const json& c : comps) {
      if (c.value("class", "") != "BoxCollider") continue;
      json fields = c.value("fields", json::object());
      fields.erase("size");
      fields.erase("center");
      if (name == "Ground") out.grass_collider = fields;
      if (name == "Road" && out.road_collider.empty()) out.road_collider = fields;
    }
    collect(o.value("children", json::array()), out);
  }
}

Component* add_from_data(GameObject& o, const json& c) {
  const ClassInfo* info = Registry::global().find(c.value("class", ""));
  if (!info) return nullptr;
  Component* comp = info->create(o);
  NoReferences ctx;
  read_fields(comp, info->fields, c.value("fields", json::object()), ctx, info->name);
  return comp;
}

/// One flat world with one vehicle on it.
struct Run {
  Engine engine;
  PhysicsWorld* world = install_physics(engine);
  GameObject* truck = nullptr;
  Rigidbody* rb = nullptr;
  VehicleController* vc = nullptr;
  float time_s = 0;

  Run(const VehicleData& v, const json& ground_fields) {
    // Ground in 500 m tiles: Bullet's short wheel rays miss boxes some kilometres across.
    for (int i = 0; i < kTiles; ++i) {
      GameObject* ground = engine.create_object("Ground");
      ground->transform().set_position({0, -0.5f, kTile_m * (float(i) + 0.5f - kTiles / 2.0f)});
      add_from_data(*ground, {{"class", "BoxCollider"}, {"fields", ground_fields}});
      auto* box = ground->get_component<BoxCollider>();
      box->size = {kTile_m, 1, kTile_m};
      box->center = {0, 0, 0};
    }
    truck = engine.create_object(v.name);
    truck->transform().set_position({0, 1.2f, -kTile_m * (kTiles / 2.0f - 0.2f)});
    for (const json& c : v.components) add_from_data(*truck, c);
    rb = truck->get_component<Rigidbody>();
    vc = truck->get_component<VehicleController>();
    steps(50, 0, 0, 0);  // settle on the suspension
    time_s = 0;
  }
  void steps(int n, float throttle, float brake, float steer) {
    for (int i = 0; i < n; ++i) {
      vc->set_input(throttle, brake, steer);
      engine.step(kStep_s);
      time_s += kStep_s;
    }
  }
  float speed_km_h() const { return vc->speed_km_h(); }
  Vec3 position() const { return truck->transform().position(); }
  float up_y() const { return (truck->transform().rotation() * Vec3::up()).y; }
  /// Full throttle until the speed changes by less than 0.1 % over 2 s (at most 60 s).
  void reach_top_speed() {
    float last = -1;
    for (int i = 0; i < 30 && std::fabs(speed_km_h() - last) > 0.001f * speed_km_h(); ++i) {
      last = speed_km_h();
      steps(100, 1, 0, 0);
    }
  }
  /// Holds the input until it no longer rolls forwards (at most `limit_s`); distance and time taken.
  void until_stopped(float throttle, float brake, float limit_s, float& dist_m, float& time_s_out) {
    Vec3 from = position();
    float t = 0;
    while (vc->forward_speed_km_h() > kStopped_km_h && t < limit_s) {
      steps(1, throttle, brake, 0);
      t += kStep_s;
    }
    Vec3 d = position() - from;
    dist_m = std::hypot(d.x, d.z);
    time_s_out = t;
  }
};

struct Figures {
  float top_km_h = 0, t90_s = 0;
  float brake_m = 0, brake_g = 0;
  float both_3s_km_h = 0;     // speed after 3 s of brake with the throttle held, from 20 km/h
  float reverse_m = 0;        // distance to stop with the reverse key from top speed
  float lateral_g = 0, peak_lateral_g = 0, radius_m = 0, min_up = 1;
  float coast_m = 0, coast_s = 0;
  float grass_top_km_h = 0, grass_coast_g = 0;
};

float g_of(float v_km_h, float dist_m) {
  float v = v_km_h / 3.6f;
  return dist_m > 0 ? v * v / (2 * dist_m) / kG : 0;
}

Figures measure(const VehicleData& v, const SceneData& scene) {
  Figures f;
  {
    Run r(v, scene.road_collider);
    std::vector<float> trace;
    for (int i = 0; i < 60 * 50; ++i) {
      r.steps(1, 1, 0, 0);
      trace.push_back(r.speed_km_h());
    }
    r.reach_top_speed();
    f.top_km_h = r.speed_km_h();
    for (size_t i = 0; i < trace.size(); ++i)
      if (trace[i] >= 0.9f * f.top_km_h) {
        f.t90_s = float(i + 1) * kStep_s;
        break;
      }
    float t;
    r.until_stopped(0, 1, 60, f.brake_m, t);
    f.brake_g = g_of(f.top_km_h, f.brake_m);
  }
  {
    Run r(v, scene.road_collider);
    while (r.speed_km_h() < std::min(20.0f, f.top_km_h * 0.8f) && r.time_s < 60) r.steps(1, 1, 0, 0);
    r.steps(150, 1, 1, 0);
    f.both_3s_km_h = r.speed_km_h();
  }
  {
    Run r(v, scene.road_collider);
    r.reach_top_speed();
    float t;
    r.until_stopped(-1, 0, 60, f.reverse_m, t);
  }
  {
    Run r(v, scene.road_collider);
    r.reach_top_speed();
    const int turn_steps = 8 * 50, steady_from = 5 * 50;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < turn_steps; ++i) {
      r.steps(1, 1, 0, 1);
      Vec3 vel = r.rb->velocity();
      float a = std::fabs(r.rb->angular_velocity().y) * std::hypot(vel.x, vel.z) / kG;
      f.peak_lateral_g = std::max(f.peak_lateral_g, a);
      f.min_up = std::min(f.min_up, r.up_y());
      if (i >= steady_from) {
        sum += a;
        ++n;
      }
    }
    f.lateral_g = float(sum / n);
    Vec3 vel = r.rb->velocity();
    float w = std::fabs(r.rb->angular_velocity().y);
    f.radius_m = w > 1e-4f ? std::hypot(vel.x, vel.z) / w : 0;
  }
  {
    Run r(v, scene.road_collider);
    r.reach_top_speed();
    r.until_stopped(0, 0, 120, f.coast_m, f.coast_s);
  }
  {
    Run r(v, scene.grass_collider);
    r.reach_top_speed();
    f.grass_top_km_h = r.speed_km_h();
    float d, t;
    r.until_stopped(0, 0, 120, d, t);
    f.grass_coast_g = g_of(f.grass_top_km_h, d);
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scene_file = RW_SOURCE_DIR "/assets/scenes/gameplay.json";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--scene") == 0 && i + 1 < argc) scene_file = argv[++i];
    else if (std::strcmp(argv[i], "--cpus") == 0 && i + 1 < argc) ++i;  // one thread anyway
    else if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: bench_vehicle_handling [--scene FILE]\n");
      return 0;
    }
  }
  std::ifstream in(scene_file);
  if (!in) {
    std::fprintf(stderr, "bench_vehicle_handling: cannot read %s\n", scene_file.c_str());
    return 1;
  }
  SceneData scene;
  try {
    collect(json::parse(in).at("objects"), scene);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_vehicle_handling: %s: %s\n", scene_file.c_str(), e.what());
    return 1;
  }
  register_physics_classes();
  std::printf("Vehicles of %s on flat ground (road: %s; grass: %s)\n\n", scene_file.c_str(),
              scene.road_collider.dump().c_str(), scene.grass_collider.dump().c_str());
  std::printf("| Vehicle | top km/h | 0-90 %% s | brake m | brake g | brake+throttle 3 s km/h | reverse key m "
              "| lateral g (peak) | radius m | min up | coast m | coast s | grass top km/h | grass coast g |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const VehicleData& v : scene.vehicles) {
    Figures f = measure(v, scene);
    std::printf("| %s | %.1f | %.1f | %.1f | %.2f | %.1f | %.1f | %.2f (%.2f) | %.1f | %.3f | %.1f | %.1f | %.1f | %.3f |\n",
                v.name.c_str(), f.top_km_h, f.t90_s, f.brake_m, f.brake_g, f.both_3s_km_h, f.reverse_m, f.lateral_g,
                f.peak_lateral_g, f.radius_m, f.min_up, f.coast_m, f.coast_s, f.grass_top_km_h, f.grass_coast_g);
    std::fflush(stdout);
  }
  return 0;
}
