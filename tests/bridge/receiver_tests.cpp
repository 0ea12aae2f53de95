/*
 * Checks what the bridge's receiver does with messages from the host: a reward key runs the
 * callback that the scene's sender registered for it, and a custom reward text is parsed into an
 * amount and added to the saved coins. Tests call the receiver directly and judge by callbacks,
 * log entries and the save file. The last tests load several scenes to check which receivers
 * survive, since a receiver outlives its scene while the sender and its callbacks do not.
 */
#include <gtest/gtest.h>

#include <optional>

#include "bridge_fixture.h"
#include "state/ZEP_SaveLoad.h"

namespace {

class ReceiverTest : public BridgeTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, as it makes the engine and the bridge. Clearing the log
    // last leaves a test with just the entries it causes itself.
    BridgeTest::SetUp();
    enter(add_scene("Menu", [](rw::Engine& e) {
      add_sender(e);
      add_receiver(e);
    }));
    sender = SendMsgAndroidUtil::Instance(*engine);
    receiver = ReciveAndroidMsgUtil::Instance(*engine);
    ASSERT_NE(sender, nullptr);
    ASSERT_NE(receiver, nullptr);
    log.clear();
  }
  SendMsgAndroidUtil* sender = nullptr;
  ReciveAndroidMsgUtil* receiver = nullptr;
};

TEST_F(ReceiverTest, RegisteredKeyRunsItsCallbackEveryTimeItArrives) {
  int runs = 0;
  // Type "Coins" is registered under the key "RewardCoins", the same text that is sent to the
  // host. Running the callback does not remove it, so a second arrival runs it again.
  sender->ClickWatchAdBtn("Coins", [&] { ++runs; });
  receiver->GetAndroidMsg("RewardCoins");
  receiver->GetAndroidMsg("RewardCoins");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(log.texts(rw::LogLevel::Info), (std::vector<std::string>{"有参奖励发放!", "有参奖励发放!"}));
  EXPECT_TRUE(log.texts(rw::LogLevel::Error).empty());
}

TEST_F(ReceiverTest, UnknownOrDifferentlyCasedKeyRunsNothingAndLogsTheKey) {
  int runs = 0;
  sender->ClickWatchAdBtn("Coins", [&] { ++runs; });
  // Keys must match exactly: one differs in case, one names a type never requested, and one lacks
  // the "Reward" prefix.
  receiver->GetAndroidMsg("rewardcoins");
  receiver->GetAndroidMsg("RewardGems");
  receiver->GetAndroidMsg("Coins");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(log.texts(rw::LogLevel::Error),
            (std::vector<std::string>{"参数异常或未注册Action:rewardcoins", "参数异常或未注册Action:RewardGems",
                                      "参数异常或未注册Action:Coins"}));
  EXPECT_TRUE(log.texts(rw::LogLevel::Info).empty());
}

TEST_F(ReceiverTest, KeyBeforeAnyRewardRequestFindsNoMap) {
  receiver->GetAndroidMsg("RewardCoins");
  EXPECT_EQ(log.texts(rw::LogLevel::Error), std::vector<std::string>{"参数异常或未注册Action:RewardCoins"});
}

TEST_F(ReceiverTest, EmptyCallbackCountsAsNoneRegistered) {
  // nullptr becomes an empty std::function, and calling one would throw; the receiver logs the key
  // as unregistered instead.
  sender->ClickWatchAdBtn("Coins", nullptr);
  receiver->GetAndroidMsg("RewardCoins");
  EXPECT_EQ(log.texts(rw::LogLevel::Error), std::vector<std::string>{"参数异常或未注册Action:RewardCoins"});
}

TEST_F(ReceiverTest, CallbackIsGoneWithTheSceneThatRegisteredIt) {
  int runs = 0;
  sender->ClickWatchAdBtn("Coins", [&] { ++runs; });
  // The old sender goes with its scene, so the sender pointer must not be used after this; the
  // receiver survives the load and its pointer stays valid.
  enter(add_scene("Level", add_sender));
  receiver->GetAndroidMsg("RewardCoins");
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(log.count("参数异常或未注册Action:RewardCoins"), 1);
}

struct AmountCase {
  const char* text;
  std::optional<int32_t> granted;
  // The one log entry expected, or none when empty.
  rw::LogLevel level;
  const char* log;
};

constexpr auto I = rw::LogLevel::Info;
constexpr auto E = rw::LogLevel::Error;

class CustomRewardCases : public ReceiverTest, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(CustomRewardCases, AmountAfterTheLastLowercaseMIsGrantedOrRefused) {
  const AmountCase& c = GetParam();
  std::vector<int32_t> granted;
  // Takes the place of the receiver's own handler, so no coins are touched. Collecting the amounts
  // in a vector also catches a handler called twice.
  receiver->rewardAct = [&](int32_t amount) { granted.push_back(amount); };
  receiver->CustomReward(c.text);
  EXPECT_EQ(granted, c.granted ? std::vector<int32_t>{*c.granted} : std::vector<int32_t>{});
  const auto entries = log.entries();
  if (std::string(c.log).empty()) {
    EXPECT_TRUE(entries.empty());
  } else {
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, c.level);
    EXPECT_EQ(entries[0].text, c.log);
  }
}

// The amount is the text after the last lowercase m, or the whole text without one: "m1m2m30"
// gives 30, while "5M" is parsed whole and refused. "coinsm" has nothing after the m and counts as
// missing; "m " has a space there and counts as invalid. The zero forms are dropped without a call
// or a log entry.
const AmountCase kAmountCases[] = {
    {"5", 5, I, "自定义:5"},
    {"gem5", 5, I, "自定义:5"},
    {"m", std::nullopt, E, "未添加数量"},
    {"coinsm", std::nullopt, E, "未添加数量"},
    {"", std::nullopt, E, "未添加数量"},
    {"m1m2m30", 30, I, "自定义:30"},
    {"m12m", std::nullopt, E, "未添加数量"},
    {"0", std::nullopt, I, ""},
    {"m0", std::nullopt, I, ""},
    {"-0", std::nullopt, I, ""},
    {"-3", -3, I, "自定义:-3"},
    {"m-25", -25, I, "自定义:-25"},
    {" 12 ", 12, I, "自定义:12"},
    {"m\t12\n", 12, I, "自定义:12"},
    {"+7", 7, I, "自定义:7"},
    {"007", 7, I, "自定义:7"},
    {"2147483647", 2147483647, I, "自定义:2147483647"},
    {"-2147483648", INT32_MIN, I, "自定义:-2147483648"},
    {"2147483648", std::nullopt, E, "奖励数量无效:2147483648"},
    {"99999999999", std::nullopt, E, "奖励数量无效:99999999999"},
    {"m99999999999", std::nullopt, E, "奖励数量无效:m99999999999"},
    {"12a", std::nullopt, E, "奖励数量无效:12a"},
    {"5M", std::nullopt, E, "奖励数量无效:5M"},
    {"1 2", std::nullopt, E, "奖励数量无效:1 2"},
    {"- 5", std::nullopt, E, "奖励数量无效:- 5"},
    {"+-5", std::nullopt, E, "奖励数量无效:+-5"},
    {"-", std::nullopt, E, "奖励数量无效:-"},
    {"m ", std::nullopt, E, "奖励数量无效:m "},
    {"1.5", std::nullopt, E, "奖励数量无效:1.5"},
};

INSTANTIATE_TEST_SUITE_P(Table, CustomRewardCases, ::testing::ValuesIn(kAmountCases));

TEST_F(ReceiverTest, CustomRewardWithoutHandlerOnlyLogsTheAmount) {
  // A null handler is allowed: the amount is still parsed and logged, and no save data is created.
  receiver->rewardAct = nullptr;
  receiver->CustomReward("m40");
  EXPECT_EQ(log.texts(rw::LogLevel::Info), std::vector<std::string>{"自定义:40"});
  EXPECT_EQ(SaveData::Instance, nullptr) << "no progress touched";
}

// The surviving receiver's own handler: coins into the loaded progress, saved at once.
struct CoinCase {
  const char* name;
  std::int32_t balance;
  const char* text;
  std::int32_t balance_after;
  bool refused;
};
void PrintTo(const CoinCase& c, std::ostream* os) { *os << c.name; }

class CustomRewardCoins : public ReceiverTest, public ::testing::WithParamInterface<CoinCase> {};

TEST_P(CustomRewardCoins, AddsTheAmountAndSavesOrRefusesAndChangesNothing) {
  const CoinCase& c = GetParam();
  SaveData::Instance = std::make_shared<SaveData>();
  ZEP_SaveLoad::LoadProgress();
  // Marks the progress as loaded, so the receiver works on the balance set below instead of
  // loading it from the file first.
  GameManager::Instance().Initialized = true;
  SaveData::Instance->Level = 3;
  SaveData::Instance->Coins = c.balance;
  // Puts the starting balance in the file, so a refused amount can be checked against a file that
  // holds the old value.
  ZEP_SaveLoad::SaveProgress();
  log.clear();

  receiver->CustomReward(c.text);

  EXPECT_EQ(SaveData::Instance->Coins, c.balance_after);
  const rw::SaveFileRead saved = rw::read_save_file(data_dir.path / "SavedGame.gd");
  EXPECT_EQ(saved.record.Coins, c.balance_after) << "the file holds the balance at once";
  EXPECT_EQ(saved.record.Level, 3);
  EXPECT_EQ(log.texts(rw::LogLevel::Warning).size(), c.refused ? 1u : 0u);
}

// The limits are zero and the int32 maximum, both included: 2147483640 + 7 is exactly 2147483647
// and passes, while adding 8 would overflow and is refused; 20 - 20 reaches 0 and passes, 10 - 11
// falls below it and is refused.
const CoinCase kCoinCases[] = {
    {"Adds", 10, "m40", 50, false},
    {"TakesAway", 50, "m-20", 30, false},
    {"TakesAwayToZero", 20, "-20", 0, false},
    {"BelowZeroIsRefused", 10, "m-11", 10, true},
    {"ReachesTheTop", 2147483640, "7", 2147483647, false},
    {"PastThirtyTwoBitsIsRefused", 2147483640, "8", 2147483640, true},
    {"ALargeAmountOnAnEmptyBalance", 0, "2147483647", 2147483647, false},
};

INSTANTIATE_TEST_SUITE_P(Table, CustomRewardCoins, ::testing::ValuesIn(kCoinCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReceiverTest, ACustomRewardBeforeAnySceneLoadedTheProgressLoadsItFirst) {
  SaveData::Instance = std::make_shared<SaveData>();
  SaveData::Instance->Level = 4;
  SaveData::Instance->Coins = 5;
  ZEP_SaveLoad::SaveProgress();
  // With the object in memory gone, level 4 and the 5 coins can come only from the file; 5 + 15
  // gives the 20 expected below.
  SaveData::Instance.reset();
  ASSERT_FALSE(GameManager::Instance().Initialized);

  receiver->CustomReward("m15");

  EXPECT_TRUE(GameManager::Instance().Initialized);
  ASSERT_NE(SaveData::Instance, nullptr);
  EXPECT_EQ(SaveData::Instance->Level, 4) << "the player's level is kept";
  EXPECT_EQ(SaveData::Instance->Coins, 20);
  EXPECT_EQ(rw::read_save_file(data_dir.path / "SavedGame.gd").record.Coins, 20);
}

// The mark rule: the first receiver survives; a copy made again in its scene removes itself.
TEST_F(BridgeTest, ReturningToTheReceiversSceneLeavesExactlyOneReceiver) {
  const int menu = add_scene("Menu", add_receiver);
  const int level = add_scene("Level", [](rw::Engine&) {});
  enter(menu);
  rw::Ref<ReciveAndroidMsgUtil> first(ReciveAndroidMsgUtil::Instance(*engine));
  ASSERT_TRUE(first);
  enter(level);
  EXPECT_EQ(engine->find_objects_of_type<ReciveAndroidMsgUtil>().size(), 1u);
  // Each return makes another receiver in the menu, which removes itself; the comparison with
  // first shows that the original stays, not the copy.
  enter(menu);
  enter(menu);
  const auto receivers = engine->find_objects_of_type<ReciveAndroidMsgUtil>();
  ASSERT_EQ(receivers.size(), 1u);
  EXPECT_EQ(receivers[0], first.get());
}

TEST_F(BridgeTest, AReceiverInTheSameSceneOfALaterRunSurvivesSinceTheEarlierRunsMarkWentWithIt) {
  enter(add_scene("Menu", add_receiver));
  ASSERT_NE(ReciveAndroidMsgUtil::Instance(*engine), nullptr);
  engine = std::make_unique<rw::Engine>();  // the next run, with nothing reset by hand
  enter(add_scene("Menu", add_receiver));
  EXPECT_EQ(engine->find_objects_of_type<ReciveAndroidMsgUtil>().size(), 1u);
  EXPECT_NE(ReciveAndroidMsgUtil::Instance(*engine), nullptr);
}

TEST_F(BridgeTest, SecondReceiverInOneSceneRemovesItself) {
  enter(add_scene("Menu", [](rw::Engine& e) {
    add_receiver(e);
    add_receiver(e);
  }));
  EXPECT_EQ(engine->find_objects_of_type<ReciveAndroidMsgUtil>().size(), 1u);
}

// Only the latest mark counts: Menu leaves one receiver, Shop adds a second and takes over the
// mark, and Level adds none.
TEST_F(BridgeTest, ReceiverOfAnotherSceneAlsoSurvivesAndMovesTheMark) {
  const int menu = add_scene("Menu", add_receiver);
  const int shop = add_scene("Shop", add_receiver);
  const int level = add_scene("Level", [](rw::Engine&) {});
  enter(menu);
  enter(shop);
  enter(level);
  EXPECT_EQ(engine->find_objects_of_type<ReciveAndroidMsgUtil>().size(), 2u);
  // The mark now names "Shop", so the menu's copy survives once more.
  enter(menu);
  EXPECT_EQ(engine->find_objects_of_type<ReciveAndroidMsgUtil>().size(), 3u);
}

}  // namespace
