// How the outcome panels look on screen: the stars drawn popping in at the
// times the star sequence shows them, and the reward line.
#include "play/RewardLine.h"
#include "play_fixture.h"

using namespace play_test;

namespace {

constexpr rw::ScreenRect kStarRect{100, 100, 120, 120};

/// A star icon of the UI on each star object, laid out side by side.
void GiveStarsIcons(ZEP_GameController& gc, rw::Engine&) {
  for (size_t i = 0; i < gc.levelCompletionStars.size(); ++i) {
    auto* icon = gc.levelCompletionStars[i]->add_component<rw::Icon>();
    icon->icon = "star";
    icon->rect.anchor_min = icon->rect.anchor_max = icon->rect.pivot = {0, 0};
    icon->rect.position = {kStarRect.x + 150.0f * float(i), kStarRect.y};
    icon->rect.size = {kStarRect.width, kStarRect.height};
  }
}

class OutcomeLook : public PlayTest {
 protected:
  /// The drawn star icons of this frame: their rect and alpha, by left edge.
  std::vector<rw::UiDrawItem> drawn_stars() {
    std::vector<rw::UiDrawItem> out;
    for (const rw::UiDrawItem& i : engine().service<rw::UiSystem>()->build_draw_items())
      if (i.kind == rw::UiDrawItem::Kind::Triangles) out.push_back(i);
    return out;
  }
  void win() {
    GameManager::Instance().TaskComplete(engine());
    t_panel_ = engine().time_s() + setup_.delay_s;
  }
  double t_panel_ = 0;
};

TEST_F(OutcomeLook, EachStarIsDrawnLargeAndFaintAsItAppearsAndLandsSolidInItsPlace) {
  SceneSetup setup;
  setup.edit = GiveStarsIcons;
  play(1, setup);
  win();

  const double star_at[] = {0.1, 1.1, 2.1};
  for (int i = 0; i < 3; ++i) {
    run_until(t_panel_ + star_at[i] - 0.02);
    EXPECT_EQ(drawn_stars().size(), size_t(i)) << "star " << i << " is not drawn before its time";
    // Its first frame on screen: six times its face, a sixth of its opacity.
    run_until(t_panel_ + star_at[i] + 0.001);
    std::vector<rw::UiDrawItem> now = drawn_stars();
    ASSERT_EQ(now.size(), size_t(i + 1)) << i;
    const rw::UiDrawItem& popping = now.back();
    EXPECT_GT(popping.rect.width, kStarRect.width * 4) << i;
    EXPECT_LT(popping.color.a, 0.3f) << i;
    EXPECT_NEAR(popping.rect.center().x, kStarRect.center().x + 150.0f * float(i), 0.01f) << "grows about its centre";
    // 0.1 s later it stands in its rect, solid.
    run_until(t_panel_ + star_at[i] + 0.12);
    now = drawn_stars();
    ASSERT_EQ(now.size(), size_t(i + 1));
    EXPECT_EQ(now.back().rect, (rw::ScreenRect{kStarRect.x + 150.0f * float(i), kStarRect.y, kStarRect.width,
                                               kStarRect.height}));
    EXPECT_FLOAT_EQ(now.back().color.a, 1.0f);
  }
  run_for(1.2);  // game time stops 3.1 s after the sequence starts
  EXPECT_EQ(engine().time_scale(), 0.0f);
  EXPECT_EQ(drawn_stars().size(), 3u) << "the frozen panel keeps its three stars";
}

struct RewardCase {
  const char* name;
  bool give_reward;
  std::vector<BandSetup> bands;
  std::string line;
};

void PrintTo(const RewardCase& c, std::ostream* os) { *os << c.name; }

class RewardLineCases : public OutcomeLook, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardLineCases, ShowsTheLastComputedRewardWhenThePanelOpens) {
  SceneSetup setup;
  setup.levels[0].give_reward = GetParam().give_reward;
  setup.levels[0].bands = GetParam().bands;
  setup.edit = [](ZEP_GameController& gc, rw::Engine& e) {
    rw::GameObject* line = e.create_object("RewardLine", gc.Game_Elements.LevelComplete.get());
    line->add_component<rw::Text>()->text = "left over";
    line->add_component<RewardLine>()->Controller = &gc.game_object();
    gc.Game_Elements.LevelComplete->set_active(false);
  };
  play(1, setup);
  win();
  run_until(t_panel_ + 0.05);
  ASSERT_TRUE(shown("LevelComplete"));
  EXPECT_EQ(text("RewardLine")->text, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, RewardLineCases,
    ::testing::Values(RewardCase{"coins", true, {{1, 100, {150}}}, "Reward: 150 Coins"},
                      // Untimed: 100 % left; the last matching band wins, and the last reward is named.
                      RewardCase{"last_band_and_last_reward", true, {{1, 100, {10, 20}}, {90, 100, {30, 40}}},
                                 "Reward: 40 Other"},
                      RewardCase{"no_band_matches", true, {{1, 50, {70}}}, "Reward: 0 Coins"},
                      RewardCase{"no_rewards_listed", true, {{1, 100, {}}}, ""},
                      RewardCase{"level_gives_none", false, {{1, 100, {150}}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutcomeLook, ARewardLineWithoutAControllerStaysEmpty) {
  SceneSetup setup;
  setup.edit = [](ZEP_GameController& gc, rw::Engine& e) {
    rw::GameObject* line = e.create_object("RewardLine", gc.Game_Elements.LevelComplete.get());
    line->add_component<rw::Text>()->text = "left over";
    line->add_component<RewardLine>();
    gc.Game_Elements.LevelComplete->set_active(false);
  };
  play(1, setup);
  win();
  run_until(t_panel_ + 0.05);
  ASSERT_TRUE(shown("LevelComplete"));
  EXPECT_EQ(text("RewardLine")->text, "");
}

}  // namespace
