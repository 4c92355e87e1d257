// A prompt taken in pieces keeps exactly its first KEPT_CHARS characters, however the bytes are
// split, and tells ill-formed UTF-8 from a character split across two pieces.
#include "scan/bounded_text.hpp"

#include <gtest/gtest.h>

#include "common/utf8.hpp"
#include "support/repeated_text.hpp"

namespace quillstrand {
namespace {

// Feeds `bytes` to a fresh BoundedText in slices of `piece` bytes, the last slice shorter when the
// size is not a multiple (substr clamps it). With a piece of 1, every multibyte character arrives
// split across several appends, so the text must join characters across calls.
BoundedText in_pieces(std::string_view bytes, std::size_t piece) {
  BoundedText text;
  for (std::size_t at = 0; at < bytes.size(); at += piece) text.append(bytes.substr(at, piece));
  return text;
}

TEST(BoundedText, KeepsTheFirstCharactersWhateverTheSplit) {
  const struct {
    const char* name;
    std::string bytes;
    bool cut;
  } cases[] = {
      {"exactly kept", repeat("é", KEPT_CHARS), false},
      {"one more, four-byte", repeat("é", KEPT_CHARS) + "😀", true},
      {"far longer, mixed widths", repeat("a€😀é", KEPT_CHARS), true},
      {"short", "abc", false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    // Pieces of 1, 2 and 3 bytes cut two-, three- and four-byte characters at every offset; 4096
    // and 1 << 20 (1,048,576) hand over most or all of the bytes in one append.
    for (const std::size_t piece : {1u, 2u, 3u, 4096u, 1u << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      BoundedText text = in_pieces(c.bytes, piece);
      EXPECT_TRUE(text.valid());
      EXPECT_EQ(text.cut(), c.cut);
      // The expected text comes from utf8_prefix over the whole byte string at once, so every
      // split must give that same first-KEPT_CHARS-characters prefix.
      EXPECT_EQ(text.text(), utf8_prefix(c.bytes, KEPT_CHARS));
    }
  }
}

TEST(BoundedText, IllFormedBytesAnywhereAreSeenEvenPastTheKeptPart) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"lone continuation", "a\x80"},
      {"overlong", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"past U+10FFFF", "\xF4\x90\x80\x80"},
      {"cut at the end", "ab\xE2\x82"},
      {"after the kept part", repeat("a", KEPT_CHARS + 10) + "\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A sequence still open when valid() is asked counts as ill-formed, as "cut at the end" shows
    // with one-byte pieces. The last case puts the bad byte after KEPT_CHARS + 10 characters, so
    // checking goes on past what is kept.
    EXPECT_FALSE(in_pieces(c.bytes, 1).valid());
    EXPECT_FALSE(in_pieces(c.bytes, 2).valid());
    EXPECT_FALSE(in_pieces(c.bytes, 1u << 20).valid());
  }
}

}  // namespace
}  // namespace quillstrand
