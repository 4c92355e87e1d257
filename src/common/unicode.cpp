#include "common/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// ICU sets each mark of a run in its canonical place by walking back over the run, which costs the
// square of the run's length: 100,000 marks of alternating classes take seconds. A longer run is
// put in canonical order here first, in n log n, so that ICU finds every mark already in place.
constexpr std::int32_t MAX_RUN_LEFT_TO_ICU = 32;

std::string from_unicode(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString to_unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Whether `text` holds more than MAX_RUN_LEFT_TO_ICU characters in a row with no normalisation
// boundary between them (for `decomposer`) whose combining classes are not already in order.
// Only speed depends on this answer: ICU orders any run correctly, only slowly.
bool has_long_unordered_run(const icu::Normalizer2& decomposer, const icu::UnicodeString& text) {
  std::int32_t run = 0;
  bool unordered = false;
  std::uint8_t last_class = 0;
  const char16_t* units = text.getBuffer();
  const std::int32_t length = text.length();
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U16_NEXT(units, i, length, c);
    // Below U+0300 every character starts a run: no mark, nothing decomposing into one first.
    if (c < 0x300 || decomposer.hasBoundaryBefore(c)) {
      run = 1;
      unordered = false;
      last_class = 0;
      continue;
    }
    const std::uint8_t combining_class = u_getCombiningClass(c);
    ++run;
    // A class-0 character inside a run decomposes into marks whose order is not known here.
    unordered = unordered || combining_class < last_class || combining_class == 0;
    last_class = combining_class;
    if (unordered && run > MAX_RUN_LEFT_TO_ICU) return true;
  }
  return false;
}

// `text` fully decomposed by `decomposer` (NFD or NFKD) with every run of non-zero combining
// classes stably sorted by class: the canonical decomposition, on which the normal forms are
// defined, so normalising it gives the normal form of `text` itself.
icu::UnicodeString canonically_decomposed(const icu::Normalizer2& decomposer, const icu::UnicodeString& text) {
  std::vector<UChar32> chars;
  chars.reserve(static_cast<std::size_t>(text.length()));
  icu::UnicodeString mapping;
  for (std::int32_t i = 0; i < text.length(); i += U16_LENGTH(text.char32At(i))) {
    const UChar32 c = text.char32At(i);
    if (!decomposer.getDecomposition(c, mapping)) {
      chars.push_back(c);
      continue;
    }
    for (std::int32_t k = 0; k < mapping.length(); k += U16_LENGTH(mapping.char32At(k))) {
      chars.push_back(mapping.char32At(k));
    }
  }
  const auto is_mark = [](UChar32 c) { return u_getCombiningClass(c) != 0; };
  for (auto run = chars.begin(); run != chars.end();) {
    run = std::find_if(run, chars.end(), is_mark);
    const auto end = std::find_if_not(run, chars.end(), is_mark);
    std::stable_sort(run, end, [](UChar32 a, UChar32 b) { return u_getCombiningClass(a) < u_getCombiningClass(b); });
    run = end;
  }
  icu::UnicodeString out;
  for (const UChar32 c : chars) out.append(c);
  return out;
}

// `decomposer` is the decomposing form behind `normalizer` (NFD for NFD and NFC, NFKD for NFKC).
std::string normalize(const icu::Normalizer2* normalizer, const icu::Normalizer2* decomposer, std::string_view text) {
  // The ICU instances are built into the library's data; failing to get one is not recoverable
  // and cannot happen with the system's libicu, so an error leaves the text unchanged.
  if (normalizer == nullptr || decomposer == nullptr) return std::string(text);
  icu::UnicodeString source = to_unicode(text);
  if (has_long_unordered_run(*decomposer, source)) source = canonically_decomposed(*decomposer, source);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString result = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::string(text);
  return from_unicode(result);
}

}  // namespace

CharCategory char_category(char32_t cp) {
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR: return CharCategory::Control;
    case U_FORMAT_CHAR: return CharCategory::Format;
    case U_SURROGATE: return CharCategory::Surrogate;
    case U_PRIVATE_USE_CHAR: return CharCategory::PrivateUse;
    case U_UNASSIGNED: return CharCategory::Unassigned;
    case U_LINE_SEPARATOR: return CharCategory::LineSeparator;
    case U_PARAGRAPH_SEPARATOR: return CharCategory::ParagraphSeparator;
    case U_SPACE_SEPARATOR: return CharCategory::SpaceSeparator;
    default: return CharCategory::Other;
  }
}

bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE) != 0; }

bool is_grapheme_extend(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND) != 0;
}

std::uint8_t combining_class(char32_t cp) { return u_getCombiningClass(static_cast<UChar32>(cp)); }

std::string to_nfkc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return normalize(icu::Normalizer2::getNFKCInstance(status), icu::Normalizer2::getNFKDInstance(status), text);
}

std::string to_nfd(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  return normalize(nfd, nfd, text);
}

std::string to_nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return normalize(icu::Normalizer2::getNFCInstance(status), icu::Normalizer2::getNFDInstance(status), text);
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString s = to_unicode(text);
  s.toLower(icu::Locale::getRoot());
  return from_unicode(s);
}

std::string_view trim_white_space(std::string_view text) { return trim_chars(text, is_white_space); }

}  // namespace quillstrand
