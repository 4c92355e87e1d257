/*
 * Checks prompt preparation: blanks are stripped from both ends only, text is truncated on UTF-8
 * character boundaries, and prepare_prompt strips first, then rejects fewer than 20 characters or
 * cuts to 3,000, counting characters rather than bytes. Rejections carry the character count
 * received, and describe turns that count into the exact French error text.
 */
#include "input/prepare.hpp"

#include "common/utf8.hpp"

#include <gtest/gtest.h>

namespace quillstrand {
namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Unicode spaces and the information separators count as blanks, but zero-width space and BOM do
// not, so they survive at either end.
TEST(StripBlanks, RemovesTheStripSetAtBothEndsOnly) {
  const struct {
    std::string_view name, input, expected;
  } cases[] = {
      {"spaces", "  abc  ", "abc"},
      {"unicode white space", "\u00A0\u3000abc\u2029\u0085", "abc"},
      {"information separators", "\x1f\x1c" "abc\x1d\x1e", "abc"},
      {"vertical tab and form feed", "\v\fabc\r\n", "abc"},
      {"inside untouched", " a  b\n\nc ", "a  b\n\nc"},
      {"zero-width space stays", "\u200Babc ", "\u200Babc"},
      {"BOM stays", "\uFEFFabc", "\uFEFFabc"},
      {"only blanks", " \t\n\u00A0\u3000", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strip_blanks(c.input), c.expected);
  }
}

TEST(TruncateChars, CutsOnCharacterBoundaries) {
  EXPECT_EQ(truncate_chars("abc", 0), "");
  EXPECT_EQ(truncate_chars("éé", 1), "é");
  // 3,000 one-byte letters plus a four-byte emoji make 3,001 characters; cutting to 3,000 drops
  // the whole emoji, not part of its bytes.
  const std::string emoji_last = repeat("a", 3000) + "😀";
  EXPECT_EQ(truncate_chars(emoji_last, 3000), repeat("a", 3000));
  EXPECT_EQ(truncate_chars("abc", 3), "abc");
}

TEST(PreparePrompt, BoundsCountCharactersNotBytes) {
  const struct {
    std::string name, input;
    // 20 accented letters take 40 bytes but count as 20 characters, so they meet the minimum
    // exactly.
    std::size_t expected_chars;  // 0 means rejected
    // The character count the error reports: spaces, 19 c's and a line feed make 23 bytes, but
    // stripping leaves 19, which is both rejected and reported. Blanks alone strip to 0.
    std::size_t got;
  } cases[] = {
      {"19 ascii rejected", repeat("a", 19), 0, 19},
      {"20 ascii accepted", repeat("a", 20), 20, 0},
      {"20 accented letters (40 bytes) accepted", repeat("é", 20), 20, 0},
      {"19 emoji rejected", repeat("😀", 19), 0, 19},
      {"blanks only", " \t\n\u00A0\u3000", 0, 0},
      {"3000 kept whole", repeat("b", 3000), 3000, 0},
      {"3001 cut to 3000", repeat("b", 3001), 3000, 0},
      {"stripped before counting", "   " + repeat("c", 19) + "\n", 0, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto prepared = prepare_prompt(c.input);
    if (c.expected_chars == 0) {
      ASSERT_FALSE(prepared.has_value());
      EXPECT_EQ(prepared.error().got, c.got);
    } else {
      ASSERT_TRUE(prepared.has_value());
      EXPECT_EQ(count_chars(*prepared), c.expected_chars);
    }
  }
}

TEST(PreparePrompt, ErrorTextIsExact) {
  EXPECT_EQ(describe(InputError{7}), "Prompt trop court (min 20 caracteres, 7 recu(s))");
  // Empty input is rejected with 0 characters received rather than failing in some other way.
  EXPECT_EQ(describe(prepare_prompt("").error()), "Prompt trop court (min 20 caracteres, 0 recu(s))");
}

// Line feeds and double spaces inside the text are kept; only the spaces at the ends go.
TEST(PreparePrompt, KeepsInnerWhiteSpaceAndCutsBeforeAFourByteCharacter) {
  const std::string text = " premier paragraphe\n\nsecond  paragraphe ";
  EXPECT_EQ(prepare_prompt(text).value(), "premier paragraphe\n\nsecond  paragraphe");
  const std::string long_text = repeat("a", 3000) + "😀";
  EXPECT_EQ(prepare_prompt(long_text).value(), repeat("a", 3000));
}

}  // namespace
}  // namespace quillstrand
