/*
 * Follows button events from scene data to the callbacks they run. In the wiring tests a JSON
 * listener list goes into a small scene, build_scene turns it into objects, a click at the
 * button's centre fires the listeners, and the Recorder's operations append what they received to
 * g_calls. The pointer tests build buttons in code and read the fixture's clicks list, while the
 * ClickEvent tests invoke an event with no button around it. The last group loads widget fields
 * from JSON and installs the UI twice in one engine.
 */
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/scene_data.h"
#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;
using nlohmann::json;

namespace {

// Global because the scene loader creates the Recorder, which leaves a test no chance to hand it a
// list. Entries stand in the order the operations ran, and the tests compare that order too.
std::vector<std::string> g_calls;

/// Stands in for a screen script whose operations buttons are wired to.
struct Recorder : Component {
  void PlayLevel(int32_t level) { g_calls.push_back("PlayLevel(" + std::to_string(level) + ")"); }
  // Prints the number without trailing zeros to keep the expected strings short. std::to_string
  // gives six decimals, so 0.25 arrives as "0.250000" and is cut to "0.25", while 2 goes from
  // "2.000000" over "2." to "2".
  void SetVolume(float v) {
    std::string s = std::to_string(v);
    // The cut stops at the decimal point at the latest, so zeros before it survive: 10 becomes
    // "10." here and not "1".
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    g_calls.push_back("SetVolume(" + s + ")");
  }
  void SetMuted(bool m) { g_calls.push_back(std::string("SetMuted(") + (m ? "true" : "false") + ")"); }
  void Say(const std::string& s) { g_calls.push_back("Say(" + s + ")"); }
  void Ping() { g_calls.push_back("Ping()"); }
  // load_scene only requests the change: this call returns into the old scene, and the remaining
  // listeners still run there.
  void LoadNext() {
    g_calls.push_back("LoadNext()");
    engine().load_scene(1);
  }
  // A listener's "op" is matched against these names, and the parameter type of each method
  // decides which "arg" the loader accepts.
  static void reflect(ClassBuilder<Recorder>& c) {
    c.op("PlayLevel", &Recorder::PlayLevel)
        .op("SetVolume", &Recorder::SetVolume)
        .op("SetMuted", &Recorder::SetMuted)
        .op("Say", &Recorder::Say)
        .op("Ping", &Recorder::Ping)
        .op("LoadNext", &Recorder::LoadNext);
  }
};

/// A scene with a Recorder "menu", a hidden panel and a button "btn" whose
/// onClick is `listeners`; scene 1 is an empty scene to load.
json scene_with(const json& listeners) {
  // The panel starts inactive so that a show listener has something to change. The label sits
  // below the button, which gives the tests a target that is not a root object.
  json doc = json::parse(R"({"name": "Menu", "objects": [
    {"id": "menu", "name": "Menu", "components": [{"class": "Recorder"}]},
    {"id": "panel", "name": "HelpPanel", "active": false,
     "components": [{"class": "Panel", "fields": {"rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}}]},
    {"id": "btn", "name": "PlayBtn",
     "components": [{"class": "Button", "fields": {"rect": {"position": [0, 0], "size": [200, 80]}}}],
     "children": [{"id": "label", "name": "Label", "components": [{"class": "Text", "fields": {"text": "Play"}}]}]}
  ]})");
  // The button is found by its position in the literal, so an object inserted before it would
  // receive the listeners instead.
  doc["objects"][2]["components"][0]["fields"]["onClick"] = listeners;
  return doc;
}

// A test calls load() first. play() and click_play() need a scene that loaded, because a refused
// one leaves no PlayBtn to find.
class WiredButtons : public UiFixture {
 protected:
  void SetUp() override {
    // Calls recorded by an earlier test in the same process would otherwise be compared as well.
    g_calls.clear();
    register_class<Recorder>("Recorder");
  }
  /// Builds the scene; returns the error ("" when it loaded).
  std::string load(const json& listeners) {
    std::string error;
    const json doc = scene_with(listeners);
    // The loader owns a copy of doc but writes to the local error, so scene 0 is to be loaded only
    // while this function runs.
    engine.add_scene({"Menu", [doc, &error](Engine& e) { return build_scene(e, doc, "menu.json", error); }, nullptr});
    // Added second, which gives it index 1, the number LoadNext passes.
    engine.add_scene({"Next", [](Engine&) { return true; }, nullptr});
    LogCapture quiet;
    // Loads at once instead of at the next step, so error already holds the result when it is
    // returned.
    engine.load_scene_now(0);
    return error;
  }
  // find_any also returns inactive objects; the tests use it to get hold of the hidden HelpPanel.
  Button* play() { return engine.find_any("PlayBtn")->get_component<Button>(); }
  // Clicks through the pointer path, so hit-testing takes part. center_of is empty for a button
  // that is not shown, so the button must be visible when this is called.
  bool click_play() { return ui.click_at(*ui.center_of(*play())); }
};

TEST_F(WiredButtons, ClickCallsTheOperationWithItsIntegerArgument) {
  ASSERT_EQ(load(json::parse(R"([{"target": "menu", "op": "PlayLevel", "arg": 3}])")), "");
  EXPECT_TRUE(click_play());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PlayLevel(3)"}));
}

struct ArgCase {
  const char* listener;
  const char* call;
};
// gtest calls this to describe a failing case by its listener text instead of dumping the struct's
// bytes.
void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.listener; }


class WiredArgument : public WiredButtons, public ::testing::WithParamInterface<ArgCase> {};

TEST_P(WiredArgument, KindFollowsTheSceneValue) {
  // onClick holds a list, so the single listener of the case is wrapped in an array.
  ASSERT_EQ(load(json::array({json::parse(GetParam().listener)})), "");
  click_play();
  EXPECT_EQ(g_calls, (std::vector<std::string>{GetParam().call}));
}

// A whole number is accepted where the operation takes a float, as the second SetVolume case
// shows; the reverse, 1.5 for an integer, is among the refused cases below. Ping takes nothing, so
// its listener has no "arg" key at all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WiredArgument,
    ::testing::Values(ArgCase{R"({"target": "menu", "op": "PlayLevel", "arg": -2})", "PlayLevel(-2)"},
                      ArgCase{R"({"target": "menu", "op": "SetVolume", "arg": 0.25})", "SetVolume(0.25)"},
                      ArgCase{R"({"target": "menu", "op": "SetVolume", "arg": 2})", "SetVolume(2)"},
                      ArgCase{R"({"target": "menu", "op": "SetMuted", "arg": true})", "SetMuted(true)"},
                      ArgCase{R"({"target": "menu", "op": "Say", "arg": "hi there"})", "Say(hi there)"},
                      ArgCase{R"({"target": "menu", "op": "Ping"})", "Ping()"}));

// Only the show listener comes from the scene. Hide and toggle are wired in code afterwards, so
// one panel goes through shown, hidden, shown and hidden again.
TEST_F(WiredButtons, ShowHideAndToggleSetTheTargetsActiveFlag) {
  ASSERT_EQ(load(json::parse(R"([{"target": "panel", "show": true}])")), "");
  GameObject* panel = engine.find_any("HelpPanel");
  click_play();
  EXPECT_TRUE(panel->active_self());

  Button* b = play();
  // Assigning a fresh event also drops the wired listener, which remove_all_listeners would keep.
  b->onClick = {};
  b->onClick.add_wired({panel, WiredListener::Action::Hide, "", {}});
  click_play();
  EXPECT_FALSE(panel->active_self());

  b->onClick = {};
  b->onClick.add_wired({panel, WiredListener::Action::Toggle, "", {}});
  // Clicked twice because one click could not tell a toggle from a plain show: the flag goes from
  // false to true and back.
  click_play();
  EXPECT_TRUE(panel->active_self());
  click_play();
  EXPECT_FALSE(panel->active_self());
}

// A false value turns "show" into its opposite, whereas "toggle" accepts only true. The target
// starts active, so the flag really changes.
TEST_F(WiredButtons, ShowFalseHides) {
  ASSERT_EQ(load(json::parse(R"([{"target": "label", "show": false}])")), "");
  click_play();
  EXPECT_FALSE(engine.find_any("Label")->active_self());
}

TEST_F(WiredButtons, WiredListenersRunBeforeCodeListeners) {
  ASSERT_EQ(load(json::parse(R"([{"target": "menu", "op": "PlayLevel", "arg": 1},
                                 {"target": "menu", "op": "Ping"}])")),
            "");
  play()->onClick.add_listener([] { g_calls.push_back("code"); });
  click_play();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"PlayLevel(1)", "Ping()", "code"}));
  // The count covers both kinds: two wired listeners and one added in code make 3.
  EXPECT_EQ(play()->onClick.listener_count(), 3u);
}

// The pending scene change and the hidden button must not cut the list short. The button's state
// decides whether a click starts, not whether the listeners already under way continue.
TEST_F(WiredButtons, ListenerThatLoadsASceneOrHidesItsButtonDoesNotStopTheRest) {
  ASSERT_EQ(load(json::parse(R"([{"target": "menu", "op": "LoadNext"},
                                 {"target": "btn", "hide": true},
                                 {"target": "menu", "op": "PlayLevel", "arg": 7}])")),
            "");
  Button* b = play();
  b->onClick.add_listener([] { g_calls.push_back("code"); });
  EXPECT_TRUE(click_play());
  EXPECT_EQ(g_calls, (std::vector<std::string>{"LoadNext()", "PlayLevel(7)", "code"}));
  // The pointer taken before the click is still good here, since the old scene stays until the
  // next step.
  EXPECT_FALSE(b->shown());
  // Carries out the requested load. The old scene's button must not be touched after this.
  engine.step(0.016f);
  EXPECT_EQ(engine.active_scene_name(), "Next");
}

// A listener can outlive its target, so it has to notice the loss when invoked, warn, and let the
// next listener run.
TEST_F(WiredButtons, TargetGoneLogsAWarningAndTheOthersStillRun) {
  ASSERT_EQ(load(json::parse(R"([{"target": "panel", "show": true}, {"target": "menu", "op": "Ping"}])")), "");
  engine.destroy(engine.find_any("HelpPanel"));
  engine.step(0.016f);
  LogCapture log;
  click_play();
  EXPECT_TRUE(log.contains(LogLevel::Warning, "button listener skipped: its target object is gone"));
  EXPECT_EQ(g_calls, (std::vector<std::string>{"Ping()"}));
}

// A listener the loader must refuse, with a piece of the expected message. Matching a piece leaves
// the wording around it free to change.
struct BadListener {
  const char* listener;
  const char* error_part;
};
void PrintTo(const BadListener& c, std::ostream* os) { *os << c.listener; }


class BadWiring : public WiredButtons, public ::testing::WithParamInterface<BadListener> {};

// Wiring mistakes surface while loading, before anyone clicks. The message must also name the
// field, because a button has several listener lists.
TEST_P(BadWiring, IsRefusedWithAnErrorNamingTheProblem) {
  const std::string error = load(json::array({json::parse(GetParam().listener)}));
  EXPECT_NE(error.find(GetParam().error_part), std::string::npos) << error;
  EXPECT_NE(error.find("onClick"), std::string::npos) << error;
  EXPECT_EQ(engine.find_any("PlayBtn"), nullptr);  // nothing of the scene is kept
}

// Arguments are not converted to fit: "3" stays text and 1.5 is not rounded. 4294967296 is 2 to
// the power of 32, so it is an integer but too large for an int32_t and gets a message of its own.
// "show" together with "hide" is refused because a listener does exactly one thing.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadWiring,
    ::testing::Values(
        BadListener{R"({"target": "menu", "op": "Nope"})", "has no operation \"Nope\""},
        BadListener{R"({"target": "menu", "op": "PlayLevel", "arg": "3"})", "takes an integer"},
        BadListener{R"({"target": "menu", "op": "PlayLevel", "arg": 1.5})", "takes an integer"},
        BadListener{R"({"target": "menu", "op": "PlayLevel", "arg": 4294967296})", "does not fit 32 bits"},
        BadListener{R"({"target": "menu", "op": "PlayLevel"})", "needs an argument"},
        BadListener{R"({"target": "menu", "op": "Ping", "arg": 1})", "takes no argument"},
        BadListener{R"({"op": "Ping"})", "needs a \"target\""},
        BadListener{R"({"target": "ghost", "op": "Ping"})", "no object with id \"ghost\""},
        BadListener{R"({"target": "panel", "show": true, "hide": true})", "exactly one"},
        BadListener{R"({"target": "panel", "open": true})", "unknown listener key \"open\""},
        BadListener{R"({"target": "panel", "toggle": false})", "\"toggle\" must be true"}));

using Pointer = UiFixture;

// The fixture's button() logs the button's name on a click, hence "Play" as the last entry.
TEST_F(Pointer, ClickRunsPressReleaseAndClickInThatOrder) {
  Button* b = button("Play", place(0, 0, 100, 100));
  b->onPress.add_listener([&] { clicks.push_back("press"); });
  b->onRelease.add_listener([&] { clicks.push_back("release"); });
  EXPECT_TRUE(ui.click_at({50, 50}));
  EXPECT_EQ(clicks, (std::vector<std::string>{"press", "release", "Play"}));
}

// The release belongs to the button that was pressed, wherever the pointer is by then: A hears of
// it and B, though under the pointer, gets nothing. release_at returns false because no click came
// of it.
TEST_F(Pointer, ReleaseAwayFromThePressedButtonReleasesWithoutClicking) {
  Button* a = button("A", place(0, 0, 100, 100));
  Button* b = button("B", place(200, 0, 100, 100));
  a->onRelease.add_listener([&] { clicks.push_back("A released"); });
  b->onPress.add_listener([&] { clicks.push_back("B pressed"); });
  EXPECT_TRUE(ui.press_at({50, 50}));
  EXPECT_FALSE(ui.release_at({250, 50}));  // over B
  EXPECT_TRUE(ui.press_at({50, 50}));
  EXPECT_FALSE(ui.release_at({500, 500}));  // over nothing
  EXPECT_EQ(clicks, (std::vector<std::string>{"A released", "A released"}));
  // The pointer is back over A, but the previous release already ended the press.
  EXPECT_FALSE(ui.release_at({50, 50}));  // nothing pressed any more
}

// onPress runs before the click is decided, so a button that hides itself there loses the click.
// click_at then returns false although a button was pressed: its result is about the click.
TEST_F(Pointer, ButtonHiddenByItsOwnPressIsNotClicked) {
  Button* b = button("Play", place(0, 0, 100, 100));
  b->onPress.add_listener([&] { b->game_object().set_active(false); });
  EXPECT_FALSE(ui.click_at({50, 50}));
  EXPECT_TRUE(clicks.empty());
}

// click() runs the same three events as the pointer does. The first refused call is on a shown but
// not interactable button, the second on an interactable but hidden one, so either condition alone
// stops it.
TEST_F(Pointer, ButtonClickInCodeActsOnlyOnAShownInteractableButton) {
  Button* b = button("Play", place(0, 0, 100, 100));
  b->onPress.add_listener([&] { clicks.push_back("press"); });
  b->onRelease.add_listener([&] { clicks.push_back("release"); });
  b->interactable = false;
  b->click();
  b->interactable = true;
  b->game_object().set_active(false);
  b->click();
  EXPECT_TRUE(clicks.empty());
  b->game_object().set_active(true);
  b->click();
  EXPECT_EQ(clicks, (std::vector<std::string>{"press", "release", "Play"}));
}

// The first invoke runs one listener and leaves two. The second runs both and adds another, so
// added is 1 and the count 3. Listeners may therefore grow the list while it is being run without
// being called in the same round.
TEST(ClickEventTest, ListenerAddedDuringInvokeRunsFromTheNextInvoke) {
  ClickEvent event;
  int first = 0, added = 0;
  event.add_listener([&] {
    ++first;
    event.add_listener([&] { ++added; });
  });
  event.invoke();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(added, 0);
  event.invoke();
  EXPECT_EQ(added, 1);
  EXPECT_EQ(event.listener_count(), 3u);
}

// The panel ending up hidden proves that the wired listener ran after the removal, and the count
// of 1 that it was the only one left.
TEST(ClickEventTest, RemoveAllListenersKeepsTheWiredOnes) {
  Engine engine;
  GameObject* panel = engine.create_object("Panel");
  ClickEvent event;
  event.add_wired({panel, WiredListener::Action::Hide, "", {}});
  int code = 0;
  event.add_listener([&] { ++code; });
  event.remove_all_listeners();
  event.invoke();
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(panel->active_self());
  EXPECT_EQ(event.listener_count(), 1u);
}

}  // namespace

namespace {

TEST(WidgetSceneData, EveryWidgetClassReadsItsFields) {
  Engine engine;
  // These tests do without UiFixture, so they install the UI themselves before a scene is built.
  install_ui(engine);
  const json doc = json::parse(R"({"name": "W",
    "assets": {"sprites": {"star": {"image": "star"}}},
    "objects": [
      {"id": "c", "name": "Canvas", "components": [{"class": "Canvas"}], "children": [
        {"id": "p", "name": "Panel", "components": [{"class": "Panel", "fields": {
           "color": "#ff000080", "raycastTarget": true, "order": 2,
           "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.5], "pivot": [0, 0], "position": [5, 6], "size": [-10, 20]}}}]},
        {"id": "t", "name": "Title", "components": [{"class": "Text", "fields": {
           "text": "Level 1", "color": [0, 1, 0], "fontSize": 40, "alignment": "Right", "bold": true}}]},
        {"id": "i", "name": "Bar", "components": [{"class": "Image", "fields": {"sprite": "star", "fillAmount": 0.35}}]},
        {"id": "s", "name": "FillBar", "components": [{"class": "Slider", "fields": {"value": 0.5, "fillColor": "#00ff00"}}]},
        {"id": "b", "name": "PlayBtn", "components": [{"class": "Button", "fields": {
           "interactable": false, "color": "#0000ff", "onPress": [{"target": "p", "hide": true}],
           "onRelease": [{"target": "p", "toggle": true}]}}]}]}]})");
  std::string error;
  engine.add_scene({"W", [&](Engine& e) { return build_scene(e, doc, "w.json", error); }, nullptr});
  engine.load_scene_now(0);
  ASSERT_EQ(error, "");

  auto* panel = engine.find("Panel")->get_component<Panel>();
  // The last two hex digits are alpha: 80 is 128 of 255, about 0.502. Colours given as six digits
  // or three numbers get alpha 1, as the checks on the text and the button show.
  EXPECT_EQ(panel->color, (Color{1, 0, 0, 128 / 255.0f}));
  EXPECT_TRUE(panel->raycast_target);
  EXPECT_EQ(panel->order, 2);
  EXPECT_EQ(panel->rect.anchor_max, (Vec2{1, 0.5f}));
  EXPECT_EQ(panel->rect.position, (Vec2{5, 6}));
  // A negative size is legal and has to arrive unclamped.
  EXPECT_EQ(panel->rect.size, (Vec2{-10, 20}));
  auto* text = engine.find("Title")->get_component<Text>();
  EXPECT_EQ(text->text, "Level 1");
  EXPECT_EQ(text->color, (Color{0, 1, 0, 1}));
  EXPECT_FLOAT_EQ(text->font_size, 40);
  EXPECT_EQ(text->alignment, TextAlign::Right);
  EXPECT_TRUE(text->bold);
  auto* image = engine.find("Bar")->get_component<Image>();
  // The field names an entry under "assets", which the loader resolves to a sprite. ASSERT stops
  // the test before the next line would follow a null one.
  ASSERT_TRUE(image->sprite);
  EXPECT_EQ(image->sprite->image, "star");
  EXPECT_FLOAT_EQ(image->fill_amount, 0.35f);
  auto* slider = engine.find("FillBar")->get_component<Slider>();
  EXPECT_FLOAT_EQ(slider->value, 0.5f);
  EXPECT_EQ(slider->fill_color, (Color{0, 1, 0, 1}));
  auto* button = engine.find("PlayBtn")->get_component<Button>();
  EXPECT_FALSE(button->interactable);
  EXPECT_EQ(button->color, (Color{0, 0, 1, 1}));
  EXPECT_EQ(button->onPress.listener_count(), 1u);
  EXPECT_EQ(button->onRelease.listener_count(), 1u);
  // The document gives no onClick, so it stays empty while onPress and onRelease hold one listener
  // each: the three lists are read separately.
  EXPECT_EQ(button->onClick.listener_count(), 0u);
}

TEST(WidgetSceneData, UnknownAlignmentIsRefused) {
  Engine engine;
  install_ui(engine);
  const json doc = json::parse(R"({"objects": [{"id": "t", "name": "T",
    "components": [{"class": "Text", "fields": {"alignment": "Middle"}}]}]})");
  std::string error;
  engine.add_scene({"W", [&](Engine& e) { return build_scene(e, doc, "w.json", error); }, nullptr});
  LogCapture quiet;
  engine.load_scene_now(0);
  EXPECT_NE(error.find("unknown value \"Middle\""), std::string::npos) << error;
  // A bad field value refuses the whole scene, so the object that carries it must not remain
  // either.
  EXPECT_EQ(engine.find_any("T"), nullptr);
}

// Comparing addresses shows that the second call returns the existing system, so references taken
// after the first one stay valid.
TEST(InstallUi, SecondCallKeepsTheInstalledUiSystem) {
  Engine engine;
  UiSystem& first = install_ui(engine);
  EXPECT_EQ(&install_ui(engine), &first);
  EXPECT_EQ(engine.service<UiSystem>(), &first);
}

}  // namespace
