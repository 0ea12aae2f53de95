// Log lines carry outside data (paths, a save's class name, console lines):
// what reaches the terminal must not be able to drive it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/log.h"
#include "support/temp_folder.h"

namespace {

struct EscapeCase {
  const char* name;
  // A std::string because one case contains a zero byte, which would end a C string.
  std::string text;
  std::string shown;
};
// gtest finds this overload by argument type and prints the case's name instead of the raw bytes
// of the struct.
void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class TerminalEscape : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(TerminalEscape, ControlCharactersAndBrokenUtf8BecomeVisibleEscapes) {
  EXPECT_EQ(rw::escape_control_characters(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalEscape,
    ::testing::Values(
        EscapeCase{"PlainText", "Save file /a b/SavedGame.gd", "Save file /a b/SavedGame.gd"},
        EscapeCase{"Utf8IsKept", "参数异常或未注册Action: Straße ✓ 🚧", "参数异常或未注册Action: Straße ✓ 🚧"},
        EscapeCase{"LineBreaksAndTab", "a\nb\rc\td", "a\\nb\\rc\\td"},
        EscapeCase{"EscapeSequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        EscapeCase{"NulAndDel", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        EscapeCase{"C1ControlsInUtf8", "\xc2\x9b" "31m\xc2\x85", "\\u009b31m\\u0085"},
        EscapeCase{"FirstPrintableAfterC1", "\xc2\xa0", "\xc2\xa0"},
        EscapeCase{"RawC1Byte", "\x9b" "31m", "\\x9b31m"},
        EscapeCase{"TruncatedSequence", "ok\xe2\x9c", "ok\\xe2\\x9c"},
        EscapeCase{"OverlongAndSurrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LogToTerminal, StandardErrorGetsOneEscapedLinePerEntryWhileCapturesGetTheText) {
  TempFolder dir;
  const std::string file = (dir.path / "stderr.txt").string();
  // Sends out text buffered earlier, before the stream changes its target.
  std::fflush(stderr);
  // Keeps the real standard error open under another number while the stream writes to the file.
  const int saved = ::dup(2);
  ASSERT_TRUE(std::freopen(file.c_str(), "w", stderr));
  rw::log_warning("class \"\x1b[31mEvil\nline\"");
  std::fflush(stderr);
  // Must come after the flush, or text still in the buffer would miss the file.
  ASSERT_EQ(::dup2(saved, 2), 2);
  ::close(saved);

  EXPECT_EQ(read_text(file), "[warning] class \"\\x1b[31mEvil\\nline\"\n");

  // Captures receive the raw text, so escaping belongs to the terminal output and not to the
  // entry.
  rw::LogCapture capture;
  rw::log_warning("\x1b[31m");
  EXPECT_TRUE(capture.contains(rw::LogLevel::Warning, "\x1b[31m"));
}

}  // namespace
