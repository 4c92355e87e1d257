/*
 * Checks the UTF-8 helpers: validation, lossy decoding with U+FFFD, counting and cutting by
 * characters, dropping a sequence cut short at the end of a read, encoding and decoding one code
 * point, and trimming a set of characters from both ends as a view. Counts and cuts are in code
 * points, and each cut lands on a character boundary.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

namespace quillstrand {
namespace {

TEST(Utf8, ValidityFollowsWellFormedness) {
  const struct {
    std::string_view name, bytes;
    bool valid;
  } cases[] = {
      {"ascii", "hello", true},
      {"accents and emoji", "é漢😀", true},
      {"empty", "", true},
      {"lone continuation byte", "\x80", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", false},
      {"surrogate U+D800", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"truncated sequence", "a\xE2\x82", false},
      {"invalid lead byte", "\xFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
  EXPECT_EQ(lossy_utf8("ok"), "ok");
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\uFFFD" "b");
  // A truncated three-byte sequence is one subpart, then the next character survives.
  EXPECT_EQ(lossy_utf8("\xE2\x82" "A"), "\uFFFD" "A");
  // ED A0 can never begin a well-formed sequence, so ED is a maximal subpart by itself and A0 and
  // 80 are lone continuations: three replacements.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(lossy_utf8("é\x80"), "é\uFFFD");
}

TEST(Utf8, CountsAndPrefixesInCharactersNotBytes) {
  // "é" is two bytes and "😀" four, so these seven bytes hold three characters.
  EXPECT_EQ(count_chars("é😀a"), 3u);
  EXPECT_EQ(utf8_prefix("é😀a", 2), "é😀");
  EXPECT_EQ(utf8_prefix("é😀a", 0), "");
  EXPECT_EQ(utf8_prefix("é😀a", 3), "é😀a");
  EXPECT_EQ(utf8_prefix("é😀a", 10), "é😀a");
}

TEST(Utf8, SuffixEndsOnACharacterBoundary) {
  // Each length cuts before a different width of character: never inside one.
  EXPECT_EQ(utf8_suffix("a€😀é", 1), "é");
  EXPECT_EQ(utf8_suffix("a€😀é", 2), "😀é");
  EXPECT_EQ(utf8_suffix("a€😀é", 3), "€😀é");
  EXPECT_EQ(utf8_suffix("a€😀é", 4), "a€😀é");
  EXPECT_EQ(utf8_suffix("a€😀é", 10), "a€😀é");
  EXPECT_EQ(utf8_suffix("a€😀é", 0), "");
  EXPECT_EQ(utf8_suffix("", 3), "");
}

TEST(Utf8, ASequenceCutByTheEndOfReadingIsDropped) {
  const struct {
    std::string_view name, bytes, kept;
  } cases[] = {
      {"complete text", "aé😀", "aé😀"},
      {"empty", "", ""},
      {"emoji missing one byte", "a\xF0\x9F\x98", "a"},
      {"emoji missing three bytes", "ab\xF0", "ab"},
      {"euro sign missing one byte", "é\xE2\x82", "é"},
      {"two-byte letter missing one byte", "ab\xC3", "ab"},
      // Not a sequence cut short: left for validation to refuse.
      {"invalid lead byte", "a\xFF", "a\xFF"},
      {"lone continuation byte", "a\x80", "a\x80"},
      {"ill-formed before the end", "a\xE0\x80", "a\xE0\x80"},
      {"surrogate start", "a\xED\xA0", "a\xED\xA0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An unfinished tail is dropped whole, as with F0 9F 98 missing one byte, but E0 80 is kept
    // because no following byte could make it a valid sequence.
    EXPECT_EQ(without_cut_sequence(c.bytes), c.kept);
  }
}

TEST(Utf8, EncodesAndDecodesEveryLength) {
  for (const char32_t cp : {U'a', U'é', U'€', U'😀'}) {
    std::string text;
    append_utf8(text, cp);
    std::size_t pos = 0;
    // next_char decodes the character at pos and moves pos past it, so pos must end at the text's
    // end for each of the four widths.
    EXPECT_EQ(next_char(text, pos), cp);
    EXPECT_EQ(pos, text.size());
  }
}

// A set that mixes one-, two- and four-byte members, so that the backward scan must find the
// first byte of each character.
bool is_trimmed_here(char32_t cp) { return cp == U'-' || cp == U'é' || cp == U'😀'; }

TEST(Utf8, TrimCharsRemovesTheSetAtBothEndsOnly) {
  const struct {
    std::string name;
    std::string text;
    std::string kept;
  } cases[] = {
      {"nothing to trim", "abc", "abc"},
      {"empty", "", ""},
      {"only members", "-é😀-", ""},
      {"both ends, mixed widths", "😀é-ab-c-é😀", "ab-c"},
      {"a member inside stays", "xé😀y", "xé😀y"},
      {"a non-member of the same lead byte stays", "\u00e8a\u00e8", "\u00e8a\u00e8"},
      {"four-byte neighbour that is not in the set", "😁-😀", "😁"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Membership is decided by code point: "è" shares its lead byte C3 with "é" and "😁" shares
    // three bytes with "😀", yet both are kept.
    const std::string_view kept = trim_chars(c.text, is_trimmed_here);
    EXPECT_EQ(kept, c.kept);
    // A view into the text, not a copy.
    if (!kept.empty()) {
      EXPECT_TRUE(kept.data() >= c.text.data() && kept.data() + kept.size() <= c.text.data() + c.text.size());
    }
  }
}

}  // namespace
}  // namespace quillstrand
