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
      {"bidi overrides and isolates", "a\u202Eb\u2066c\u2069", "a\\u{202e}b\\u{2066}c\\u{2069}"},
      {"zero-width characters", "a\u200Bb\u200Fc\u2060d\uFEFF", "a\\u{200b}b\\u{200f}c\\u{2060}d\\u{feff}"},
      {"everything else unchanged", "é \u00A0 \u2028 \u200A \"q\" \\", "é \u00A0 \u2028 \u200A \"q\" \\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No-break space, line separator, hair space, quotes and backslashes are left alone here,
    // unlike in quoted.
    EXPECT_EQ(terminal_safe(c.input), c.expected);
    // A piece on one line is escaped the same way, line feeds aside.
    if (c.input.find('\n') == std::string_view::npos) {
      EXPECT_EQ(terminal_line(c.input), c.expected);
    }
  }
}

TEST(TerminalLine, KeepsAPieceOnItsLineAndWithinItsBound) {
  const struct {
    std::string_view name, input;
    std::size_t max_chars;
    std::string_view expected;
  } cases[] = {
      {"forged guard line", "x\nAllow — ok", 100, "x\\u{a}Allow — ok"},
      {"forged report line", "ok\r\nCopiable    : oui", 100, "ok\\u{d}\\u{a}Copiable    : oui"},
      {"cut in characters", "éééé", 2, "éé…"},
      {"exactly at the bound", "éé", 2, "éé"},
      {"escapes count as one character", "\n\n\n", 2, "\\u{a}\\u{a}…"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terminal_line(c.input, c.max_chars), c.expected);
  }
}

}  // namespace
}  // namespace quillstrand
