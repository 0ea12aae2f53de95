// Vector icons: the named pictures, the Icon widget's draw items, its scene
// data, and the drawn scale of widgets (the pop-in of outcome stars).
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/log.h"
#include "engine/scene_data.h"
#include "engine/ui/icons.h"
#include "ui_fixture.h"

using namespace rw;
using namespace rw::test;
using nlohmann::json;

namespace {

// Adds up half the absolute cross product of each triangle, so the winding does not matter: (0,
// 0), (1, 0), (0, 1) gives 0.5 either way round. Overlapping triangles count more than once, so
// the sum can exceed the surface covered.
float area(const std::vector<Vec2>& t) {
  float sum = 0;
  // Written as i + 2 < size because size - 2 would wrap around for an empty list. Points left over
  // after the last whole triangle are ignored.
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    const Vec2 a = t[i], b = t[i + 1], c = t[i + 2];
    sum += std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return sum;
}

// The names other screens and buttons are built with.
const char* const kButtonIcons[] = {"pause", "help",      "camera", "forward", "reverse", "brake",
                                    "steer_left", "steer_right", "sprinkler", "unload", "lamp", "retry",
                                    "next",  "home",      "settings", "recover"};

TEST(Icons, EveryNameTheButtonsUseIsThereOnce) {
  for (const char* name : kButtonIcons) {
    EXPECT_NE(icon_triangles(name), nullptr) << name;
    // A count of 1 rejects both a name missing from the list and one entered twice, which the
    // lookup alone would not reveal.
    EXPECT_EQ(std::count(icon_names().begin(), icon_names().end(), name), 1) << name;
  }
}

class NamedIcon : public ::testing::TestWithParam<std::string> {};

TEST_P(NamedIcon, IsAPictureOfWholeTrianglesInsideItsUnitSquare) {
  const std::vector<Vec2>* t = icon_triangles(GetParam());
  // The points are read through this pointer below, so an unknown name has to end the test here.
  ASSERT_NE(t, nullptr) << GetParam();
  ASSERT_FALSE(t->empty());
  EXPECT_EQ(t->size() % 3, 0u);
  for (Vec2 p : *t) {
    EXPECT_GE(p.x, 0.0f) << GetParam();
    EXPECT_LE(p.x, 1.0f) << GetParam();
    EXPECT_GE(p.y, 0.0f) << GetParam();
    EXPECT_LE(p.y, 1.0f) << GetParam();
  }
  // Readable at button size: it covers a good part of its square.
  EXPECT_GT(area(*t), 0.12f) << GetParam();
}

// The cases come from icon_names() itself, so a new icon is checked without touching this file.
// Its name also serves as the test name, which limits icon names to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(AllIcons, NamedIcon, ::testing::ValuesIn(icon_names()),
                         [](const auto& info) { return info.param; });

// Points are compared index by index, so a mirrored picture must list its points in the same order
// as its partner: x of 0.2 on the left stands against 0.8 on the right, with y unchanged.
TEST(Icons, MirroredPairsAreMirrorImagesAndDifferentPicturesDiffer) {
  for (auto [l, r] : {std::pair{"steer_left", "steer_right"}, std::pair{"left", "right"}}) {
    const auto& left = *icon_triangles(l);
    const auto& right = *icon_triangles(r);
    // Equal sizes are required before the loop, which indexes both lists with one counter.
    ASSERT_EQ(left.size(), right.size()) << l;
    for (size_t i = 0; i < left.size(); ++i) {
      // Computing 1 - x rounds, so x gets a small tolerance.
      EXPECT_NEAR(left[i].x, 1 - right[i].x, 1e-6f) << l;
      EXPECT_FLOAT_EQ(left[i].y, right[i].y) << l;
    }
  }
  // No two names draw the same picture.
  for (size_t i = 0; i < icon_names().size(); ++i)
    for (size_t j = i + 1; j < icon_names().size(); ++j)
      EXPECT_NE(*icon_triangles(icon_names()[i]), *icon_triangles(icon_names()[j]))
          << icon_names()[i] << " and " << icon_names()[j];
  EXPECT_EQ(icon_triangles("Pause"), nullptr) << "names are exact";
  EXPECT_EQ(icon_triangles(""), nullptr);
}

struct PlaceCase {
  const char* name;
  float x, y, w, h;
  ScreenRect square;  // where the unit square lands
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PlaceIcon : public ::testing::TestWithParam<PlaceCase> {};

// The first two probes are opposite corners of the unit square and show its origin and size. The
// third, at half the width and a quarter of the height, would land elsewhere if the axes were
// swapped.
TEST_P(PlaceIcon, FitsTheLargestCentredSquareOfTheRect) {
  const PlaceCase& c = GetParam();
  const std::vector<Vec2> corners{{0, 0}, {1, 1}, {0.5f, 0.25f}};
  const std::vector<Vec2> placed = place_icon(corners, c.x, c.y, c.w, c.h);
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_FLOAT_EQ(placed[0].x, c.square.x);
  EXPECT_FLOAT_EQ(placed[0].y, c.square.y);
  EXPECT_FLOAT_EQ(placed[1].x, c.square.x + c.square.width);
  EXPECT_FLOAT_EQ(placed[1].y, c.square.y + c.square.height);
  EXPECT_FLOAT_EQ(placed[2].x, c.square.x + c.square.width * 0.5f);
  EXPECT_FLOAT_EQ(placed[2].y, c.square.y + c.square.height * 0.25f);
}

// The side is the smaller of width and height, centred in the rect. For "wide" it is 40, starting
// at (200 - 40) / 2 = 80; for "tall" it is 30, starting at 100 + (90 - 30) / 2 = 130. A negative
// width gives side 0, not a flipped icon, and everything collapses onto the centre: 5 - 10 / 2 = 0
// across and 5 + 20 / 2 = 15 down.
INSTANTIATE_TEST_SUITE_P(Rects, PlaceIcon,
                         ::testing::Values(PlaceCase{"square", 10, 20, 50, 50, {10, 20, 50, 50}},
                                           PlaceCase{"wide", 0, 0, 200, 40, {80, 0, 40, 40}},
                                           PlaceCase{"tall", 100, 100, 30, 90, {100, 130, 30, 30}},
                                           PlaceCase{"empty", 5, 5, 0, 20, {5, 15, 0, 0}},
                                           PlaceCase{"inverted", 5, 5, -10, 20, {0, 15, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

class IconWidget : public UiFixture {
 protected:
  // Leaves out the rects and texts but keeps the drawing order of what remains.
  std::vector<UiDrawItem> triangle_items() const {
    std::vector<UiDrawItem> out;
    for (const UiDrawItem& i : ui.build_draw_items())
      if (i.kind == UiDrawItem::Kind::Triangles) out.push_back(i);
    return out;
  }
};

TEST_F(IconWidget, DrawsTheIconsTrianglesInsideItsButtonOverTheButtonsFace) {
  Button* pause = button("PauseBtn", place(1000, 16, 76, 76));
  // The 8 px inset on each side turns the 76 px button into a 60 px square, from 1008 to 1068
  // across and from 24 to 84 down.
  Icon* icon = add<Icon>("PauseIcon", stretch(8), &pause->game_object());
  icon->icon = "pause";
  icon->color = {0.1f, 0.1f, 0.1f, 1};

  const std::vector<UiDrawItem> items = ui.build_draw_items();
  // Both items are indexed below, so a different count must end the test.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Rect);  // the button's face first, the icon over it
  const UiDrawItem& drawn = items[1];
  ASSERT_EQ(drawn.kind, UiDrawItem::Kind::Triangles);
  EXPECT_EQ(drawn.color, icon->color);
  EXPECT_EQ(drawn.triangles.size(), icon_triangles("pause")->size());
  const ScreenRect button_rect = ui.rect_of(*pause);
  for (Vec2 p : drawn.triangles) {
    EXPECT_TRUE(p.x >= button_rect.x + 8 && p.x <= button_rect.x + button_rect.width - 8) << p.x;
    EXPECT_TRUE(p.y >= button_rect.y + 8 && p.y <= button_rect.y + button_rect.height - 8) << p.y;
  }
  // 60 px square: the pause bars span 72% of its height.
  const auto [lo, hi] = std::minmax_element(drawn.triangles.begin(), drawn.triangles.end(),
                                            [](Vec2 a, Vec2 b) { return a.y < b.y; });
  // 72% of 60 px is 43.2 px, measured between the highest and the lowest point drawn.
  EXPECT_NEAR(hi->y - lo->y, 60 * 0.72f, 0.01f);

  const UiSnapshot shot = ui.snapshot();
  ASSERT_NE(shot.button("PauseBtn"), nullptr);
  // The icon sits on a child object, yet the snapshot reports it with the button it belongs to.
  EXPECT_EQ(shot.button("PauseBtn")->icon, "pause");
  // The icon takes no clicks: the button under it does.
  EXPECT_TRUE(ui.click_at(button_rect.center()));
  EXPECT_EQ(clicks, (std::vector<std::string>{"PauseBtn"}));
}

// Each of the first three icons fails for one reason only: inactive object, alpha 0, or no icon
// name. The fourth shows that the same setup otherwise draws.
TEST_F(IconWidget, HiddenTransparentOrNamelessIconsDrawNothing) {
  Icon* hidden = add<Icon>("Hidden", place(0, 0, 40, 40));
  hidden->icon = "help";
  hidden->game_object().set_active(false);
  Icon* clear = add<Icon>("Clear", place(50, 0, 40, 40));
  clear->icon = "help";
  clear->color.a = 0;
  add<Icon>("Unnamed", place(100, 0, 40, 40));
  Icon* shown = add<Icon>("Shown", place(150, 0, 40, 40));
  shown->icon = "help";
  const auto items = triangle_items();
  ASSERT_EQ(items.size(), 1u);
  // The rect identifies the one remaining item as Shown, since the four icons are placed side by
  // side.
  EXPECT_EQ(items[0].rect, (ScreenRect{150, 0, 40, 40}));
}

class IconSceneData : public UiFixture {
 protected:
  // Builds a button with one Icon child from the given fields and returns the load error, "" on
  // success. Arrays are spelled out with json::array because nlohmann reads a braced list of
  // string-keyed pairs as an object.
  std::string load(const json& icon_fields) {
    const json doc = {{"objects",
                       json::array({{{"id", "b"},
                                     {"name", "Btn"},
                                     {"components", json::array({{{"class", "Button"}}})},
                                     {"children", json::array({{{"id", "i"},
                                                                {"name", "BtnIcon"},
                                                                {"components", json::array({{{"class", "Icon"},
                                                                                            {"fields", icon_fields}}})}}})}}})}};
    std::string error;
    engine.add_scene({"S", [doc, &error](Engine& e) { return build_scene(e, doc, "icons.json", error); }, nullptr});
    LogCapture quiet;
    engine.load_scene_now(0);
    return error;
  }
};

TEST_F(IconSceneData, AKnownNameLoadsWithItsColour) {
  ASSERT_EQ(load({{"icon", "steer_left"}, {"color", "#ff0000"}}), "");
  const Icon* icon = engine.find_any("BtnIcon")->get_component<Icon>();
  EXPECT_EQ(icon->icon, "steer_left");
  EXPECT_EQ(icon->color, (Color{1, 0, 0, 1}));
}

struct BadIcon {
  const char* name;
  // Kept as json instead of text so that a case can also pass a number.
  json value;
  const char* says;
};

void PrintTo(const BadIcon& c, std::ostream* os) { *os << c.name; }

class IconSceneDataErrors : public IconSceneData, public ::testing::WithParamInterface<BadIcon> {};

// The message has to give the file and the field as well as the bad value. Btn is valid in itself,
// so its absence shows that the whole scene was dropped and not just the icon.
TEST_P(IconSceneDataErrors, ABadNameRefusesTheSceneSayingWhichAndWhere) {
  const std::string error = load({{"icon", GetParam().value}});
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_NE(error.find("icons.json"), std::string::npos) << error;
  EXPECT_NE(error.find("icon"), std::string::npos) << error;
  EXPECT_EQ(engine.find_any("Btn"), nullptr);
}

// Names are matched exactly, so a wrong capital is as unknown as a typo. The first case also
// expects the list of known names to begin with pause and help, so it depends on their order in
// the message.
INSTANTIATE_TEST_SUITE_P(
    Values, IconSceneDataErrors,
    ::testing::Values(BadIcon{"misspelt", "puase", "unknown icon \"puase\" (known: pause, help"},
                      BadIcon{"wrong_case", "Pause", "unknown icon \"Pause\""},
                      BadIcon{"empty", "", "unknown icon \"\""},
                      BadIcon{"not_a_text", 3, "expected an icon name, got"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- drawn scale -----------------------------------------------------------------

struct ScaleCase {
  const char* name;
  Vec3 scale;
  ScreenRect drawn;
  // A factor on the widget's own alpha, not the final value.
  float alpha;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class DrawnScale : public UiFixture, public ::testing::WithParamInterface<ScaleCase> {};

// The image starts with alpha 0.8 so that multiplying can be told from overwriting: at scale 6 the
// result must be 0.8 / 6, about 0.133. The label inherits neither the scale nor the fade.
TEST_P(DrawnScale, ScalesTheDrawnRectAboutItsCentreAndFadesWhatIsDrawnLarge) {
  Image* star = add<Image>("Star", place(100, 100, 100, 50));
  star->color = {1, 0.8f, 0.2f, 0.8f};
  Text* label = add<Text>("Label", stretch(), &star->game_object());
  label->font_size = 20;
  star->game_object().transform().set_local_scale(GetParam().scale);

  const auto items = ui.build_draw_items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].rect, GetParam().drawn);
  EXPECT_FLOAT_EQ(items[0].color.a, 0.8f * GetParam().alpha);
  // The child keeps its own layout: scale is the object's own look.
  EXPECT_EQ(items[1].rect, (ScreenRect{100, 100, 100, 50}));
  EXPECT_FLOAT_EQ(items[1].font_size, 20);
  // Clicks and layout see the unscaled rect.
  EXPECT_EQ(ui.rect_of(*star), (ScreenRect{100, 100, 100, 50}));
}

// The centre (150, 125) stays put. At scale 6 the size is 600 by 300, so the corner moves to 150 -
// 300 = -150 and 125 - 150 = -25. Alpha is divided by the larger of the two scales, hence 0.5 for
// "wide_only", but shrinking never raises it above 1. A negative scale counts as 0, which leaves
// no width at x = 150.
INSTANTIATE_TEST_SUITE_P(
    Scales, DrawnScale,
    ::testing::Values(ScaleCase{"unit", {1, 1, 1}, {100, 100, 100, 50}, 1},
                      ScaleCase{"popping_in_from_six", {6, 6, 1}, {-150, -25, 600, 300}, 1.0f / 6},
                      ScaleCase{"half", {0.5f, 0.5f, 1}, {125, 112.5f, 50, 25}, 1},
                      ScaleCase{"wide_only", {2, 1, 1}, {50, 100, 200, 50}, 0.5f},
                      ScaleCase{"negative_is_nothing", {-1, 1, 1}, {150, 100, 0, 50}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The font follows the vertical scale alone: 30 * 3 = 90, whatever the width does. The fade uses
// the larger scale, here also 3, which gives 1/3.
TEST_F(IconWidget, AScaledTextGrowsItsFontWithItsHeight) {
  Text* t = add<Text>("Big", place(0, 0, 200, 40));
  t->font_size = 30;
  t->game_object().transform().set_local_scale({2, 3, 1});
  const auto items = ui.build_draw_items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_FLOAT_EQ(items[0].font_size, 90);
  EXPECT_FLOAT_EQ(items[0].color.a, 1.0f / 3);
}

}  // namespace
