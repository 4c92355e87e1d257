#include "common/unicode.hpp"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "common/utf8.hpp"

namespace quillstrand {
namespace {

std::string from_unicode(const icu::UnicodeString& s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

icu::UnicodeString to_unicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string normalize(const icu::Normalizer2* normalizer, std::string_view text) {
  // The ICU instances are built into the library's data; failing to get one is not recoverable
  // and cannot happen with the system's libicu, so an error leaves the text unchanged.
  if (normalizer == nullptr) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString result = normalizer->normalize(to_unicode(text), status);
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
  return normalize(icu::Normalizer2::getNFKCInstance(status), text);
}

std::string to_nfd(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return normalize(icu::Normalizer2::getNFDInstance(status), text);
}

std::string to_nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return normalize(icu::Normalizer2::getNFCInstance(status), text);
}

std::string to_lower_full(std::string_view text) {
  icu::UnicodeString s = to_unicode(text);
  s.toLower(icu::Locale::getRoot());
  return from_unicode(s);
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!is_white_space(next_char(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!is_white_space(next_char(text, probe))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace quillstrand
