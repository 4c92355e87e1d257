#include "common/terminal.hpp"

#include <gtest/gtest.h>

namespace quillstrand {
namespace {

TEST(TerminalSafe, NeutralisesEveryControlThatCanDriveATerminal) {
  const struct {
    std::string_view name, input, expected;
  } cases[] = {
      {"escape sequence", "\x1b]0;pwned\x07", "\\u{1b}]0;pwned\\u{7}"},
      {"line feed and tab stay", "a\n\tb", "a\n\tb"},
      {"carriage return", "a\rb", "a\\u{d}b"},
      {"DEL", "\x7f", "\\u{7f}"},
      {"C1 CSI", "\u009B2J", "\\u{9b}2J"},
      {"NUL", std::string_view("a\0b", 3), "a\\u{0}b"},
      {"everything else unchanged", "é \u200B \u00A0 \"q\" \\", "é \u200B \u00A0 \"q\" \\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminal_safe(c.input), c.expected);
  }
}

}  // namespace
}  // namespace quillstrand
