#include "common/quoted.hpp"

#include <gtest/gtest.h>

namespace quillstrand {
namespace {

TEST(Quoted, EscapesOnlyWhatCannotBeSeen) {
  const struct {
    std::string_view name, input, expected;
  } cases[] = {
      {"plain text stays", "Résumé l'été", "\"Résumé l'été\""},
      {"backslash and quote", "a\\b\"c", "\"a\\\\b\\\"c\""},
      {"tab, CR, LF, NUL", std::string_view("\t\r\n\0", 4), "\"\\t\\r\\n\\0\""},
      {"other control", "\x1b[31m", "\"\\u{1b}[31m\""},
      {"DEL is a control", "\x7f", "\"\\u{7f}\""},
      {"format char (zero-width space)", "a\u200Bb", "\"a\\u{200b}b\""},
      {"private use", "\uE000", "\"\\u{e000}\""},
      {"unassigned", "\U0003FFFD", "\"\\u{3fffd}\""},
      {"line and paragraph separators", "\u2028\u2029", "\"\\u{2028}\\u{2029}\""},
      {"no-break space is a space separator", "a\u00A0b", "\"a\\u{a0}b\""},
      {"ordinary space stays", "a b", "\"a b\""},
      {"combining mark", "e\u0301", "\"e\\u{301}\""},
      {"tag character (format)", "\U000E0041", "\"\\u{e0041}\""},
      {"emoji stays", "😀", "\"😀\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quoted(c.input), c.expected);
  }
}

}  // namespace
}  // namespace quillstrand
