// bench_physics: one physics step of a level-sized world (a driving vehicle,
// 150 static colliders, 60 trigger volumes with their contact events), through
// our physics layer and built on Bullet directly. The direct baseline derives
// the same trigger begin/end events from Bullet's contact manifolds in the
// plainest way (a set of pairs per step, compared with the last step's).
//
// The vehicle drives a steady circle; the triggers sit on that circle, so it
// keeps entering and leaving them for any number of iterations. At the end the
// program prints both medians and their ratio.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <btBulletDynamicsCommon.h>

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics/physics.h"

namespace {

using namespace rw;

constexpr float kStep_s = Engine::kFixedStep_s;
constexpr float kMass_kg = 8000;
constexpr float kSteer = 0.25f;
constexpr int kStatics = 150;
constexpr int kTriggers = 60;
constexpr Vec3 kHullSize{2.5f, 1.5f, 6};
constexpr Vec3 kHullCenter{0, 1, 0};
constexpr Vec3 kTriggerSize{2, 2.1f, 2};  // floats 0.9 m above the ground: touches hulls, not wheel rays
constexpr Vec3 kPostSize{1, 3, 1};

struct Course {
  Vec3 centre;
  float radius = 0;
};

class EventCounter : public Component {
 public:
  long long count = 0;
  void on_trigger_enter(GameObject&) override { ++count; }
  void on_trigger_exit(GameObject&) override { ++count; }
};

// --- our layer ------------------------------------------------------------------

struct OurWorld {
  Engine engine;
  PhysicsWorld* world = install_physics(engine);
  GameObject* truck = nullptr;
  VehicleController* vc = nullptr;
  EventCounter* truck_events = nullptr;

  GameObject* box(const char* name, Vec3 at, Vec3 size, bool trigger, GameObject* parent = nullptr) {
    GameObject* o = engine.create_object(name, parent);
    o->transform().set_position(at);
    auto* b = o->add_component<BoxCollider>();
    b->size = size;
    b->is_trigger = trigger;
    return o;
  }
  OurWorld() {
    box("Ground", {0, -0.5f, 0}, {400, 1, 400}, false);
    truck = engine.create_object("Truck1");
    truck->transform().set_position({0, 0.55f, 0});  // at ride height: wheel rays start below the gates
    truck->add_component<Rigidbody>()->mass = kMass_kg;
    auto* hull = truck->add_component<BoxCollider>();
    hull->size = kHullSize;
    hull->center = kHullCenter;
    vc = truck->add_component<VehicleController>();
    truck_events = truck->add_component<EventCounter>();
    vc->set_input(1, 0, kSteer);
  }
  void populate(const Course& c) {
    GameObject* props = engine.create_object("Props");
    for (int i = 0; i < kStatics; ++i) {
      float a = float(i) * 2 * kPi / (kStatics / 2);
      float r = c.radius + (i % 2 ? 8.0f : -8.0f);
      box("Post", c.centre + Vec3{r * std::cos(a), 1.5f, r * std::sin(a)}, kPostSize, false, props);
    }
    GameObject* gates = engine.create_object("Gates");
    for (int i = 0; i < kTriggers; ++i) {
      float a = float(i) * 2 * kPi / kTriggers;
      Vec3 at = c.centre + Vec3{c.radius * std::cos(a), 0.9f + kTriggerSize.y / 2, c.radius * std::sin(a)};
      box("Gate", at, kTriggerSize, true, gates)->add_component<EventCounter>();
    }
  }
  void step() { world->physics_step(engine, kStep_s); }
};

/// Where the vehicle's steady circle lies (measured on our layer, used by both
/// worlds): an algebraic least-squares circle through two laps' positions.
Course measure_course() {
  OurWorld w;
  for (int i = 0; i < 3000; ++i) w.step();
  double s[3][4] = {};  // normal equations of x² + z² + D x + E z + F = 0
  for (int i = 0; i < 2000; ++i) {
    w.step();
    Vec3 p = w.truck->transform().position();
    double row[3] = {p.x, p.z, 1}, rhs = -(double(p.x) * p.x + double(p.z) * p.z);
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) s[r][k] += row[r] * row[k];
      s[r][3] += row[r] * rhs;
    }
  }
  for (int r = 0; r < 3; ++r)  // Gauss-Jordan on the 3×3 system
    for (int q = 0; q < 3; ++q)
      if (q != r) {
        double f = s[q][r] / s[r][r];
        for (int k = 0; k < 4; ++k) s[q][k] -= f * s[r][k];
      }
  double d = s[0][3] / s[0][0], e = s[1][3] / s[1][1], f = s[2][3] / s[2][2];
  Course c;
  c.centre = {float(-d / 2), 0, float(-e / 2)};
  c.radius = float(std::sqrt(d * d / 4 + e * e / 4 - f));
  return c;
}

const Course& course() {
  static const Course c = measure_course();
  return c;
}

// --- Bullet directly -------------------------------------------------------------

struct BulletWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::unique_ptr<btCompoundShape> hull;
  std::unique_ptr<btRigidBody> chassis;
  btRaycastVehicle::btVehicleTuning tuning;
  std::unique_ptr<btDefaultVehicleRaycaster> caster;
  std::unique_ptr<btRaycastVehicle> vehicle;
  using PairSet = std::set<std::pair<const btCollisionObject*, const btCollisionObject*>>;
  PairSet previous, current;
  long long events = 0;

  // Static rigid bodies of mass 0: the stock vehicle ray caster drives only on rigid bodies.
  void add_box(Vec3 at, Vec3 size, bool trigger) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(size.x / 2, size.y / 2, size.z / 2)));
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shapes.back().get());
    info.m_startWorldTransform.setOrigin(btVector3(at.x, at.y, at.z));
    auto o = std::make_unique<btRigidBody>(info);
    if (trigger) o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    world.addRigidBody(o.get());
    objects.push_back(std::move(o));
  }

  /// `static_aabbs_once`: the setting our layer uses (static bounding boxes
  /// computed once, not every step); off is Bullet's default.
  explicit BulletWorld(const Course& c, bool static_aabbs_once = false) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(!static_aabbs_once);
    add_box({0, -0.5f, 0}, {400, 1, 400}, false);
    for (int i = 0; i < kStatics; ++i) {
      float a = float(i) * 2 * kPi / (kStatics / 2);
      float r = c.radius + (i % 2 ? 8.0f : -8.0f);
      add_box(c.centre + Vec3{r * std::cos(a), 1.5f, r * std::sin(a)}, kPostSize, false);
    }
    for (int i = 0; i < kTriggers; ++i) {
      float a = float(i) * 2 * kPi / kTriggers;
      add_box(c.centre + Vec3{c.radius * std::cos(a), 0.9f + kTriggerSize.y / 2, c.radius * std::sin(a)},
              kTriggerSize, true);
    }
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(kHullSize.x / 2, kHullSize.y / 2, kHullSize.z / 2)));
    hull = std::make_unique<btCompoundShape>();
    hull->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, kHullCenter.y, 0)), shapes.back().get());
    btVector3 inertia;
    hull->calculateLocalInertia(kMass_kg, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(kMass_kg, nullptr, hull.get(), inertia);
    info.m_startWorldTransform.setOrigin(btVector3(0, 0.55f, 0));
    chassis = std::make_unique<btRigidBody>(info);
    chassis->setActivationState(DISABLE_DEACTIVATION);
    chassis->setDamping(0, 0.05f);
    world.addRigidBody(chassis.get());
    caster = std::make_unique<btDefaultVehicleRaycaster>(&world);
    vehicle = std::make_unique<btRaycastVehicle>(tuning, chassis.get(), caster.get());
    vehicle->setCoordinateSystem(0, 1, 2);
    const float x = 1.1f, y = 0.25f, z = 2.4f;
    const btVector3 wheels[4] = {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}};
    for (int i = 0; i < 4; ++i) {
      btWheelInfo& w = vehicle->addWheel(wheels[i], btVector3(0, -1, 0), btVector3(-1, 0, 0), 0.35f, 0.5f, tuning, i < 2);
      w.m_suspensionStiffness = 30;
      w.m_wheelsDampingCompression = 4.5f;
      w.m_wheelsDampingRelaxation = 3.5f;
      w.m_frictionSlip = 2.5f;
      w.m_rollInfluence = 0.05f;
      w.m_maxSuspensionForce = kMass_kg * 9.81f * 4;
      w.m_maxSuspensionTravelCm = 35;
    }
    world.addAction(vehicle.get());
  }

  void step() {
    const float top = 40 / 3.6f;
    const float v = float(chassis->getLinearVelocity().dot(chassis->getWorldTransform().getBasis().getColumn(2)));
    const float force = 16000 * std::fmin(std::fmax((top - v) / (0.15f * top), 0.0f), 1.0f);
    for (int i = 0; i < 4; ++i) {
      vehicle->applyEngineForce(force / 4, i);
      vehicle->setSteeringValue(i < 2 ? kSteer * 30 * kDegToRad : 0, i);
    }
    world.stepSimulation(kStep_s, 0, kStep_s);
    current.clear();
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* a = m->getBody0();
      const btCollisionObject* b = m->getBody1();
      if (!a->hasContactResponse() == !b->hasContactResponse()) continue;
      for (int k = 0; k < m->getNumContacts(); ++k)
        if (m->getContactPoint(k).getDistance() <= 0) {
          current.insert(a->hasContactResponse() ? std::make_pair(b, a) : std::make_pair(a, b));
          break;
        }
    }
    for (const auto& p : previous)
      if (!current.count(p)) ++events;  // exit
    for (const auto& p : current)
      if (!previous.count(p)) ++events;  // enter
    previous.swap(current);
  }
};

void BM_OurLayerStep(benchmark::State& state) {
  OurWorld w;
  w.populate(course());
  for (int i = 0; i < 500; ++i) w.step();
  long long events0 = w.truck_events->count;
  long long steps = 0;
  for (auto _ : state) {
    w.step();
    ++steps;
  }
  state.counters["events_per_step"] = double(w.truck_events->count - events0) / double(steps);
  state.counters["colliders"] = double(w.world->collider_count());
}

void BM_BulletDirectStep(benchmark::State& state) {
  BulletWorld w(course());
  for (int i = 0; i < 500; ++i) w.step();
  long long events0 = w.events, steps = 0;
  for (auto _ : state) {
    w.step();
    ++steps;
  }
  state.counters["events_per_step"] = double(w.events - events0) / double(steps);
}

// Both worlds stepped in alternation, each step timed on its own: a busy
// machine slows both alike, so the ratio of the medians is the stable figure.
void BM_PairedSteps(benchmark::State& state) {
  OurWorld ours;
  ours.populate(course());
  BulletWorld bullet(course(), state.range(0) != 0);
  for (int i = 0; i < 500; ++i) {
    ours.step();
    bullet.step();
  }
  std::vector<double> ours_ns, bullet_ns;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    ours.step();
    auto t1 = Clock::now();
    bullet.step();
    auto t2 = Clock::now();
    ours_ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    bullet_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count());
  }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double o = median(ours_ns) / 1000, b = median(bullet_ns) / 1000;
  state.counters["ours_us"] = o;
  state.counters["bullet_us"] = b;
  state.counters["ratio"] = o / b;
}

BENCHMARK(BM_OurLayerStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletDirectStep)->Unit(benchmark::kMicrosecond);
// Arg 0: Bullet with its defaults; arg 1: Bullet with our layer's static-box setting.
BENCHMARK(BM_PairedSteps)->Unit(benchmark::kMicrosecond)->Arg(0)->Arg(1);

/// Console output plus the medians and their ratio, separate and paired.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  double ours_us = 0, bullet_us = 0;
  double paired_ours_us[2] = {0, 0}, paired_bullet_us[2] = {0, 0};
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& r : runs) {
      if (r.aggregate_name != "median") continue;
      const std::string name = r.benchmark_name();
      if (name.find("BM_OurLayerStep") == 0) ours_us = r.GetAdjustedRealTime();
      if (name.find("BM_BulletDirectStep") == 0) bullet_us = r.GetAdjustedRealTime();
      if (name.find("BM_PairedSteps/") == 0) {
        int k = name.find("BM_PairedSteps/1") == 0 ? 1 : 0;
        paired_ours_us[k] = r.counters.at("ours_us");
        paired_bullet_us[k] = r.counters.at("bullet_us");
      }
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  rw::set_log_threshold(rw::LogLevel::Warning);
  std::printf("course: centre (%.2f, %.2f), radius %.2f m\n", course().centre.x, course().centre.z,
              course().radius);
  // Defaults (command-line flags given later win): repetitions of the two
  // benchmarks interleaved at random, so that a busy machine skews both alike.
  std::vector<char*> args(argv, argv + argc);
  static char reps[] = "--benchmark_repetitions=15", mix[] = "--benchmark_enable_random_interleaving=true",
              aggr[] = "--benchmark_report_aggregates_only=true", min_time[] = "--benchmark_min_time=0.2";
  args.insert(args.begin() + 1, {reps, mix, aggr, min_time});
  int n = int(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.ours_us > 0 && reporter.bullet_us > 0)
    std::printf("median step, separate runs: ours %.2f us, Bullet directly %.2f us, ratio %.3f\n",
                reporter.ours_us, reporter.bullet_us, reporter.ours_us / reporter.bullet_us);
  const char* what[2] = {"Bullet defaults", "Bullet, static boxes once"};
  for (int k = 0; k < 2; ++k)
    if (reporter.paired_ours_us[k] > 0 && reporter.paired_bullet_us[k] > 0)
      std::printf("median step, alternating (%s): ours %.2f us, Bullet directly %.2f us, ratio %.3f\n", what[k],
                  reporter.paired_ours_us[k], reporter.paired_bullet_us[k],
                  reporter.paired_ours_us[k] / reporter.paired_bullet_us[k]);
  benchmark::Shutdown();
  return 0;
}
