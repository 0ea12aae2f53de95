// Shared fixture for the task-script tests: a fresh engine with real physics
// and the component layers, clean game state, a log capture, and helpers to
// build trigger volumes and drive physics bodies into them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/components/components.h"
#include "engine/components/mesh_renderer.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "state/GameController.h"
#include "state/GameManager.h"
#include "tasks/register_tasks.h"

/// Stands in for the game-play controller: counts level checks and when they came.
class ControllerDouble : public rw::Component, public GameController {
 public:
  void OnLevelCheck() override { check_times.push_back(engine().time_s()); }
  void SetTimerPaused(bool) override {}
  int checks() const { return static_cast<int>(check_times.size()); }
  std::vector<double> check_times;
};

/// Records the trigger contacts its object hears, with the game time.
class ContactProbe : public rw::Component {
 public:
  struct Event {
    bool enter;
    std::string other;
    double time_s;
  };
  void on_trigger_enter(rw::GameObject& other) override { events.push_back({true, other.name(), engine().time_s()}); }
  void on_trigger_exit(rw::GameObject& other) override { events.push_back({false, other.name(), engine().time_s()}); }
  int enters() const {
    int n = 0;
    for (const auto& e : events) n += e.enter;
    return n;
  }
  double first_enter_s() const {
    for (const auto& e : events)
      if (e.enter) return e.time_s;
    return -1;
  }
  std::vector<Event> events;
};

class TaskTest : public ::testing::Test {
 protected:
  static constexpr float kFrame_s = 0.02f;

  TaskTest() {
    GameManager::ResetForTests();
    rw::register_physics_classes();
    rw::register_component_classes();
    rw::register_ui_classes();
    register_tasks_classes();
    engine_ = std::make_unique<rw::Engine>();
    install_vehicle_speed_hook(*rw::install_physics(*engine_));
    rw::install_components(*engine_, nullptr);
  }
  ~TaskTest() override {
    engine_.reset();
    GameManager::ResetForTests();
  }

  rw::Engine& engine() { return *engine_; }
  GameManager& gm() { return GameManager::Instance(); }

  rw::GameObject* object(const std::string& name, rw::Vec3 position = {}, rw::GameObject* parent = nullptr,
                         const std::string& tag = "Untagged") {
    rw::GameObject* o = engine_->create_object(name, parent);
    o->set_tag(tag);
    o->transform().set_position(position);
    return o;
  }
  /// An object built inactive, so its components' awake runs at set_active(true).
  rw::GameObject* inactive_object(const std::string& name, rw::Vec3 position = {}, const std::string& tag = "Untagged") {
    rw::GameObject* o = object(name, position, nullptr, tag);
    o->set_active(false);
    return o;
  }
  rw::BoxCollider* add_trigger(rw::GameObject* o, rw::Vec3 size = {2, 2, 2}) {
    auto* box = o->add_component<rw::BoxCollider>();
    box->is_trigger = true;
    box->size = size;
    return box;
  }
  rw::GameObject* trigger(const std::string& name, rw::Vec3 position, const std::string& tag = "Untagged",
                          rw::GameObject* parent = nullptr, rw::Vec3 size = {2, 2, 2}) {
    rw::GameObject* o = object(name, position, parent, tag);
    add_trigger(o, size);
    return o;
  }
  /// A floating 1 m box body (no gravity) that keeps the velocity it is given.
  void make_body(rw::GameObject* o) {
    auto* body = o->add_component<rw::Rigidbody>();
    body->use_gravity = false;
    body->mass = 1000;
    o->add_component<rw::BoxCollider>()->size = {1, 1, 1};
  }
  rw::GameObject* vehicle(const std::string& name, rw::Vec3 position, const std::string& tag = "Player") {
    rw::GameObject* o = object(name, position, nullptr, tag);
    make_body(o);
    return o;
  }
  void drive(rw::GameObject* o, rw::Vec3 velocity_m_s) {
    o->get_component<rw::Rigidbody>()->set_velocity(velocity_m_s);
  }
  ControllerDouble* controller() {
    rw::GameObject* o = object("GameController", {}, nullptr, "GameController");
    return o->add_component<ControllerDouble>();
  }
  rw::Button* button(const std::string& name, bool shown = true) {
    rw::GameObject* o = object(name);
    auto* b = o->add_component<rw::Button>();
    o->set_active(shown);
    return b;
  }

  void frame() { engine_->step(kFrame_s); }
  void run_s(double seconds) { run_until(engine_->time_s() + seconds); }
  /// Steps frames until game time reaches `time_s`.
  void run_until(double time_s) {
    if (engine_->time_scale() <= 0) {
      ADD_FAILURE() << "game time stands still at time scale 0; step frames instead";
      return;
    }
    while (engine_->time_s() < time_s - 1e-6) engine_->step(kFrame_s);
  }

  /// Warnings whose text contains `part`.
  int warnings_with(const std::string& part) const {
    int n = 0;
    for (const auto& t : logs.texts(rw::LogLevel::Warning)) n += t.find(part) != std::string::npos;
    return n;
  }

  rw::LogCapture logs;

 private:
  std::unique_ptr<rw::Engine> engine_;
};
