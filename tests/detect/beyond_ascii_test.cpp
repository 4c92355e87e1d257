#include "detect/beyond_ascii.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/unicode.hpp"

namespace quillstrand {
namespace {

struct Transform {
  const char* name;
  std::string (*fast)(std::string_view);
  std::string (*whole)(std::string_view);
};

const Transform TRANSFORMS[] = {
    {"NFKC", nfkc_beyond_ascii, to_nfkc},
    {"NFD", nfd_beyond_ascii, to_nfd},
    {"NFC", nfc_beyond_ascii, to_nfc},
    {"lower", lower_beyond_ascii, to_lower_full},
};

void expect_same_as_whole(std::string_view text) {
  for (const Transform& t : TRANSFORMS) {
    EXPECT_EQ(t.fast(text), t.whole(text)) << t.name << " of \"" << text << "\"";
  }
}

// Where a piece must reach past its run of non-ASCII characters, or must not.
TEST(BeyondAscii, AgreesWithTheWholeTextTransform) {
  const char* const cases[] = {
      "",
      "plain ASCII Text, 123",
      "e\xCC\x81",                       // e + combining acute: composes with the ASCII letter before
      "ABC\xCC\x81 d\xCC\xA3\xCC\x87x",  // marks after ASCII, out of canonical order
      "\xCC\x81leading mark",
      "\xEF\xAC\x81le \xE2\x91\xA0 \xC2\xA0nbsp",  // ligature fi, circled one, no-break space
      "I\xCC\x87stanbul \xC4\xB0ZMIR",   // I + dot above; capital I with dot above
      "STRASSE \xE1\xBA\x9E \xC3\x9F",   // capital sharp s, sharp s
      "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8 x",  // Hangul jamo L V T, composed by NFC
      "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3 \xCE\x91\xCE\xA3" "b \xCE\xA3",  // final sigma, or a sigma before a Latin letter
      "\xE1\xBE\xB3 \xCE\x91\xCD\x85",   // alpha with ypogegrammeni
      "Cafe\xCC\x81 r\xC3\xA9sum\xC3\xA9 \xC3\x80 L\xE2\x80\x99\xC3\x89T\xC3\x89",
  };
  for (const char* text : cases) expect_same_as_whole(text);
  // A mark after a NUL, which ends a piece.
  expect_same_as_whole(std::string_view("a\0\xCC\x81" "b\0", 6));
}

// Random texts of characters that compose, decompose, reorder or change case next to each other.
TEST(BeyondAscii, AgreesWithTheWholeTextTransformOnMixedTexts) {
  const std::vector<std::string> alphabet = {
      "a", "E", "i", "I", "s", "Z", " ", "\n", std::string(1, '\0'), "1",
      "\xC3\xA9", "\xC3\x89", "\xC3\x9F", "\xC2\xA0", "\xC2\xB2",              // é É ß NBSP ²
      "\xCC\x81", "\xCC\xA3", "\xCC\x87", "\xCD\x85", "\xCC\x88",              // combining marks
      "\xCE\xA3", "\xCF\x82", "\xCE\x91", "\xC4\xB0",                          // Σ ς Α İ
      "\xE1\x84\x80", "\xE1\x85\xA1", "\xE1\x86\xA8", "\xEA\xB0\x80",          // Hangul
      "\xEF\xAC\x81", "\xE2\x91\xA0", "\xEF\xBC\xA1", "\xE2\x84\xAA",          // ﬁ ① Ａ K (Kelvin)
      "\xE0\xBD\xB3", "\xF0\x9D\x90\x80", "\xE1\xBA\x9E", "\xE2\x80\x99",      // Tibetan, math bold A, ẞ, ’
  };
  std::mt19937 random(20261216);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    for (int k = length(random); k > 0; --k) text += alphabet[pick(random)];
    expect_same_as_whole(text);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace quillstrand
