#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/registry.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace rw;

namespace {

// Set only while a LifecycleTest runs. note() uses it unchecked, so a Recorder has no place in a
// plain TEST.
std::vector<std::string>* g_calls = nullptr;

struct Recorder : Component {
  std::string label;
  GameObject* activate_in_start = nullptr;
  void note(const std::string& what) { g_calls->push_back(label + "." + what); }
  void awake() override { note("awake"); }
  void on_enable() override { note("enable"); }
  void start() override {
    note("start");
    if (activate_in_start) activate_in_start->set_active(true);
  }
  void fixed_update() override { note("fixed"); }
  void update() override { note("update"); }
  void late_update() override { note("late"); }
  void on_disable() override { note("disable"); }
  void on_destroy() override { note("destroy"); }
  void on_trigger_enter(GameObject& other) override { note("trigger " + other.name()); }
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  std::vector<std::string> calls;
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// On an active object awake can run inside add_component, before the label is set, and is then
// recorded with an empty label. Tests therefore add while the object is inactive or a scene is
// being built, or throw those lines away with take().
Recorder* add(GameObject* o, const std::string& label) {
  auto* r = o->add_component<Recorder>();
  r->label = label;
  return r;
}

}  // namespace

TEST_F(LifecycleTest, SceneObjectsAreAllCreatedBeforeAnyStartAndStartsRunBeforeTheFirstFrame) {
  Engine e;
  Recorder* late_one = nullptr;
  e.add_scene({"S", [&](Engine& en) {
                 GameObject* a = en.create_object("A");
                 add(a, "a");
                 GameObject* b = en.create_object("B");
                 add(b, "b");
                 GameObject* hidden = en.create_object("Hidden");
                 // Switched off before the component is added, so h gets no awake on load and
                 // appears in neither list.
                 hidden->set_active(false);
                 late_one = add(hidden, "h");
                 return true;
               }, nullptr});
  // A scene's objects are not active while it is built, so labels set in the
  // builder are in place when awake runs.
  e.load_scene_now(0);
  EXPECT_EQ(take(), (std::vector<std::string>{"a.awake", "a.enable", "b.awake", "b.enable"}));
  e.step(0.02f);
  // 0.02 s holds one fixed step here. Each phase finishes for both components before the next
  // begins: both starts, then both fixed updates, and so on.
  EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "b.start", "a.fixed", "b.fixed", "a.update",
                                              "b.update", "a.late", "b.late"}));
  ASSERT_NE(late_one, nullptr);
}

namespace {
// Stands in for the physics back-end: one step, then that step's trigger events.
struct RecordingPhysics : PhysicsStepper {
  Component* sensor = nullptr;
  GameObject* visitor = nullptr;
  void physics_step(Engine&, float) override {
    g_calls->push_back("physics step");
    if (sensor) sensor->on_trigger_enter(*visitor);
  }
};

struct RecordingSystem : FrameSystem {
  void frame_update(Engine&, float) override { g_calls->push_back("frame systems"); }
};

struct Pinged : Recorder {
  void Ping(const std::string& text) { note("message " + text); }
  static void reflect(ClassBuilder<Pinged>& c) { c.host_op("Ping", &Pinged::Ping); }
};

Routine one_frame_later(Recorder* r) {
  // The routine suspends here and uses r when it resumes, so the component must still exist by
  // then.
  co_await next_frame();
  r->note("sequence");
}
}  // namespace

TEST_F(LifecycleTest, AFrameRunsEveryPhaseInTheDocumentedOrder) {
  register_class<Pinged>("LifecyclePinged");
  Engine e;
  RecordingPhysics physics;
  RecordingSystem system;
  e.set_physics(&physics);
  e.add_system(&system);
  Recorder* fresh = nullptr;
  e.add_scene({"Old", [&](Engine& en) {
                 auto* a = en.create_object("A")->add_component<Pinged>();
                 a->label = "a";
                 add(en.create_object("Doomed"), "d");
                 return true;
               }, nullptr});
  e.add_scene({"New", [&](Engine& en) {
                 fresh = add(en.create_object("N"), "n");
                 return true;
               }, nullptr});
  e.load_scene_now("Old");
  auto* a = e.find("A")->get_component<Pinged>();
  physics.sensor = a;
  physics.visitor = e.find("Doomed");
  // From here to the load request, work is queued for the phases that would otherwise have nothing
  // to show: a sequence, a timer, a message, a destruction and a scene load. They are queued in an
  // order unlike the one they run in, so the recorded order comes from the engine's phases and not
  // from these calls.
  a->start_routine(one_frame_later(a));
  a->invoke_repeating([a] { a->note("timer"); }, 0.02, 1.0);
  e.post_message("A", "Ping", "hello");
  // Deferred, so Doomed still starts, updates and serves as the trigger's visitor in this frame
  // before it goes.
  e.destroy(e.find("Doomed"));
  e.load_scene("New");
  take();

  e.step(Engine::kFixedStep_s);  // exactly one fixed step
  EXPECT_EQ(take(), (std::vector<std::string>{
                        "a.message hello",                              // 1. messages
                        "a.start", "d.start",                           // 2. starts
                        "a.fixed", "d.fixed", "physics step", "a.trigger Doomed",  // 3. fixed steps
                        "a.update", "d.update", "frame systems",        // 4. updates, frame systems
                        "a.sequence", "a.timer",                        // 5. sequences, timers
                        "a.late", "d.late",                             // 6. late updates
                        "d.disable", "d.destroy",                       // 7. deferred destruction,
                        "a.disable", "a.destroy", "n.awake", "n.enable"  //    then the scene load
                    }));
  EXPECT_EQ(e.active_scene_name(), "New");
  // physics.sensor still points at a component that went with the old scene; with no physics step
  // in this frame, nothing uses it.
  e.step(0.001f);  // too short for a physics step
  EXPECT_EQ(take(), (std::vector<std::string>{"n.start", "n.update", "frame systems", "n.late"}));
  ASSERT_NE(fresh, nullptr);
}

TEST_F(LifecycleTest, AnObjectThatStartsInactiveIsCreatedAtItsFirstActivation) {
  Engine e;
  GameObject* o = e.create_object("O");
  o->set_active(false);
  add(o, "o");
  EXPECT_TRUE(take().empty());
  o->set_active(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"o.awake", "o.enable"}));
  o->set_active(false);
  o->set_active(true);
  // The second activation brings enable but no second awake: a component is woken once.
  EXPECT_EQ(take(), (std::vector<std::string>{"o.disable", "o.enable"}));
}

TEST_F(LifecycleTest, AComponentActivatedDuringTheStartPhaseStartsAfterThoseQueuedBeforeIt) {
  Engine e;
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B");
  GameObject* c = e.create_object("C");
  c->set_active(false);
  auto* ra = add(a, "a");
  add(b, "b");
  add(c, "c");
  // c wakes and is enabled inside a's start, ahead of b.start, but its own start joins the end of
  // the queue. It still starts before this frame's updates and takes part in them.
  ra->activate_in_start = c;
  take();
  e.step(0.001f);  // too short for a physics step
  EXPECT_EQ(take(), (std::vector<std::string>{"a.start", "c.awake", "c.enable", "b.start", "c.start",
                                              "a.update", "b.update", "c.update", "a.late", "b.late",
                                              "c.late"}));
}

TEST_F(LifecycleTest, DeactivatingAParentDeactivatesItsChildren) {
  Engine e;
  GameObject* parent = e.create_object("P");
  GameObject* child = e.create_object("C", parent);
  add(child, "c");
  take();
  parent->set_active(false);
  // The child's own flag stays on; only the combined state follows the parent. That is why
  // switching the parent back on is enough to bring the child back.
  EXPECT_TRUE(child->active_self());
  EXPECT_FALSE(child->active_in_hierarchy());
  EXPECT_EQ(take(), (std::vector<std::string>{"c.disable"}));
  EXPECT_EQ(e.find("C"), nullptr);
  parent->set_active(true);
  EXPECT_EQ(e.find("C"), child);
}

TEST_F(LifecycleTest, DestructionWaitsForTheEndOfTheFrameAndEmptiesReferences) {
  Engine e;
  GameObject* o = e.create_object("O");
  auto* r = add(o, "o");
  Ref<GameObject> ref(o);
  Ref<Recorder> cref(r);
  e.step(0.001f);
  take();
  e.destroy(o);
  EXPECT_TRUE(ref);  // still there until the frame ends
  e.step(0.001f);
  // The object still gets its updates in the frame it is destroyed in. Disable and destroy come
  // after late_update, and by the end of the frame both references are empty.
  EXPECT_EQ(take(), (std::vector<std::string>{"o.update", "o.late", "o.disable", "o.destroy"}));
  EXPECT_FALSE(ref);
  EXPECT_FALSE(cref);
}

TEST_F(LifecycleTest, DestroyingOneComponentLeavesTheObject) {
  Engine e;
  GameObject* o = e.create_object("O");
  auto* r = add(o, "o");
  e.step(0.001f);
  take();
  e.destroy(r);
  e.step(0.001f);
  EXPECT_EQ(take(), (std::vector<std::string>{"o.update", "o.late", "o.disable", "o.destroy"}));
  EXPECT_EQ(o->get_component<Recorder>(), nullptr);
  EXPECT_EQ(e.find("O"), o);
}

TEST_F(LifecycleTest, ADisabledComponentGetsNoFrameCallbacksAndStartsWhenEnabled) {
  Engine e;
  GameObject* o = e.create_object("O");
  o->set_active(false);
  auto* r = add(o, "o");
  // Switched off before its object is first activated: awake still runs then, but enable and start
  // wait until the component is switched on.
  r->set_enabled(false);
  o->set_active(true);
  EXPECT_EQ(take(), (std::vector<std::string>{"o.awake"}));
  e.step(0.001f);
  EXPECT_TRUE(take().empty());
  r->set_enabled(true);
  e.step(0.001f);
  EXPECT_EQ(take(), (std::vector<std::string>{"o.enable", "o.start", "o.update", "o.late"}));
}

namespace {
struct Messenger : Component {
  int arrows = 0;
  std::string last;
  void EnableArrow() { ++arrows; }
  void Reward(const std::string& t) { last = t; }
  static void reflect(ClassBuilder<Messenger>& c) {
    // EnableArrow answers send_message but not a posted message, while Reward can be posted; the
    // tests below rely on the difference.
    c.op("EnableArrow", &Messenger::EnableArrow).host_op("Reward", &Messenger::Reward);
  }
};
}  // namespace

TEST(Messages, ANamedMessageIsDeliveredAtOnceToComponentsThatDeclareIt) {
  register_class<Messenger>("TestMessenger");
  Engine e;
  GameObject* o = e.create_object("Truck");
  auto* m = o->add_component<Messenger>();
  EXPECT_TRUE(o->send_message("EnableArrow"));
  EXPECT_EQ(m->arrows, 1);
  EXPECT_FALSE(o->send_message("NoSuchOperation"));
}

TEST(Messages, MessagesFromAnotherThreadArriveAtTheStartOfTheNextFrame) {
  register_class<Messenger>("TestMessenger");
  Engine e;
  GameObject* o = e.create_object("Receiver");
  auto* m = o->add_component<Messenger>();
  std::thread t([&] { e.post_message("Receiver", "Reward", "RewardCoins"); });
  t.join();
  // The thread has finished, yet nothing has been delivered: a posted message waits for the next
  // frame.
  EXPECT_EQ(m->last, "");
  e.step(0.01f);
  EXPECT_EQ(m->last, "RewardCoins");
}

namespace {
struct MessageRecorder : Component {
  std::vector<std::string> texts;
  void Reward(const std::string& t) { texts.push_back(t); }
  static void reflect(ClassBuilder<MessageRecorder>& c) { c.host_op("Reward", &MessageRecorder::Reward); }
};
}  // namespace

// Sum of the counts in "N messages from other threads dropped: ..." warnings.
std::size_t dropped_in(const std::vector<std::string>& warnings) {
  std::size_t sum = 0;
  // stoul reads the number a warning begins with and stops after its digits, so "37 messages from
  // ..." adds 37.
  for (const auto& w : warnings)
    if (w.find(" messages from other threads dropped: the queue holds 1024 at most") != std::string::npos)
      sum += std::stoul(w);
  return sum;
}

TEST(Messages, AFloodFromManyThreadsIsCappedReportedAtMostOncePerSecondAndDeliveredAFewPerFrame) {
  register_class<MessageRecorder>("TestMessageRecorder");
  Engine e;
  auto* r = e.create_object("Receiver")->add_component<MessageRecorder>();
  LogCapture log;
  // 8 threads with 1000 messages each make 8000 attempts, far more than the 1024 places in the
  // queue.
  constexpr int kThreads = 8, kEach = 1000;
  std::atomic<int> accepted{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        if (e.post_message("Receiver", "Reward", std::to_string(t) + ":" + std::to_string(i))) ++accepted;
    });
  for (auto& t : threads) t.join();
  const double flood_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // No frame runs during the flood, so nothing leaves the queue and the number accepted is exactly
  // its size.
  EXPECT_EQ(accepted.load(), static_cast<int>(Engine::kMaxPostedMessages));
  const auto warnings = log.texts(LogLevel::Warning);
  ASSERT_GE(warnings.size(), 1u);
  // Reported during the flood, before any frame; other threads may have dropped
  // a few more by the time the first warning is written.
  EXPECT_GE(dropped_in({warnings[0]}), 1u) << "the first drop is reported at once: " << warnings[0];
  // A flood of 0.3 s allows 1.3, that is one warning; each further full second allows one more.
  EXPECT_LE(static_cast<double>(warnings.size()), 1.0 + flood_s) << "one warning per second at most";

  e.step(0.01f);
  EXPECT_EQ(r->texts.size(), Engine::kMessagesPerFrame);
  while (r->texts.size() < Engine::kMaxPostedMessages) {
    const std::size_t before = r->texts.size();
    e.step(0.01f);
    // Ends the test if a frame delivers nothing; the loop would otherwise never finish.
    ASSERT_GT(r->texts.size(), before);
    ASSERT_LE(r->texts.size() - before, Engine::kMessagesPerFrame);
  }
  // Messages read "thread:number", such as "3:17", and stoi stops at the colon. Numbers start at
  // 0, so -1 lets the first one pass. Gaps left by drops are allowed, going back is not.
  std::vector<int> last(kThreads, -1);
  for (const std::string& text : r->texts) {
    const int t = std::stoi(text), i = std::stoi(text.substr(text.find(':') + 1));
    EXPECT_GT(i, last[t]) << "each thread's messages keep their order";
    last[t] = i;
  }

  // The drops counted after the last warning come out once a second has passed.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  e.step(0.01f);
  // 8000 tried less 1024 kept leaves 6976, summed over all the warnings, so no drop is lost or
  // counted twice.
  EXPECT_EQ(dropped_in(log.texts(LogLevel::Warning)), static_cast<std::size_t>(kThreads * kEach) - 1024);
  EXPECT_TRUE(e.post_message("Receiver", "Reward", "after")) << "a drained queue takes messages again";
}

TEST(Messages, HostMessagesReachOnlyHostCallableOperationsOfAnExistingObject) {
  register_class<Messenger>("TestMessenger");
  Engine e;
  GameObject* o = e.create_object("Receiver");
  auto* m = o->add_component<Messenger>();
  LogCapture log;
  e.post_message("Receiver", "EnableArrow", "");
  e.post_message("Nobody", "Reward", "x");
  e.step(0.01f);
  EXPECT_EQ(m->arrows, 0);
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 2u);
}
