// Component look-ups remember each class's cast, so every case asks twice:
// the second answer comes from the remembered one and must match the first
// and what dynamic_cast gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"

using namespace rw;

namespace {

// A chain of three classes, with Lamp outside it, so that a look-up by base class has both
// something to find and something to pass over.
struct Vehicle : Component {};
struct Truck : Vehicle {};
struct Tipper : Truck {};
struct Lamp : Component {};

// An interface beside Component, at a different offset in each class.
struct Labelled {
  virtual ~Labelled() = default;
  virtual std::string label() const = 0;
};
struct Sign : Component, Labelled {
  std::string label() const override { return "sign"; }
};
// The padding makes this base larger than Component, so the Labelled part of WideSign lies further
// in than that of Sign. An offset remembered for one class would be wrong for the other.
struct BigSign : Component {
  double padding[5] = {};
};
struct WideSign : BigSign, Labelled {
  std::string label() const override { return "wide"; }
};

// Takes dynamic_cast as the reference for both calls. Null results are compared as well, so a
// remembered miss is tested like a remembered hit.
template <class T>
void expect_cast_matches(Component* c) {
  T* expected = dynamic_cast<T*>(c);
  EXPECT_EQ(component_cast<T>(c), expected);
  EXPECT_EQ(component_cast<T>(c), expected) << "remembered";
}

}  // namespace

TEST(ComponentLookup, BaseClassLookUpsFindDerivedComponentsAndOthersNot) {
  Engine e;
  GameObject* o = e.create_object("O");
  auto* lamp = o->add_component<Lamp>();
  auto* tipper = o->add_component<Tipper>();
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(o->get_component<Vehicle>(), tipper);
    EXPECT_EQ(o->get_component<Truck>(), tipper);
    EXPECT_EQ(o->get_component<Tipper>(), tipper);
    EXPECT_EQ(o->get_component<Lamp>(), lamp);
    // Both components match here, and the one added first is returned.
    EXPECT_EQ(o->get_component<Component>(), lamp);
    EXPECT_EQ(o->get_component<Sign>(), nullptr);
    EXPECT_EQ(o->get_component<Labelled>(), nullptr);
  }
}

TEST(ComponentLookup, CastsAgreeWithDynamicCastForEachClassAndTarget) {
  Engine e;
  GameObject* o = e.create_object("O");
  std::vector<Component*> all = {o->add_component<Vehicle>(), o->add_component<Truck>(),
                                 o->add_component<Tipper>(), o->add_component<Lamp>(),
                                 o->add_component<Sign>(),   o->add_component<WideSign>()};
  for (Component* c : all) {
    // Names the component's dynamic class in a failure message, since the loop runs the same
    // checks for every class.
    SCOPED_TRACE(typeid(*c).name());
    expect_cast_matches<Vehicle>(c);
    expect_cast_matches<Truck>(c);
    expect_cast_matches<Tipper>(c);
    expect_cast_matches<Lamp>(c);
    expect_cast_matches<Labelled>(c);
    expect_cast_matches<const Labelled>(c);
    expect_cast_matches<BigSign>(c);
  }
}

TEST(ComponentLookup, AnInterfaceAtDifferentOffsetsIsFoundInEachClass) {
  Engine e;
  GameObject* a = e.create_object("A");
  GameObject* b = e.create_object("B");
  a->add_component<Sign>();
  b->add_component<WideSign>();
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(a->get_component<Labelled>(), nullptr);
    ASSERT_NE(b->get_component<Labelled>(), nullptr);
    // Calls through the pointer instead of just comparing it: with a wrong offset the virtual call
    // would not reach this object's own label.
    EXPECT_EQ(a->get_component<Labelled>()->label(), "sign");
    EXPECT_EQ(b->get_component<Labelled>()->label(), "wide");
  }
}

TEST(ComponentLookup, AllOfABaseClassInOrderWithoutThoseBeingDestroyed) {
  Engine e;
  GameObject* o = e.create_object("O");
  auto* truck = o->add_component<Truck>();
  o->add_component<Lamp>();
  auto* vehicle = o->add_component<Vehicle>();
  auto* tipper = o->add_component<Tipper>();
  // In the order they were added, with the Lamp between them left out.
  EXPECT_EQ(o->get_components<Vehicle>(), (std::vector<Vehicle*>{truck, vehicle, tipper}));
  // No frame is stepped after this, so the look-ups below must pass over the truck as soon as its
  // destruction is asked for.
  e.destroy(truck);
  EXPECT_EQ(o->get_components<Vehicle>(), (std::vector<Vehicle*>{vehicle, tipper}));
  // The plain Vehicle comes earlier but is not a Truck, so the Tipper, which derives from Truck,
  // is the next match.
  EXPECT_EQ(o->get_component<Truck>(), tipper);
  EXPECT_EQ(o->get_component_in_children<Truck>(), tipper);
}

TEST(ComponentLookup, AComponentMadeOutsideAnObjectStillCasts) {
  // Made on the stack without a GameObject, so the cast has to work from the component alone.
  Tipper loose;
  Lamp other;
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(component_cast<Vehicle>(&loose), &loose);
    EXPECT_EQ(component_cast<Lamp>(&loose), nullptr);
    EXPECT_EQ(component_cast<Vehicle>(&other), nullptr);
    EXPECT_EQ(component_cast<Vehicle>(static_cast<Component*>(nullptr)), nullptr);
  }
}
