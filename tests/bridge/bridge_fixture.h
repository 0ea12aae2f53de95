// A test engine with a recording host helper registered under the helper's
// Java class name, wired to the engine as the program wires its host.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/CustomClickEvent.h"
#include "bridge/ReciveAndroidMsgUtil.h"
#include "bridge/SendMsgAndroidUtil.h"
#include "bridge/bridge.h"
#include "engine/engine.h"
#include "engine/host/desktop_host.h"
#include "engine/host/in_process_host.h"
#include "engine/data_folder.h"
#include "engine/log.h"
#include "support/process_state.h"
#include "support/temp_folder.h"

/// What every recording helper of one bridge saw; "<new>" marks a construction.
struct HostRecord {
  std::vector<std::string> timeline;
  int constructions = 0;
  /// Event texts only, in order.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& t : timeline)
      if (t != "<new>") out.push_back(t);
    return out;
  }
  void clear() { timeline.clear(); }
};

class RecordingHelper : public rw::HostObject {
 public:
  explicit RecordingHelper(std::shared_ptr<HostRecord> record) : record_(std::move(record)) {}
  void invoke(std::string_view method, std::string_view text) override {
    record_->timeline.push_back(method == "invoke" ? std::string(text)
                                                   : "<wrong method " + std::string(method) + ">");
  }

 private:
  std::shared_ptr<HostRecord> record_;
};

inline std::unique_ptr<rw::InProcessHostBridge> make_recording_bridge(std::shared_ptr<HostRecord> record) {
  rw::HostObjectRegistry registry;
  registry.add(std::string(rw::kAndroidHelperClass), [record]() -> std::unique_ptr<rw::HostObject> {
    ++record->constructions;
    record->timeline.push_back("<new>");
    return std::make_unique<RecordingHelper>(record);
  });
  return std::make_unique<rw::InProcessHostBridge>(std::move(registry), nullptr, "test");
}

class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_bridge_classes();
    // Custom rewards are saved as coins: into a folder of the test's own.
    rw::reset_data_folder_for_tests();
    rw::set_data_folder_override(data_dir.path);
    reset_process_state();
    bridge = make_recording_bridge(host);
    engine = std::make_unique<rw::Engine>();
    connect_host_bridge(*engine, *bridge);
  }
  void TearDown() override {
    engine.reset();
    reset_process_state();
    rw::reset_data_folder_for_tests();
  }

  /// Adds a scene whose objects `fill` creates; returns its build index.
  int add_scene(const std::string& name, std::function<void(rw::Engine&)> fill) {
    engine->add_scene({name, [fill](rw::Engine& e) {
                         fill(e);
                         return true;
                       },
                       {}});
    return engine->scene_count() - 1;
  }
  /// Loads a scene and runs one frame so that deferred destruction is done.
  void enter(int index) {
    ASSERT_TRUE(engine->load_scene_now(index));
    engine->step(0.02f);
  }

  static void add_sender(rw::Engine& e) { e.create_object("Sender")->add_component<SendMsgAndroidUtil>(); }
  static void add_receiver(rw::Engine& e) { e.create_object("Receiver")->add_component<ReciveAndroidMsgUtil>(); }

  TempFolder data_dir;
  rw::LogCapture log;
  std::shared_ptr<HostRecord> host = std::make_shared<HostRecord>();
  std::unique_ptr<rw::InProcessHostBridge> bridge;
  std::unique_ptr<rw::Engine> engine;
};
