/*
 * Checks how parse_options turns a list of arguments into an optional Options value. Accepted
 * lines are inspected field by field, while refused ones must yield no value and leave an exact
 * message in the caller's error string. Each call starts with a fresh error string, so a message
 * cannot carry over from an earlier one.
 */
#include <gtest/gtest.h>

#include "app/options.h"

using rw::parse_options;

TEST(Options, ReadTheGameOptions) {
  std::string error;
  auto o = parse_options({"--headless", "--autoplay", "--level", "3", "--data-dir", "/tmp/x", "--host", "none",
                          "--host-log", "-", "--mute"},
                         error);
  ASSERT_TRUE(o) << error;
  EXPECT_TRUE(o->headless);
  EXPECT_TRUE(o->autoplay);
  EXPECT_EQ(o->level, 3);
  EXPECT_EQ(o->data_dir, "/tmp/x");
  EXPECT_EQ(o->host, "none");
  EXPECT_EQ(o->host_log, "-");
  EXPECT_TRUE(o->mute);
}

TEST(Options, RecordAndReplayTakeAFileEach) {
  std::string error;
  auto o = parse_options({"--headless", "--replay", "in.rec", "--record", "out.rec"}, error);
  ASSERT_TRUE(o) << error;
  EXPECT_EQ(o->replay, "in.rec");
  EXPECT_EQ(o->record, "out.rec");
}

TEST(Options, ProgressTakesTheRestOfTheLine) {
  std::string error;
  auto o = parse_options({"progress", "--reset", "--data-dir", "d"}, error);
  ASSERT_TRUE(o);
  // progress is optional too, so it is checked before the comparison dereferences it. What follows
  // the word stays in order as plain words, even --data-dir and its value.
  ASSERT_TRUE(o->progress);
  EXPECT_EQ(*o->progress, (std::vector<std::string>{"--reset", "--data-dir", "d"}));
}

TEST(Options, BadUsageIsRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // A missing value and an empty one are separate refusals: --data-dir alone "needs a value", with
  // "" it "needs a folder".
  const Case cases[] = {
      {{"--level", "2"}, "--level goes with --autoplay"},
      {{"--autoplay", "--level", "zero"}, "--level takes a level number from 1"},
      {{"--autoplay", "--level", "0"}, "--level takes a level number from 1"},
      {{"--host", "carrier-pigeon"}, "--host takes desktop, jni or none"},
      {{"--frames"}, "--frames needs a value"},
      {{"--frames", "-3"}, "--frames takes a positive number"},
      {{"--bogus"}, "unknown option \"--bogus\""},
      {{"--data-dir", ""}, "--data-dir needs a folder"},
      {{"--data-dir"}, "--data-dir needs a value"},
      {{"--record"}, "--record needs a value"},
      {{"--replay", ""}, "--replay needs a file"},
      {{"--autoplay", "--replay", "run.rec"}, "--replay plays a recorded run; it does not go with --autoplay"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_options(c.args, error));
    EXPECT_EQ(error, c.error);
  }
}
