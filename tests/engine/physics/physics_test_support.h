// Shared fixture for the physics tests: an engine with a physics world, boxes,
// and a component that records the trigger events it hears.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics/physics.h"

namespace rw::test {

/// Records "enter Name" / "exit Name", the world's step and its own fixed-update count at each event.
class Recorder : public Component {
 public:
  std::vector<std::string> events;
  std::vector<long long> event_steps, event_fixed;
  long long fixed_updates = 0;
  std::function<void(GameObject&)> on_enter, on_exit;

  void fixed_update() override { ++fixed_updates; }
  void on_trigger_enter(GameObject& other) override {
    note("enter ", other);
    if (on_enter) on_enter(other);
  }
  void on_trigger_exit(GameObject& other) override {
    note("exit ", other);
    if (on_exit) on_exit(other);
  }

 private:
  void note(const char* what, GameObject& other) {
    events.push_back(what + other.name());
    event_steps.push_back(engine().service<PhysicsWorld>()->step_count());
    event_fixed.push_back(fixed_updates);
  }
};

class PhysicsFixture : public ::testing::Test {
 protected:
  Engine engine;
  PhysicsWorld* world = install_physics(engine);

  /// Runs `steps` frames of one physics step each.
  void run(int steps) {
    for (int i = 0; i < steps; ++i) engine.step(Engine::kFixedStep_s);
  }
  GameObject* add_box(const std::string& name, Vec3 at, Vec3 size, bool trigger = false,
                      GameObject* parent = nullptr) {
    GameObject* o = engine.create_object(name, parent);
    o->transform().set_position(at);
    auto* box = o->add_component<BoxCollider>();
    box->size = size;
    box->is_trigger = trigger;
    return o;
  }
};

/// A truck on four wheels at `at`: a body of `mass_kg` whose hull is a box of
/// `hull_size` centred `hull_center` above its origin. Returns its controller.
inline VehicleController* add_truck(Engine& e, const std::string& name, Vec3 at, float mass_kg, Vec3 hull_size,
                                    Vec3 hull_center = {}) {
  GameObject* truck = e.create_object(name);
  truck->transform().set_position(at);
  truck->add_component<Rigidbody>()->mass = mass_kg;
  auto* hull = truck->add_component<BoxCollider>();
  hull->size = hull_size;
  hull->center = hull_center;
  return truck->add_component<VehicleController>();
}

}  // namespace rw::test
