// The jni back-end on a machine without Java: its own process, so that no test
// before it has loaded a Java VM.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/host/host_bridge.h"
#include "engine/log.h"

namespace rw {
namespace {

// Points the Java search at an empty directory of its own. The process id in the name keeps test
// processes running side by side apart.
class NoJava : public ::testing::Test {
 protected:
  void SetUp() override {
    empty_home_ = std::filesystem::temp_directory_path() /
                  ("rw_no_java_" + std::to_string(::getpid()));
    std::filesystem::create_directories(empty_home_);
    options_.java_homes = {empty_home_.string()};
  }
  void TearDown() override { std::filesystem::remove_all(empty_home_); }

  std::filesystem::path empty_home_;
  HostOptions options_;
};

TEST_F(NoJava, JniFallsBackToNoneWithAOneLineReasonNamingWhereItLooked) {
  LogCapture capture;
  std::string warning;
  // Failing to find Java is no hard error: the caller still gets a usable object, the "none"
  // back-end, whose create_object returns null with a reason.
  auto bridge = make_host_bridge("jni", options_, warning);
  ASSERT_NE(bridge, nullptr);
  EXPECT_EQ(bridge->backend_name(), "none");
  EXPECT_EQ(warning.find('\n'), std::string::npos);
  EXPECT_NE(warning.find(empty_home_.string() + "/lib/server/libjvm.so"), std::string::npos)
      << warning;
  // The text handed back is also logged, exactly once and unchanged.
  EXPECT_EQ(capture.texts(LogLevel::Warning), std::vector<std::string>{warning});

  std::string error;
  EXPECT_EQ(bridge->create_object("com.android.boot.faker.AndroidHelper", error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(NoJava, ALibraryThatIsNotAJavaVmIsReportedAndNotUsed) {
  std::filesystem::create_directories(empty_home_ / "lib" / "server");
  {
    // The inner block closes the stream, so the text is in the file before the bridge tries to
    // load it. The path is found this time but loading fails, and the warning adds a reason in
    // brackets after the file name.
    std::ofstream fake(empty_home_ / "lib" / "server" / "libjvm.so");
    fake << "not a shared object";
  }
  std::string warning;
  auto bridge = make_host_bridge("jni", options_, warning);
  EXPECT_EQ(bridge->backend_name(), "none");
  EXPECT_NE(warning.find("libjvm.so ("), std::string::npos) << warning;
}

}  // namespace
}  // namespace rw
