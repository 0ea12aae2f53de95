// The platform services' forms: the alerts, the ad service, and the address
// opener run against a tiny script that records the arguments it was started
// with.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/log.h"
#include "engine/engine.h"
#include "engine/platform/platform.h"

using namespace rw;
namespace fs = std::filesystem;

namespace {

// Compares the whole list of Info lines, so an extra, missing or reordered line fails. The second
// call must log again although the service is already initialised.
TEST(AdServiceTest, TheDesktopFormLogsEachInitialisationWithItsConsent) {
  LogCapture log;
  DesktopAdService ads;
  ads.initialize(false);
  ads.initialize(true);
  EXPECT_EQ(log.texts(LogLevel::Info), (std::vector<std::string>{"ad service initialised, user consent: no",
                                                                  "ad service initialised, user consent: yes"}));
}

// The later call replaces the stored consent (false, then true) and still counts, so a repeated
// initialisation is neither ignored nor merged with the first.
TEST(AdServiceTest, TheRecordingFormKeepsEachInitialisationWithItsConsent) {
  RecordingAdService ads;
  EXPECT_FALSE(ads.initialized());
  ads.initialize(false);
  EXPECT_TRUE(ads.initialized());
  EXPECT_FALSE(ads.consent());
  ads.initialize(true);
  EXPECT_TRUE(ads.consent());
  EXPECT_EQ(ads.initialize_count(), 2);
}

// The second alert queues behind the first, and dismiss() brings it forward. The history must
// still hold both once the queue is empty, in the order they were shown.
TEST(DialogsTest, AlertsWaitTheirTurnAndTheRecordingFormKeepsEveryOne) {
  RecordingDialogs dialogs;
  EXPECT_EQ(dialogs.current(), nullptr);
  dialogs.show_alert("Alert", "first", "Ok");
  dialogs.show_alert("Alert", "second", "Ok");
  // Fatal on failure because the next line dereferences current(), which is null when no alert is
  // up.
  ASSERT_TRUE(dialogs.showing());
  EXPECT_EQ(dialogs.current()->message, "first");
  dialogs.dismiss();
  EXPECT_EQ(dialogs.current()->message, "second");
  dialogs.dismiss();
  EXPECT_FALSE(dialogs.showing());
  EXPECT_EQ(dialogs.history(),
            (std::vector<Dialogs::Alert>{{"Alert", "first", "Ok"}, {"Alert", "second", "Ok"}}));
}

// A refused address returns false, stays out of opened() and logs one warning, while the accepted
// one adds no warning of its own.
TEST(RecordingUrlOpenerTest, KeepsTheAddressesItOpensAndRefusesWhatTheDesktopWould) {
  LogCapture log;
  RecordingUrlOpener opener;
  EXPECT_TRUE(opener.open("https://example.com/privacy"));
  EXPECT_FALSE(opener.open("file:///etc/passwd"));
  EXPECT_EQ(opener.opened(), (std::vector<std::string>{"https://example.com/privacy"}));
  EXPECT_EQ(log.texts(LogLevel::Warning).size(), 1u);
}

// The desktop half checks the concrete type behind each service interface. The recording half
// compares addresses instead, so what a test reads through `forms` is the very object the engine
// uses.
TEST(InstallPlatform, EachFormBecomesTheEnginesServices) {
  Engine desktop;
  install_desktop_platform(desktop);
  EXPECT_NE(dynamic_cast<InGameAlert*>(desktop.service<Dialogs>()), nullptr);
  EXPECT_NE(dynamic_cast<DesktopAdService*>(desktop.service<AdService>()), nullptr);
  EXPECT_NE(dynamic_cast<SpawnUrlOpener*>(desktop.service<UrlOpener>()), nullptr);
  Engine tests;
  RecordingPlatform forms = install_recording_platform(tests);
  EXPECT_EQ(tests.service<Dialogs>(), &forms.dialogs);
  EXPECT_EQ(tests.service<AdService>(), &forms.ads);
  EXPECT_EQ(tests.service<UrlOpener>(), &forms.opener);
}

// Gives each test its own temporary directory and a script that stands in for the address opener.
// What the script was started with comes back through the `args` file, read by recorded(), and
// wait_for_exit() must succeed before that file can be relied on.
class UrlOpenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rw_ui_opener_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    // The script builds its output in args.tmp and renames it at the end, so once this path exists
    // its contents are complete.
    record = dir / "args";
    // Writes the argument count, then each argument on a line of its own;
    // waits (bounded) for the file "go" when it exists as a directory flag.
    write_script("opener", "#!/bin/sh\n"
                           "if [ -d \"" + (dir / "hold").string() + "\" ]; then\n"
                           "  i=0; while [ ! -e \"" + (dir / "go").string() + "\" ] && [ $i -lt 400 ]; do sleep 0.025; i=$((i+1)); done\n"
                           "fi\n"
                           "printf '%s\\n' \"$#\" > \"" + record.string() + ".tmp\"\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + record.string() + ".tmp\"; done\n"
                           "mv \"" + record.string() + ".tmp\" \"" + record.string() + "\"\n");
    opener.set_program((dir / "opener").string());
  }
  void TearDown() override {
    // Comes before the removal because a script that is still running would go on using files in
    // the directory.
    wait_for_exit();
    fs::remove_all(dir);
  }
  void write_script(const std::string& name, const std::string& body) {
    // The stream is a temporary, closed at the end of this statement. The script is therefore
    // fully written, and no longer open for writing, before anything tries to execute it.
    std::ofstream(dir / name) << body;
    fs::permissions(dir / name, fs::perms::owner_all);
  }
  /// Reaps until no opener runs (bounded, so a broken opener fails the test).
  bool wait_for_exit() {
    // At most 1000 rounds of 10 ms, about 10 seconds. The held script gives up after 400 sleeps of
    // 25 ms, also about 10 seconds. With nothing running the loop ends at once.
    for (int i = 0; i < 1000 && opener.running() > 0; ++i) {
      opener.update();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return opener.running() == 0;
  }
  // The first line is the argument count and the rest are the arguments. A missing file gives an
  // empty list, which cannot equal an expected record.
  std::vector<std::string> recorded() const {
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path dir, record;
  SpawnUrlOpener opener;
  LogCapture log;
};

// The address is a std::string and not a C string, so that one case can carry a NUL in its middle.
struct RefusedCase {
  const char* name;
  std::string url;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }


// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusedAddress : public UrlOpenerTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedAddress, IsNotOpenedAndLogsAWarning) {
  EXPECT_FALSE(opener.open(GetParam().url));
  EXPECT_EQ(opener.running(), 0u);
  const auto warnings = log.texts(LogLevel::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("only http and https addresses are"), std::string::npos);
  // The ControlCharacter case has a line break in its address, and the warning must still be a
  // single log line.
  EXPECT_EQ(warnings[0].find('\n'), std::string::npos);
  EXPECT_FALSE(fs::exists(record));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedAddress,
    ::testing::Values(RefusedCase{"Empty", ""}, RefusedCase{"SchemeOnly", "http"},
                      RefusedCase{"HttpWithoutSlashes", "http:example.com"},
                      RefusedCase{"NothingAfterTheScheme", "https://"}, RefusedCase{"File", "file:///etc/passwd"},
                      RefusedCase{"Javascript", "javascript:alert(1)"}, RefusedCase{"Ftp", "ftp://example.com"},
                      RefusedCase{"LeadingSpace", " https://example.com"},
                      RefusedCase{"ShellCommand", "xdg-open https://example.com"},
                      RefusedCase{"ControlCharacter", "https://example.com/\nrm -rf x"},
                      RefusedCase{"EmbeddedNul", std::string("https://a\0b", 11)}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenedCase {
  const char* name;
  const char* url;
};
void PrintTo(const OpenedCase& c, std::ostream* os) { *os << c.name; }


class OpenedAddress : public UrlOpenerTest, public ::testing::WithParamInterface<OpenedCase> {};

// The recorded count "1" shows that the address was not split at its spaces, and the equal text
// shows that nothing in it was expanded, escaped or changed in case.
TEST_P(OpenedAddress, ReachesTheOpenerAsOneUnchangedArgument) {
  const std::string url = GetParam().url;
  ASSERT_TRUE(opener.open(url));
  ASSERT_TRUE(wait_for_exit());
  EXPECT_EQ(recorded(), (std::vector<std::string>{"1", url}));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
  EXPECT_TRUE(log.texts(LogLevel::Warning).empty());
}

// The upper-case case shows that the scheme is matched without regard to case. The last address
// would be split or partly run if a shell ever interpreted it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenedAddress,
    ::testing::Values(OpenedCase{"Https", "https://example.com/privacy"},
                      OpenedCase{"UpperCaseHttp", "HTTP://Example.com/Terms?a=1&b=2"},
                      OpenedCase{"SpacesAndShellMetacharacters",
                                 "https://example.com/a b;touch pwned & $(touch pwned) `touch pwned` | > pwned '\"*"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UrlOpenerTest, OpenReturnsWhileTheOpenerStillRunsAndUpdateCollectsItLater) {
  // Has to exist before open(), since the script looks for it only once, at its start.
  fs::create_directory(dir / "hold");
  ASSERT_TRUE(opener.open("https://example.com"));
  // The opener is held until "go" exists, so open() cannot have waited for it.
  EXPECT_EQ(opener.running(), 1u);
  // An update while the script is still held must return without waiting and must keep counting it
  // as running.
  opener.update();
  EXPECT_EQ(opener.running(), 1u);
  EXPECT_FALSE(fs::exists(record));
  // Only the file's existence matters to the script, so it is left empty.
  std::ofstream(dir / "go") << "";
  ASSERT_TRUE(wait_for_exit());
  EXPECT_EQ(recorded(), (std::vector<std::string>{"1", "https://example.com"}));
}

// Covers a path that does not exist and a file that exists without execute permission. Both must
// be reported by open() itself, with nothing left to collect.
TEST_F(UrlOpenerTest, OpenerThatCannotStartLogsAWarning) {
  write_script("not_executable", "#!/bin/sh\n");
  fs::permissions(dir / "not_executable", fs::perms::owner_read | fs::perms::owner_write);
  for (const fs::path& program : {dir / "missing" / "opener", dir / "not_executable"}) {
    SCOPED_TRACE(program.string());
    // Drops the previous round's warning so that the count of one below holds for each program.
    log.clear();
    opener.set_program(program.string());
    EXPECT_FALSE(opener.open("https://example.com"));
    EXPECT_EQ(opener.running(), 0u);
    const auto warnings = log.texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 can match only at the very start, so this checks that the warning
    // begins with the text.
    EXPECT_EQ(warnings[0].rfind("could not start \"" + program.string() + "\"", 0), 0u) << warnings[0];
  }
}

// Starting succeeds here, so open() returns true. The exit status is known only once update() has
// collected the process, which is why the log is checked after the wait.
TEST_F(UrlOpenerTest, OpenerThatFailsLogsAWarningWhenCollected) {
  write_script("failing", "#!/bin/sh\nexit 3\n");
  opener.set_program((dir / "failing").string());
  ASSERT_TRUE(opener.open("https://example.com"));
  ASSERT_TRUE(wait_for_exit());
  EXPECT_TRUE(log.contains(LogLevel::Warning,
                           "address opener \"" + (dir / "failing").string() + "\" exited with status 3"));
}

// Nothing here calls update() on the service, so its count can fall only through engine.step().
// The loop has to see the script finish, because TearDown waits for the fixture's own opener and
// not for this one.
TEST_F(UrlOpenerTest, EngineFramesCollectTheOpenersOfTheInstalledService) {
  Engine engine;
  install_desktop_platform(engine);
  auto& service = dynamic_cast<SpawnUrlOpener&>(*engine.service<UrlOpener>());
  service.set_program((dir / "opener").string());
  ASSERT_TRUE(service.open("https://example.com"));
  for (int i = 0; i < 1000 && service.running() > 0; ++i) {
    engine.step(0.016f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(service.running(), 0u);
  EXPECT_EQ(recorded(), (std::vector<std::string>{"1", "https://example.com"}));
}

// Builds a new opener after each change to the environment. The closing unsetenv keeps the test
// value from reaching later tests in the same process.
TEST(UrlOpenerProgram, IsXdgOpenUnlessTheEnvironmentNamesAnother) {
  unsetenv("ROADWORKS_URL_OPENER");
  EXPECT_EQ(SpawnUrlOpener().program(), "xdg-open");
  setenv("ROADWORKS_URL_OPENER", "/opt/test/opener", 1);
  EXPECT_EQ(SpawnUrlOpener().program(), "/opt/test/opener");
  unsetenv("ROADWORKS_URL_OPENER");
}

}  // namespace
