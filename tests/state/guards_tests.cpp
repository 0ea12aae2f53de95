/*
 * Checks the helpers that game code uses on references that may be empty and on indices that may
 * lie outside a list. They either carry out the step or log why it was skipped, and hand back null
 * where a result is wanted. A plain field name leads to a warning on every call, while an
 * Inspector report gives an error once per set of texts. The fixture supplies an engine for the
 * objects, a log capture and such a set.
 */
#include "state/guards.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

namespace {

class GuardsTest : public ::testing::Test {
 protected:
  rw::GameObject* object(const char* name) { return engine_.create_object(name); }

  std::vector<std::string> warnings() const { return log_.texts(rw::LogLevel::Warning); }
  std::vector<std::string> errors() const { return log_.texts(rw::LogLevel::Error); }

  rw::Engine engine_;
  rw::LogCapture log_;
  // The texts already logged as errors. The guards get it by reference and add to it, so it must
  // outlive the reports made from it; each test starts with an empty one.
  std::set<std::string> reported_;
};

TEST_F(GuardsTest, SetShownActivatesAndDeactivatesASetReferenceWithoutReporting) {
  rw::GameObject* panel = object("Panel");
  guards::SetShown(rw::Ref<rw::GameObject>(panel), false, "Menu.panel");
  EXPECT_FALSE(panel->active_self());
  // The same call takes a plain pointer as well as a Ref, and a report in place of a field name.
  guards::SetShown(panel, true, guards::Report::Inspector("Panel", reported_));
  EXPECT_TRUE(panel->active_self());
  EXPECT_TRUE(log_.entries().empty());
}

TEST_F(GuardsTest, AnEmptyReferenceWarnsNamingTheFieldAndWhatCouldNotBeDone) {
  // The field is the same in both calls and both warn, as this form keeps no memory of what it has
  // reported.
  guards::SetShown(rw::Ref<rw::GameObject>(), true, "Menu.helpScreen");
  guards::SetShown(nullptr, false, "Menu.helpScreen");
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Menu.helpScreen: not set; cannot show it",
                                                  "Menu.helpScreen: not set; cannot hide it"}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(GuardsTest, TheInspectorFormLogsEachErrorOncePerSetOfReportedTexts) {
  guards::SetShown(nullptr, true, guards::Report::Inspector("Game_Elements.Timer", reported_));
  // Showing and hiding lead to the same error text, so this second call adds nothing to the log.
  guards::SetShown(nullptr, false, guards::Report::Inspector("Game_Elements.Timer", reported_));
  // The text passed to Missing does not appear in the Inspector form's error.
  guards::Report::Inspector("SFX_Elements.CountDown", reported_).Missing("unused");
  std::set<std::string> another_controller;
  // A fresh set has not seen the Timer text, so it is logged a second time: three errors from four
  // calls.
  guards::Report::Inspector("Game_Elements.Timer", another_controller).Missing({});
  EXPECT_EQ(errors(), (std::vector<std::string>{"No Game_Elements.Timer has been assigned in the inspector !",
                                                "No SFX_Elements.CountDown has been assigned in the inspector !",
                                                "No Game_Elements.Timer has been assigned in the inspector !"}));
  EXPECT_TRUE(warnings().empty());
}

TEST_F(GuardsTest, ErrorOnceLogsATextOnlyTheFirstTime) {
  guards::ErrorOnce(reported_, "broken");
  guards::ErrorOnce(reported_, "broken");
  guards::ErrorOnce(reported_, "other");
  EXPECT_EQ(errors(), (std::vector<std::string>{"broken", "other"}));
}

TEST_F(GuardsTest, WarnOnceWarnsOncePerFlag) {
  bool warned = false;
  // The caller owns the flag. The first round logs and sets it, and the other two see it set and
  // stay silent.
  for (int i = 0; i < 3; ++i) guards::WarnOnce(warned, "Camera", "target not set");
  EXPECT_TRUE(warned);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Camera: target not set"}));
}

// An index into a list of one object and one null, with the object and the warning it must lead
// to.
struct AtCase {
  std::int64_t index;
  int expected;             // position in the list of what At gives, -1 for null
  const char* warning;      // "" when nothing is reported
};

class GuardsAt : public GuardsTest, public ::testing::WithParamInterface<AtCase> {};

TEST_P(GuardsAt, GivesTheReferencedObjectOrReportsWhyNot) {
  const AtCase& c = GetParam();
  rw::GameObject* first = object("First");
  const std::vector<rw::Ref<rw::GameObject>> list = {first, nullptr};
  rw::GameObject* got = guards::At(list, c.index, "Level.arrows");
  // expected is itself a position in the list, so 0 means the object First and -1 means null.
  EXPECT_EQ(got, c.expected < 0 ? nullptr : list[static_cast<size_t>(c.expected)].get());
  // An empty warning text means the whole log must be empty, not just free of warnings.
  if (*c.warning)
    EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
  else
    EXPECT_TRUE(log_.entries().empty());
}

// Index 1 is inside the list but holds null, and 2 and -1 lie outside it. The two faults have
// different texts, and only the second kind tells the size of the list.
INSTANTIATE_TEST_SUITE_P(
    Table, GuardsAt,
    ::testing::Values(AtCase{0, 0, ""},
                      AtCase{1, -1, "Level.arrows: element 1 not set; step skipped"},
                      AtCase{2, -1, "Level.arrows: no element 2 (the list has 2); step skipped"},
                      AtCase{-1, -1, "Level.arrows: no element -1 (the list has 2); step skipped"}));

TEST_F(GuardsTest, SetShownAtShowsTheElementAndLeavesTheOthers) {
  rw::GameObject* a = object("A");
  rw::GameObject* b = object("B");
  a->set_active(false);
  b->set_active(false);
  const std::vector<rw::Ref<rw::GameObject>> list = {a, b};
  guards::SetShownAt(list, 1, true, "Level.parkingPoints");
  // Index 5 is outside the list of two, so this call only warns; A stays hidden and B stays shown.
  guards::SetShownAt(list, 5, true, "Level.parkingPoints");
  EXPECT_FALSE(a->active_self());
  EXPECT_TRUE(b->active_self());
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Level.parkingPoints: no element 5 (the list has 2); step skipped"}));
}

// Without a field name At reports nothing and gives a pointer to the entry itself, not to a copy,
// so the addresses are compared. It stays valid only as long as the vector does not move its
// entries.
TEST(GuardsEntry, GivesTheEntryItselfOrNullOutsideTheList) {
  std::vector<int> values = {10, 20};
  ASSERT_NE(guards::At(values, 1), nullptr);
  EXPECT_EQ(guards::At(values, 1), &values[1]);
  EXPECT_EQ(guards::At(values, 2), nullptr);
  EXPECT_EQ(guards::At(values, -1), nullptr);
  const std::vector<int>& view = values;
  EXPECT_EQ(guards::At(view, 0), &values[0]);
}

}  // namespace
