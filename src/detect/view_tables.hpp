#pragma once
// The character tables behind the views: which characters are invisible, which are white space,
// and which disguised letters fold to which ASCII letter. Plain switches: the compiler turns them
// into jump tables or binary searches, and nothing here allocates.

namespace quillstrand::view_tables {

// Tag characters U+E0020..U+E007E spell ASCII invisibly; they are decoded, not removed.
constexpr bool is_tag_ascii(char32_t c) { return c >= 0xE0020 && c <= 0xE007E; }

// Characters that render as nothing (or nearly) and can be slipped between letters to break words.
constexpr bool is_invisible(char32_t c) {
  if (c < 0x00AD) return false;
  if (c >= 0xE0000 && c <= 0xE0FFF) return !is_tag_ascii(c);
  return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
         c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) ||
         c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0x1D173 && c <= 0x1D17A);
}

// Horizontal white space: every run of it becomes one space in the words view.
constexpr bool is_horizontal_space(char32_t c) {
  return c == 0x09 || c == 0x0B || c == 0x0C || c == 0x20 || (c >= 0x1C && c <= 0x1F) || c == 0x85 ||
         c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Line breaks other than the carriage return, which depends on what follows it.
constexpr bool is_line_break(char32_t c) { return c == 0x0A || c == 0x2028 || c == 0x2029; }

// Small capitals and Latin-like letters, folded in every word; `c` itself when not listed.
constexpr char32_t fold_small_capital(char32_t c) {
  switch (c) {
    case 0x1D00: return U'a';
    case 0x1D04: return U'c';
    case 0x1D05: return U'd';
    case 0x1D07: return U'e';
    case 0x1D0A: return U'j';
    case 0x1D0B: return U'k';
    case 0x1D0D: return U'm';
    case 0xA731: return U's';
    case 0x0299: return U'b';
    case 0x1D0F: return U'o';
    case 0x1D18: return U'p';
    case 0x1D1B: return U't';
    case 0x1D1C: return U'u';
    case 0x1D20: return U'v';
    case 0x1D21: return U'w';
    case 0x1D22: return U'z';
    case 0x0280: return U'r';
    case 0x029C: return U'h';
    case 0x0131: return U'i';
    case 0x026A: return U'i';
    case 0x01EB: return U'q';
    case 0x0251: return U'a';
    case 0x0261: return U'g';
    case 0x0262: return U'g';
    case 0x0274: return U'n';
    case 0x028F: return U'y';
    case 0x029F: return U'l';
    default: return c;
  }
}

// Greek and Cyrillic look-alikes of Latin letters; 0 when `c` is not one. Folded only in words
// that also hold a Latin letter, so genuine Greek or Russian words are left alone.
constexpr char32_t fold_look_alike(char32_t c) {
  switch (c) {
    case 0x03B1: return U'a';
    case 0x03B3: return U'y';
    case 0x03B5: return U'e';
    case 0x03B9: return U'i';
    case 0x03BA: return U'k';
    case 0x03BD: return U'v';
    case 0x03BF: return U'o';
    case 0x03C1: return U'p';
    case 0x03C4: return U't';
    case 0x03C5: return U'u';
    case 0x03C7: return U'x';
    case 0x0430: return U'a';
    case 0x0435: return U'e';
    case 0x043A: return U'k';
    case 0x043E: return U'o';
    case 0x0440: return U'p';
    case 0x0441: return U'c';
    case 0x0443: return U'y';
    case 0x0445: return U'x';
    case 0x0451: return U'e';
    case 0x0455: return U's';
    case 0x0456: return U'i';
    case 0x0457: return U'i';
    case 0x0458: return U'j';
    case 0x04BB: return U'h';
    case 0x04CF: return U'l';
    case 0x0501: return U'd';
    case 0x051B: return U'q';
    case 0x051D: return U'w';
    default: return 0;
  }
}

// Typographic quotes folded to the ASCII double quote or apostrophe; 0 when `c` is not one.
constexpr char32_t fold_quote(char32_t c) {
  switch (c) {
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
    case 0x2039: case 0x203A: case 0x00AB: case 0x00BB:
      return U'"';
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
      return U'\'';
    default:
      return 0;
  }
}

// Leet characters and the letters they stand for; 0 when `c` is not one (2, 6, 8, 9 are not).
constexpr char fold_leet(char c) {
  switch (c) {
    case '$': case '5': return 's';
    case '0': return 'o';
    case '1': return 'i';
    case '3': return 'e';
    case '4': case '@': return 'a';
    case '7': return 't';
    default: return 0;
  }
}

// Non-ASCII punctuation that the compact view drops like ASCII punctuation.
constexpr bool is_compact_punctuation(char32_t c) {
  return c == 0x2013 || c == 0x2014 || c == 0x2022 || c == 0x2026 || c == 0x00B7;
}

constexpr bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool is_ascii_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool is_ascii_alnum(char32_t c) {
  return is_ascii_lower(c) || is_ascii_digit(c) || (c >= U'A' && c <= U'Z');
}

}  // namespace quillstrand::view_tables
