// Physics layer: bodies, trigger contacts and their lifecycle, kinematic
// switching, layered ray casts, scene data.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/physics/physics.h"
#include "engine/scene_data.h"
#include "physics_test_support.h"

namespace rw {
namespace {

using test::PhysicsFixture;
using test::Recorder;

// Checks the physics layer from outside: each test builds objects in an engine, advances it by
// fixed steps, and reads back positions, velocities, trigger logs or ray hits. Tests on
// PhysicsFixture share its engine and world; those on TriggerFixture start with a kinematic truck
// short of a gate and compare what the recorders on gate, hull and root heard. The ray tests often
// cast before any step has followed a change, so the cast itself has to see the new state. The
// last two tests make their own engine and load the objects from JSON.
TEST_F(PhysicsFixture, DynamicBodyFallsAndComesToRestOnAStaticBox) {
  // The box is 1 high and centred at y = -0.5, so its top lies at y = 0 and a unit crate comes to
  // rest with its centre at 0.5.
  add_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* crate = add_box("Crate", {0, 5, 0}, {1, 1, 1});
  auto* rb = crate->add_component<Rigidbody>();
  rb->mass = 50;
  run(10);
  EXPECT_LT(crate->transform().position().y, 5.0f) << "a body with mass falls";
  EXPECT_LT(rb->velocity().y, -1.0f);
  run(200);
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(length(rb->velocity()), 0.0f, 0.05f);
}

// Both colliders get their size only after add_component has returned. The ground's top is at -2 +
// 4 / 2 = 0, so the ball rests at its own radius, 1.5. Had either collider kept its default size,
// the resting height would differ.
TEST_F(PhysicsFixture, FieldsSetRightAfterAddingAColliderAreUsed) {
  GameObject* ground = engine.create_object("Ground");
  ground->transform().set_position({0, -2, 0});
  ground->add_component<BoxCollider>()->size = {20, 4, 20};  // set after on_enable
  GameObject* ball = engine.create_object("Ball");
  ball->transform().set_position({0, 3, 0});
  ball->add_component<SphereCollider>()->radius = 1.5f;
  ball->add_component<Rigidbody>();
  run(250);
  EXPECT_NEAR(ball->transform().position().y, 1.5f, 0.05f);
}

// A kinematic vehicle root with its solid hull on a child, moved into a gate.
struct TriggerFixture : PhysicsFixture {
  // Carries the kinematic body but no collider, so whatever its recorder hears reaches it through
  // the hull or another child collider.
  GameObject* root = nullptr;
  // Child of root, so moving root carries it along. Its box is 4 long and reaches 2 to either side
  // of root's z.
  GameObject* hull = nullptr;
  // Static trigger 1 thick at the origin, so its faces lie at z = -0.5 and 0.5.
  GameObject* gate = nullptr;
  Recorder *root_log = nullptr, *hull_log = nullptr, *gate_log = nullptr;

  // Leaves the truck at z = -10, where the hull spans -12 to -8, clear of the gate. The two steps
  // at the end let the world take in every collider while they are apart, so the tests begin with
  // empty logs.
  void SetUp() override {
    root = engine.create_object("Truck1");
    root->transform().set_position({0, 0, -10});
    root->add_component<Rigidbody>()->set_kinematic(true);
    root_log = root->add_component<Recorder>();
    hull = engine.create_object("Hull", root);
    hull->add_component<BoxCollider>()->size = {2, 2, 4};
    hull_log = hull->add_component<Recorder>();
    gate = add_box("Gate", {0, 0, 0}, {4, 4, 1}, true);
    gate_log = gate->add_component<Recorder>();
    run(2);
  }
  // Places root at z without sweeping through the points between, then runs the steps in which
  // contacts begin or end and are delivered. The x and y are reset to 0 each time.
  void move_to(float z, int steps = 3) {
    root->transform().set_position({0, 0, z});
    run(steps);
  }
};

TEST_F(TriggerFixture, EnteringATriggerIsOneEventToBothObjectsAndTheBodyAfterTheStep) {
  // At z = 0 the hull spans -2 to 2 and encloses the gate's thickness.
  move_to(0, 5);
  // The gate is told of the object that holds the collider, Hull, and not of the body's object
  // Truck1.
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull"}));
  EXPECT_EQ(hull_log->events, (std::vector<std::string>{"enter Gate"}));
  EXPECT_EQ(root_log->events, (std::vector<std::string>{"enter Gate"}));
  // Delivered after the step: that step's fixed updates ran and the world had stepped.
  ASSERT_EQ(gate_log->event_steps.size(), 1u);
  // The recorder was added before the first step, so its fixed-update count and the world's step
  // count start together. They are equal at the event only if that step's fixed update and the
  // world's step have both been counted.
  EXPECT_EQ(gate_log->event_steps[0], gate_log->event_fixed[0]);
  EXPECT_EQ(world->contact_count(), 1u);

  // The hull now spans 8 to 12, beyond the gate, so the contact ends.
  move_to(10, 5);
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull", "exit Hull"}));
  EXPECT_EQ(hull_log->events, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  EXPECT_EQ(root_log->events, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  EXPECT_EQ(world->contact_count(), 0u);
}

// Leaving the gate has to forget the old contact. If the pair were remembered as already touching,
// the second visit would bring no enter event.
TEST_F(TriggerFixture, EnteringTheSameTriggerTwiceIsTwoContacts) {
  move_to(0);
  move_to(-10);
  move_to(0);
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull", "exit Hull", "enter Hull"}));
}

// The ways in which the hull's collider can stop taking part while it still overlaps the gate.
enum class Removal { DisableCollider, DeactivateObject, DestroyCollider, DestroyObject };
// One way of ending the contact and whether the hull object outlives it.
struct RemovalCase {
  const char* name;
  Removal how;
  // Compared with a Ref to the hull after the steps have run; false only where the object itself
  // is destroyed.
  bool hull_survives;
};

class ContactEndsOnce : public TriggerFixture, public ::testing::WithParamInterface<RemovalCase> {};

// However the collider goes, the gate, the hull and the body must each hear exactly one exit. The
// removal happens between frames, so the next step runs before a pending destruction is carried
// out.
TEST_P(ContactEndsOnce, WhenTheCollidersGoWhileTouching) {
  move_to(0);
  ASSERT_EQ(gate_log->events.size(), 1u);
  switch (GetParam().how) {
    case Removal::DisableCollider: hull->get_component<BoxCollider>()->set_enabled(false); break;
    case Removal::DeactivateObject: hull->set_active(false); break;
    case Removal::DestroyCollider: engine.destroy(hull->get_component<BoxCollider>()); break;
    case Removal::DestroyObject: engine.destroy(hull); break;
  }
  // Taken after the switch, which works for DestroyObject too because destroy only marks the hull
  // and it lives on until a later frame ends. The Ref then tests false, where a raw pointer would
  // dangle.
  Ref<GameObject> hull_ref = hull;
  std::vector<std::string> hull_heard;
  // The hull's recorder may be destroyed along with it, so its log is copied out while the exit is
  // being delivered. The recorder notes the event before calling the handler, so the copy already
  // includes the exit.
  hull_log->on_exit = [&](GameObject&) { hull_heard = hull_log->events; };
  run(5);
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull", "exit Hull"}));
  EXPECT_EQ(root_log->events, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  EXPECT_EQ(hull_heard, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  EXPECT_EQ(bool(hull_ref), GetParam().hull_survives);
  // Root survives in every case, so this drives it away and back through the gate, where a
  // collider still in the world would add a third event.
  move_to(20);
  move_to(0);
  EXPECT_EQ(gate_log->events.size(), 2u) << "a removed collider touches nothing more";
  EXPECT_EQ(world->contact_count(), 0u);
}

// The last argument turns each case's name into the test's suffix. GoogleTest requires these to be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Removals, ContactEndsOnce,
    ::testing::Values(RemovalCase{"DisableCollider", Removal::DisableCollider, true},
                      // An inactive object's components still hear the exit of a contact they had.
                      RemovalCase{"DeactivateObject", Removal::DeactivateObject, true},
                      RemovalCase{"DestroyCollider", Removal::DestroyCollider, true},
                      // Pending destruction ends the contact at the next step, while the object lives.
                      RemovalCase{"DestroyObject", Removal::DestroyObject, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Here destroy is called during delivery, after the step, so the hull is gone before another step
// could end the contact. No exit is sent to anyone, unlike the DestroyObject case above, where a
// step still comes first.
TEST_F(TriggerFixture, AnObjectDestroyedAfterTheStepHearsNothingAndNoOneHearsAboutIt) {
  gate_log->on_enter = [this](GameObject&) { engine.destroy(hull); };
  move_to(0, 1);  // destroyed at the end of this frame, after the contact began
  run(5);
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull"}));
  EXPECT_EQ(root_log->events, (std::vector<std::string>{"enter Gate"}));
  EXPECT_EQ(world->contact_count(), 0u);
}

// The gate is switched off while its enter event is still being handed out. The hull and the root
// must get their enter all the same, and the exit waits for the following step instead of being
// delivered from inside the handler.
TEST_F(TriggerFixture, AHandlerThatDisablesItsTriggerDoesNotCutTheDeliveryShort) {
  gate_log->on_enter = [this](GameObject&) { gate->get_component<BoxCollider>()->set_enabled(false); };
  move_to(0);
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull", "exit Hull"}));
  EXPECT_EQ(hull_log->events, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  EXPECT_EQ(root_log->events, (std::vector<std::string>{"enter Gate", "exit Gate"}));
  ASSERT_EQ(gate_log->event_steps.size(), 2u);
  EXPECT_EQ(gate_log->event_steps[1], gate_log->event_steps[0] + 1) << "the exit comes after the next step";
}

TEST_F(TriggerFixture, TriggerOnAChildOfABodyReportsToTheBodyButNeverTouchesItsOwnBody) {
  GameObject* sensor = engine.create_object("Sensor", root);
  // With radius 2.5 the sensor reaches from 0.5 to 5.5 ahead of root, and the hull reaches 2
  // ahead, so the two overlap the whole time.
  sensor->transform().set_local_position({0, 0, 3});
  auto* sphere = sensor->add_component<SphereCollider>();
  sphere->is_trigger = true;
  sphere->radius = 2.5f;  // overlaps the hull of its own body
  auto* sensor_log = sensor->add_component<Recorder>();
  GameObject* post = add_box("Post", {0, 0, 8}, {1, 1, 1});  // static, solid
  auto* post_log = post->add_component<Recorder>();
  // Takes the fixture's gate out, so that any event in the logs comes from the sensor.
  gate->set_active(false);
  run(3);
  EXPECT_TRUE(sensor_log->events.empty()) << "colliders of one body never touch";
  // The sensor has no body of its own; the one attached to it is found on its parent.
  EXPECT_EQ(sphere->attached_rigidbody(), root->get_component<Rigidbody>());

  // The sensor spans z = 4.5 to 9.5 and takes in the post's 7.5 to 8.5, while the hull ends at 6
  // and touches nothing. So the root hears of the post through the sensor alone.
  move_to(4);  // sensor at z = 7, the post at 8
  EXPECT_EQ(sensor_log->events, (std::vector<std::string>{"enter Post"}));
  EXPECT_EQ(post_log->events, (std::vector<std::string>{"enter Sensor"}));
  EXPECT_EQ(root_log->events, (std::vector<std::string>{"enter Post"}));
  EXPECT_TRUE(hull_log->events.empty());
}

TEST_F(TriggerFixture, ScalingATriggerAtRunTimeGrowsItsVolume) {
  move_to(-4);  // hull front at z = -2, the gate's face at -0.5
  ASSERT_TRUE(gate_log->events.empty());
  // Along z the half thickness becomes 0.5 * 9.79 = 4.9, which brings the face from -0.5 to about
  // -4.9, past the hull's front at -2. The height shrinks to about 0.1 but stays within the
  // hull's.
  gate->transform().set_local_scale({9.661434f, 0.02576707f, 9.79304f});
  run(2);
  EXPECT_EQ(gate_log->events, (std::vector<std::string>{"enter Hull"}));
}

// After some falling the crate loses its body, and its box must stay in the world as an obstacle
// at the height reached, with nothing moving it any more.
TEST_F(PhysicsFixture, DisablingABodyLeavesItsCollidersStaticWhereTheyAre) {
  GameObject* crate = add_box("Crate", {0, 5, 0}, {2, 1, 2});
  auto* rb = crate->add_component<Rigidbody>();
  run(20);
  rb->set_enabled(false);
  Vec3 held = crate->transform().position();
  GameObject* ball = engine.create_object("Ball");
  ball->transform().set_position({0, held.y + 3, 0});
  ball->add_component<SphereCollider>();
  ball->add_component<Rigidbody>();
  run(200);
  EXPECT_EQ(crate->transform().position(), held);
  // Half the crate's height, 0.5, plus the ball's default radius, 0.5.
  EXPECT_NEAR(ball->transform().position().y, held.y + 1.0f, 0.05f) << "rests on the crate's top";
}

// All three boxes overlap and none has a body. The wall lies within both triggers, so the empty
// logs also show that a trigger and a solid do not report each other when neither belongs to a
// body.
TEST_F(PhysicsFixture, TriggersDoNotTouchTriggersNorStaticsTouchStatics) {
  GameObject* a = add_box("A", {0, 0, 0}, {2, 2, 2}, true);
  GameObject* b = add_box("B", {0.5f, 0, 0}, {2, 2, 2}, true);
  GameObject* wall = add_box("Wall", {0, 0.5f, 0}, {2, 2, 2});
  auto* la = a->add_component<Recorder>();
  auto* lb = b->add_component<Recorder>();
  auto* lw = wall->add_component<Recorder>();
  run(5);
  EXPECT_TRUE(la->events.empty());
  EXPECT_TRUE(lb->events.empty());
  EXPECT_TRUE(lw->events.empty());
}

TEST_F(PhysicsFixture, AFallingBodyPassesThroughATriggerWithEnterThenExit) {
  add_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  GameObject* zone = add_box("Zone", {0, 4, 0}, {4, 1, 4}, true);
  auto* log = zone->add_component<Recorder>();
  GameObject* crate = add_box("Crate", {0, 8, 0}, {1, 1, 1});
  crate->add_component<Rigidbody>();
  // The zone spans y = 3.5 to 4.5 and the resting crate 0 to 1, so the crate has left the zone
  // well before it lands.
  run(150);
  EXPECT_EQ(log->events, (std::vector<std::string>{"enter Crate", "exit Crate"}));
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "triggers never push";
}

TEST_F(PhysicsFixture, MakingAMovingBodyKinematicFreezesItAndReleasingItLetsItFallAgain) {
  GameObject* crate = add_box("Crate", {0, 50, 0}, {1, 1, 1});
  auto* rb = crate->add_component<Rigidbody>();
  rb->set_velocity({5, 0, 0});
  // Ten steps are 0.2 s, which at 5 m/s carries the crate about 1 m along x. This makes sure it
  // really was moving before it is frozen.
  run(10);
  ASSERT_GT(crate->transform().position().x, 0.5f);
  rb->set_kinematic(true);
  Vec3 frozen = crate->transform().position();
  run(50);
  EXPECT_EQ(crate->transform().position(), frozen);
  // Going kinematic clears the velocity instead of storing it. That is why, once released, the
  // crate falls straight down and its x stays where it was frozen.
  EXPECT_EQ(rb->velocity(), Vec3{});
  EXPECT_TRUE(rb->is_kinematic());
  rb->set_kinematic(false);
  run(10);
  EXPECT_LT(crate->transform().position().y, frozen.y - 0.1f);
  EXPECT_NEAR(crate->transform().position().x, frozen.x, 1e-3f) << "released from rest";
}

TEST_F(PhysicsFixture, ADynamicBodyMovedByHandIsTeleportedKeepingItsVelocity) {
  GameObject* crate = add_box("Crate", {0, 50, 0}, {1, 1, 1});
  auto* rb = crate->add_component<Rigidbody>();
  // Without gravity the only motion is the 2 m/s along z, so the position after the teleport can
  // be worked out exactly.
  rb->use_gravity = false;
  rb->set_velocity({0, 0, 2});
  run(5);
  crate->transform().set_position({100, 10, 0});
  run(1);
  EXPECT_NEAR(crate->transform().position().x, 100, 1e-3f);
  // The teleport put z back to 0, and the one step after it adds 2 m/s * 0.02 s = 0.04.
  EXPECT_NEAR(crate->transform().position().z, 0.04f, 1e-3f);
  EXPECT_NEAR(rb->velocity().z, 2, 1e-3f);
}

struct RayCase {
  const char* name;
  // Bit n admits layer n, so 1u << 8 admits the wall's layer.
  uint32_t mask;
  bool hits_wall;
};

class RaycastLayers : public PhysicsFixture, public ::testing::WithParamInterface<RayCase> {};

// Along the ray lie a trigger on layer 8 with its face at 4.5, the wall on layer 8 at 9.5 and a
// box on layer 0 at 29.5. The distance returned tells which one stopped the ray.
TEST_P(RaycastLayers, ARayStopsAtAWallOnlyWhenItsLayerIsInTheMask) {
  GameObject* wall = add_box("Wall", {0, 0, 10}, {4, 4, 1});
  wall->set_layer(8);
  GameObject* far = add_box("Far", {0, 0, 30}, {4, 4, 1});  // layer 0
  GameObject* fog = add_box("Fog", {0, 0, 5}, {4, 4, 1}, true);
  fog->set_layer(8);  // triggers are never hit
  (void)far;
  RaycastHit hit;
  // The direction has length 2, yet distances are expected in world units: the wall is reported at
  // 9.5, not 4.75.
  bool any = raycast(engine, {0, 0, 0}, {0, 0, 2}, 100, GetParam().mask, hit);
  if (GetParam().hits_wall) {
    ASSERT_TRUE(any);
    EXPECT_EQ(hit.object, wall);
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  } else if (GetParam().mask & 1u) {
    // The mask admits layer 0 but not the wall's, so the ray goes through the wall and on to the
    // box behind it.
    ASSERT_TRUE(any);
    EXPECT_EQ(hit.object->name(), "Far");
    EXPECT_NEAR(hit.distance, 29.5f, 1e-3f);
  } else {
    EXPECT_FALSE(any);
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, RaycastLayers,
                         ::testing::Values(RayCase{"WallLayer", 1u << 8, true},
                                           RayCase{"AllLayers", 0xffffffffu, true},
                                           RayCase{"DefaultLayerOnly", 1u, false},
                                           RayCase{"OtherLayer", 1u << 9, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// No step runs in this test, so each cast has to find new colliders and moved ones by itself.
TEST_F(PhysicsFixture, RaysMissBeyondTheirLengthAndFindCollidersOnBodiesAndMovedStatics) {
  GameObject* wall = add_box("Wall", {0, 0, 10}, {4, 4, 1});
  RaycastHit hit;
  // The wall's near face is at 9.5, just beyond the ray's length of 9.
  EXPECT_FALSE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 9, ~0u, hit));
  wall->transform().set_position({0, 0, 5});  // statics follow their transform
  ASSERT_TRUE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 9, ~0u, hit));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);

  GameObject* cart = engine.create_object("Cart");
  cart->transform().set_position({0, 0, 2});
  cart->add_component<Rigidbody>()->set_kinematic(true);
  GameObject* side = engine.create_object("Side", cart);
  side->set_layer(3);
  side->add_component<BoxCollider>();
  // The side box has the default size of 1 and sits at its cart's z = 2, so its face is at 1.5.
  ASSERT_TRUE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 9, 1u << 3, hit));
  EXPECT_EQ(hit.object, side);
  EXPECT_NEAR(hit.distance, 1.5f, 1e-3f);
  ASSERT_TRUE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 9, 1u, hit)) << "the body's child on layer 3 is skipped";
  EXPECT_EQ(hit.object, wall);
}

// The wall hangs two levels below Site. The changes build on one another, each is followed by two
// casts before the next step, and moves that should not matter are mixed in with those that
// should.
TEST_F(PhysicsFixture, AStaticColliderFollowsWhicheverTransformOnItsWayUpMovesBetweenRayCasts) {
  GameObject* site = engine.create_object("Site");
  GameObject* row = engine.create_object("Row", site);
  GameObject* wall = add_box("Wall", {0, 0, 10}, {4, 4, 1}, false, row);
  GameObject* other = engine.create_object("Other");
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"the grandparent moved", [&] { site->transform().set_local_position({0, 0, 2}); }},
      {"the parent moved", [&] { row->transform().set_local_position({0, 0, -3}); }},
      {"the wall moved itself", [&] { wall->transform().set_local_position({0, 0, 6}); }},
      {"an object elsewhere moved", [&] { other->transform().set_local_position({5, 5, 5}); }},
      {"the parent moved and back", [&] {
         // Two writes leave the parent where it began, so the wall must end in the same place
         // although its transform was reported as changed.
         row->transform().set_local_position({0, 0, 9});
         row->transform().set_local_position({0, 0, -3});
       }},
      {"the grandparent rolled about the ray", [&] { site->transform().set_local_euler_angles({0, 0, 90}); }},
      {"the wall moved under its grandparent", [&] { wall->set_parent(site); }},
      {"its old parent moved", [&] { row->transform().set_local_position({0, 0, 30}); }},
      {"its new parent moved", [&] { site->transform().set_local_position({0, 0, -1}); }},
  };
  for (const Change& c : changes) {
    c.apply();
    RaycastHit hit;
    for (int cast = 0; cast < 2; ++cast) {  // the second finds nothing changed since the first
      ASSERT_TRUE(raycast(engine, {0, 0, -20}, {0, 0, 1}, 100, ~0u, hit)) << c.what;
      EXPECT_EQ(hit.object, wall) << c.what;
      // The expected distance comes from the wall's world position, plus 20 for the ray's start
      // and minus 0.5 for half the thickness. After the wall's own move, z is 2 - 3 + 6 = 5 and
      // the distance 24.5.
      EXPECT_NEAR(hit.distance, wall->transform().position().z + 20 - 0.5f, 1e-3f) << c.what;
    }
    // Lets the world step with the new pose, so that the next change starts from a settled state
    // and not from one that is still pending.
    run(1);
  }
}

TEST_F(PhysicsFixture, AStaticColliderMovedLongBeforeTheNextStepOrRayCastIsStillFollowed) {
  GameObject* wall = add_box("Wall", {0, 0, 10}, {4, 4, 1});
  RaycastHit hit;
  ASSERT_TRUE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 100, ~0u, hit));
  wall->transform().set_position({0, 0, 30});
  // Frames too short for a physics step: the engine forgets changes this old.
  for (int i = 0; i < 5; ++i) engine.step(Engine::kFixedStep_s / 100);
  // Five frames of a hundredth of a step add up to a twentieth of one. If a step had run, it could
  // have picked up the move and the cast below would prove nothing.
  ASSERT_EQ(world->step_count(), 0);
  ASSERT_TRUE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 100, ~0u, hit));
  EXPECT_NEAR(hit.distance, 29.5f, 1e-3f);
}

TEST_F(PhysicsFixture, EveryStaticColliderUnderAMovedObjectFollowsItAndARemovedOneIsGone) {
  GameObject* row = engine.create_object("Row");
  std::vector<GameObject*> walls;
  for (int i = 0; i < 4; ++i) {
    GameObject* post = engine.create_object("Post" + std::to_string(i), row);
    post->transform().set_local_position({float(i) * 10, 0, 0});
    // Each wall is a grandchild of the row. The walls stand 10 apart and reach 2 to each side, so
    // a ray aimed at one cannot meet its neighbour.
    walls.push_back(add_box("Wall" + std::to_string(i), {float(i) * 10, 0, 10}, {4, 4, 1}, false, post));
  }
  run(1);
  // The vector keeps this pointer, but the loop below skips index 2 before using it.
  engine.destroy(walls[2]);
  run(1);
  // One move of the row shifts every remaining wall from z = 10 to 15, so the near faces are at
  // 14.5. The casts follow without a step.
  row->transform().set_local_position({0, 0, 5});
  for (int i = 0; i < 4; ++i) {
    RaycastHit hit;
    const bool found = raycast(engine, {float(i) * 10, 0, 0}, {0, 0, 1}, 100, ~0u, hit);
    ASSERT_EQ(found, i != 2) << "wall " << i;
    if (!found) continue;
    EXPECT_EQ(hit.object, walls[size_t(i)]);
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f) << "wall " << i;
  }
}

// The counterpart for a kinematic body of the static collider test above: a move of the body or of
// an ancestor must show in the next cast, not only after the next step.
TEST_F(PhysicsFixture, AKinematicBodyFollowsWhicheverTransformOnItsWayUpMoves) {
  GameObject* rig = engine.create_object("Rig");
  GameObject* arm = engine.create_object("Arm", rig);
  GameObject* cart = engine.create_object("Cart", arm);
  cart->transform().set_local_position({0, 0, 10});
  cart->add_component<Rigidbody>()->set_kinematic(true);
  cart->add_component<BoxCollider>()->size = {4, 4, 1};
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"nothing", [] {}},
      {"the grandparent moved", [&] { rig->transform().set_local_position({0, 0, 2}); }},
      {"the parent moved", [&] { arm->transform().set_local_position({0, 0, -3}); }},
      {"the body moved itself", [&] { cart->transform().set_local_position({0, 0, 6}); }},
      {"the parent moved and back", [&] {
         arm->transform().set_local_position({0, 0, 9});
         arm->transform().set_local_position({0, 0, -3});
       }},
      {"the body moved under its grandparent", [&] { cart->set_parent(rig); }},
      {"its new parent moved", [&] { rig->transform().set_local_position({0, 0, -1}); }},
  };
  for (const Change& c : changes) {
    c.apply();
    for (int cast = 0; cast < 2; ++cast) {
      RaycastHit hit;
      ASSERT_TRUE(raycast(engine, {0, 0, -20}, {0, 0, 1}, 100, ~0u, hit)) << c.what;
      EXPECT_EQ(hit.object, cart) << c.what;
      // Once the body has moved itself, z is 2 - 3 + 6 = 5, so the ray from -20 meets the near
      // face after 24.5.
      EXPECT_NEAR(hit.distance, cart->transform().position().z + 20 - 0.5f, 1e-3f) << c.what;
    }
    run(1);
  }
}

// Every case starts from a fresh 4 x 4 x 1 wall, changes one field and casts without a step
// between, so a field that goes unnoticed leaves the distance at 9.5.
TEST_F(PhysicsFixture, EachBoxFieldChangedAtRunTimeReshapesTheColliderBeforeTheNextRay) {
  struct Case {
    const char* what;
    std::function<void(BoxCollider&)> change;
    float distance;  // negative: the ray misses
  };
  const Case cases[] = {
      {"nothing", [](BoxCollider&) {}, 9.5f},
      {"deeper", [](BoxCollider& b) { b.size.z = 3; }, 8.5f},
      {"narrower", [](BoxCollider& b) { b.size.x = 2; }, -1},
      {"lower", [](BoxCollider& b) { b.size.y = 1; }, -1},
      {"centre further", [](BoxCollider& b) { b.center.z = 2; }, 11.5f},
      {"centre aside", [](BoxCollider& b) { b.center.x = -1; }, -1},
      {"centre below", [](BoxCollider& b) { b.center.y = -2; }, -1},
      {"a trigger now", [](BoxCollider& b) { b.is_trigger = true; }, -1},
  };
  for (const Case& c : cases) {
    GameObject* wall = add_box("Wall", {0, 0, 10}, {4, 4, 1});
    // Gets the wall into the world with its first size, so that the change has to reshape an
    // existing collider.
    run(1);
    c.change(*wall->get_component<BoxCollider>());
    RaycastHit hit;
    // The ray runs off centre at x = 1.5, y = 1, inside the 2 of half width and height but near
    // enough the edge that each sideways change misses. Width 2 reaches only x = 1, and height 1
    // only y = 0.5.
    const bool found = raycast(engine, {1.5f, 1, 0}, {0, 0, 1}, 100, ~0u, hit);
    EXPECT_EQ(found, c.distance >= 0) << c.what;
    if (found) EXPECT_NEAR(hit.distance, c.distance, 1e-3f) << c.what;
    // Clears the wall away, as the next case puts its own in the same place.
    engine.destroy(wall);
    run(1);
  }
}

TEST_F(PhysicsFixture, AStackAmongManyStaticCollidersSettlesAndHoldsOneMore) {
  // Statics before, between and after the bodies in the world's order, some
  // removed on the way: islands are found by each body's place in that order.
  for (int i = 0; i < 6; ++i) add_box("Post" + std::to_string(i), {20.0f + 3 * float(i), 0, 0}, {1, 1, 1});
  add_box("Ground", {0, -0.5f, 0}, {20, 1, 20});
  std::vector<Rigidbody*> crates;
  for (int i = 0; i < 3; ++i) {
    // The crates start 1.05 apart, so they have small gaps to close before they settle at heights
    // 0.5, 1.5 and 2.5.
    crates.push_back(add_box("Crate" + std::to_string(i), {0, 0.5f + 1.05f * float(i), 0}, {1, 1, 1})
                         ->add_component<Rigidbody>());
    add_box("Marker" + std::to_string(i), {-20.0f - 3 * float(i), 0, 0}, {1, 1, 1});
  }
  run(5);
  // One of the two was created before the crates and the other between them, so the places of
  // later bodies shift while the stack is still settling.
  engine.destroy(engine.find("Post1"));
  engine.destroy(engine.find("Marker0"));
  run(300);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(crates[size_t(i)]->transform().position().y, 0.5f + float(i), 0.05f) << "crate " << i;
    EXPECT_NEAR(length(crates[size_t(i)]->velocity()), 0.0f, 0.01f) << "crate " << i;
  }
  // A crate dropped on the resting stack lands on it and the stack holds it.
  GameObject* drop = add_box("Drop", {0, 4.5f, 0}, {1, 1, 1});
  // The stack's top is at 3 and the new crate's underside at 4, so it falls 1 m onto the stack and
  // should come to rest with its centre at 3.5.
  drop->add_component<Rigidbody>();
  run(200);
  EXPECT_NEAR(drop->transform().position().y, 3.5f, 0.05f) << "rests on the stack";
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(crates[size_t(i)]->transform().position().y, 0.5f + float(i), 0.05f) << "crate " << i;
}

// The steps on either side of disabling the body let the collider first belong to it and then
// become static. A depth of 3 puts the near face at 10 - 1.5 = 8.5.
TEST_F(PhysicsFixture, AColliderLeftStaticByItsBodyStillReshapesWhenItsFieldsChange) {
  GameObject* crate = add_box("Crate", {0, 0, 10}, {4, 4, 1});
  auto* rb = crate->add_component<Rigidbody>();
  rb->set_kinematic(true);
  run(1);
  rb->set_enabled(false);
  run(1);
  crate->get_component<BoxCollider>()->size.z = 3;
  RaycastHit hit;
  ASSERT_TRUE(raycast(engine, {0, 0, 0}, {0, 0, 1}, 100, ~0u, hit));
  EXPECT_EQ(hit.object, crate);
  EXPECT_NEAR(hit.distance, 8.5f, 1e-3f);
}

TEST_F(PhysicsFixture, ShapesOfEveryKindCollide) {
  add_box("Ground", {0, -0.5f, 0}, {40, 1, 40});
  GameObject* cap = engine.create_object("Capsule");
  cap->transform().set_position({-5, 3, 0});
  auto* cc = cap->add_component<CapsuleCollider>();
  cc->radius = 0.5f;
  // The height includes both round ends, so the upright capsule rests with its centre at 1.5.
  cc->height = 3;
  // Angular drag damps rotation, which helps the capsule keep its balance on its round end.
  cap->add_component<Rigidbody>()->angular_drag = 1;
  GameObject* hull = engine.create_object("Hull");
  hull->transform().set_position({5, 3, 0});
  auto* mc = hull->add_component<MeshCollider>();
  // The base lies in the plane of the object's origin, so the pyramid rests with its position at y
  // = 0.
  mc->points = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}, {0, 1, 0}};  // a pyramid on its base
  hull->add_component<Rigidbody>();
  GameObject* ramp = engine.create_object("Floor");
  ramp->transform().set_position({0, 2, 10});
  auto* tri = ramp->add_component<MeshCollider>();
  tri->convex = false;
  tri->points = {{-3, 0, -3}, {3, 0, -3}, {3, 0, 3}, {-3, 0, 3}};
  // Three indices into points make one triangle. Both are wound so that their normals point up,
  // towards the falling ball.
  tri->triangles = {0, 2, 1, 0, 3, 2};
  GameObject* ball = engine.create_object("Ball");
  ball->transform().set_position({0, 5, 10});
  ball->add_component<SphereCollider>();
  ball->add_component<Rigidbody>();
  run(300);
  EXPECT_NEAR(cap->transform().position().y, 1.5f, 0.1f) << "upright capsule, 3 m end to end";
  EXPECT_NEAR(hull->transform().position().y, 0.0f, 0.1f);
  // The mesh lies at y = 2 and the ball's default radius is 0.5. The ground reaches under it too,
  // so a ball that fell through would end at 0.5.
  EXPECT_NEAR(ball->transform().position().y, 2.5f, 0.1f) << "rests on the triangle mesh";
}

TEST(PhysicsSceneData, BodiesAndCollidersReadFromSceneDataSimulate) {
  register_physics_classes();
  Engine engine;
  install_physics(engine);
  nlohmann::json doc = nlohmann::json::parse(R"({
    "name": "Yard",
    "objects": [
      {"id": "g", "name": "Ground", "position": [0, -0.5, 0],
       "components": [{"class": "BoxCollider", "fields": {"size": [20, 1, 20]}}]},
      {"id": "c", "name": "Crate", "position": [0, 4, 0],
       "components": [{"class": "Rigidbody", "fields": {"mass": 20, "isKinematic": false}},
                      {"class": "BoxCollider", "fields": {"size": [2, 2, 2], "center": [0, 1, 0]}}]},
      {"id": "p", "name": "Pad", "position": [0, 0.25, 0],
       "components": [{"class": "SphereCollider", "fields": {"isTrigger": true, "radius": 1}}]},
      {"id": "f", "name": "Frozen", "position": [5, 4, 0],
       "components": [{"class": "Rigidbody", "fields": {"isKinematic": true}},
                      {"class": "CapsuleCollider", "fields": {"radius": 0.3, "height": 2, "direction": 2}}]}
    ]})");
  // The builder holds doc by reference and reads it when the scene is loaded, so doc has to
  // outlive the load.
  engine.add_scene({"Yard", [&](Engine& e) {
                      std::string error;
                      bool ok = build_scene(e, doc, "yard.json", error);
                      EXPECT_TRUE(ok) << error;
                      return ok;
                    },
                    nullptr});
  ASSERT_TRUE(engine.load_scene_now(0));
  for (int i = 0; i < 200; ++i) engine.step(Engine::kFixedStep_s);
  GameObject* crate = engine.find("Crate");
  // The box is 2 high with its centre 1 above the origin, so its underside is level with the
  // origin and the crate rests at y = 0.
  EXPECT_NEAR(crate->transform().position().y, 0.0f, 0.05f) << "the box's center sits 1 m above its origin";
  EXPECT_EQ(engine.find("Frozen")->transform().position().y, 4.0f);
  EXPECT_TRUE(engine.find("Frozen")->get_component<Rigidbody>()->is_kinematic());
  // The pad is a trigger reaching up to y = 1.25, inside the resting crate. The count is 1
  // although the crate also rests on the ground, since only trigger contacts are counted.
  EXPECT_EQ(engine.service<PhysicsWorld>()->contact_count(), 1u) << "the crate rests on the pad";
}

// The road's top is 1 cm above the ground's and the road ends at z = 40, so the wheels stand on
// the road until there and on the ground beyond.
TEST(PhysicsSceneData, AVehicleCoastingOffARoadOntoGrassSlowsMoreOnTheGrass) {
  register_physics_classes();
  Engine engine;
  install_physics(engine);
  nlohmann::json doc = nlohmann::json::parse(R"({
    "name": "Verge",
    "objects": [
      {"id": "g", "name": "Ground", "position": [0, -0.5, 0],
       "components": [{"class": "BoxCollider",
                       "fields": {"size": [200, 1, 200], "surfaceGrip": 0.6, "surfaceRollingResistance": 1.5}}]},
      {"id": "r", "name": "Road", "position": [0, 0.01, 20],
       "components": [{"class": "BoxCollider", "fields": {"size": [8, 0.02, 40], "center": [0, -0.01, 0]}}]},
      {"id": "v", "name": "Pickup", "position": [0, 1.2, 2],
       "components": [{"class": "Rigidbody", "fields": {"mass": 2000}},
                      {"class": "BoxCollider", "fields": {"size": [1.9, 1, 4], "center": [0, 0.5, 0]}},
                      {"class": "VehicleController",
                       "fields": {"topSpeedKmH": 30, "engineAccel": 3, "brakeAccel": 6, "rollingResistance": 0.5}}]}
    ]})");
  engine.add_scene({"Verge", [&](Engine& e) {
                      std::string error;
                      bool ok = build_scene(e, doc, "verge.json", error);
                      EXPECT_TRUE(ok) << error;
                      return ok;
                    },
                    nullptr});
  ASSERT_TRUE(engine.load_scene_now(0));
  GameObject* pickup = engine.find("Pickup");
  auto* vc = pickup->get_component<VehicleController>();
  vc->set_input(1, 0, 0);
  for (int i = 0; i < 200; ++i) engine.step(Engine::kFixedStep_s);  // to 30 km/h, still on the road
  // At 30 km/h, about 8.3 m/s, the half second measured next covers some 4 m, so starting below 32
  // keeps it short of 36.
  ASSERT_LT(pickup->transform().position().z, 32.0f);
  vc->set_input(0, 0, 0);
  // Deceleration over 0.5 s on the road, then over 0.5 s once all wheels are past its end.
  auto decel_m_s2 = [&] {
    const float before = vc->speed_km_h() / 3.6f;
    for (int i = 0; i < 25; ++i) engine.step(Engine::kFixedStep_s);
    // Speeds are turned from km/h into m/s, and 25 steps of 0.02 s make the 0.5 s divided by.
    return (before - vc->speed_km_h() / 3.6f) / 0.5f;
  };
  const float on_road = decel_m_s2();
  ASSERT_LT(pickup->transform().position().z, 36.0f) << "the road part was measured on the road";
  // The limit of 500 steps ends the loop if the pickup stops before reaching 44; the assertion
  // after it then reports that.
  for (int i = 0; i < 500 && pickup->transform().position().z < 44; ++i) engine.step(Engine::kFixedStep_s);
  ASSERT_GE(pickup->transform().position().z, 44.0f);
  const float on_grass = decel_m_s2();
  EXPECT_NEAR(on_road, 0.5f, 0.15f);
  // The vehicle's own 0.5 and the ground's 1.5 add up to 2.0, while the road sets no rolling
  // resistance and leaves only the 0.5.
  EXPECT_NEAR(on_grass, 2.0f, 0.3f) << "its own rolling resistance and the grass's";
}

}  // namespace
}  // namespace rw
