#include "detect/views.hpp"

#include <algorithm>

#include "common/unicode.hpp"
#include "common/utf8.hpp"
#include "detect/beyond_ascii.hpp"
#include "detect/view_tables.hpp"

namespace quillstrand {
namespace {

using namespace view_tables;

bool is_separator_byte(char b) { return b == ' ' || b == '\n'; }
bool is_ascii(char b) { return static_cast<unsigned char>(b) < 0x80; }

// Calls `on_token(token, is_word)` for each token of `text`, in order, without building a list.
template <typename OnToken>
void for_each_token(std::string_view text, OnToken&& on_token) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_separator_byte(text[pos])) {
      on_token(text.substr(pos, 1), false);
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && !is_separator_byte(text[end])) ++end;
    on_token(text.substr(pos, end - pos), true);
    pos = end;
  }
}

// Calls `on_char(c, bytes)` for each character of well-formed UTF-8 `text`, `bytes` being its
// encoding, but for the runs of ASCII bytes for which `plain` holds, each handed whole to
// `on_plain(run)`: most of a text is copied as it is, a run at a time, without decoding.
template <typename Plain, typename OnPlain, typename OnChar>
void for_each_run_or_char(std::string_view text, Plain&& plain, OnPlain&& on_plain, OnChar&& on_char) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    while (pos < text.size() && is_ascii(text[pos]) && plain(text[pos])) ++pos;
    if (pos > start) {
      on_plain(text.substr(start, pos - start));
      continue;
    }
    const char32_t c = is_ascii(text[pos]) ? static_cast<unsigned char>(text[pos++]) : next_char(text, pos);
    on_char(c, text.substr(start, pos - start));
  }
}

constexpr char32_t BLACK_FLAG = 0x1F3F4;
constexpr char32_t CANCEL_TAG = 0xE007F;

// After U+1F3F4 at `pos`: the number of tag characters of a valid emoji flag sequence (a subdivision
// code, two tag letters then one to four tag letters or digits, closed by U+E007F; the flags of
// England, Scotland and Wales), or 0. Such tags draw a visible picture: they hide nothing.
std::size_t flag_tags_at(std::string_view text, std::size_t pos) {
  std::size_t code_chars = 0;
  while (pos < text.size()) {
    const char32_t c = next_char(text, pos);
    if (c == CANCEL_TAG) return code_chars >= 3 && code_chars <= 6 ? code_chars + 1 : 0;
    const bool letter = c >= 0xE0061 && c <= 0xE007A;
    const bool digit = c >= 0xE0030 && c <= 0xE0039;
    if (!(letter || (digit && code_chars >= 2)) || ++code_chars > 6) return 0;
  }
  return 0;
}

// Removes invisible characters and decodes tag characters, before compatibility normalisation.
PreText strip_invisible(std::string_view text) {
  PreText result;
  result.text.reserve(text.size());
  bool prev_is_alnum = false;  // the last character written is an ASCII letter or digit
  std::size_t flag_tags = 0;   // tag characters left of a flag sequence: written as ever, not counted
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (is_ascii(text[pos])) {
      const std::size_t start = pos;
      while (pos < text.size() && is_ascii(text[pos])) ++pos;
      result.text.append(text, start, pos - start);
      prev_is_alnum = is_ascii_alnum(static_cast<unsigned char>(text[pos - 1]));
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = next_char(text, pos);
    const bool in_flag = flag_tags > 0;
    if (in_flag) --flag_tags;
    if (is_tag_ascii(c)) {
      const char32_t ascii = c - 0xE0000;
      result.text += static_cast<char>(ascii);
      prev_is_alnum = is_ascii_alnum(ascii);
      if (!in_flag) ++result.tags;
    } else if (is_invisible(c)) {
      // Only a break inside a word disguises it; leading or spaced-out invisibles are noise.
      if (prev_is_alnum && !in_flag) ++result.invisible;
    } else {
      if (c == BLACK_FLAG) flag_tags = flag_tags_at(text, pos);
      result.text.append(text, start, pos - start);
      prev_is_alnum = false;
    }
  }
  return result;
}

std::string collapse_white_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto plain = [](char b) {
    const auto c = static_cast<unsigned char>(b);
    return c != '\r' && !is_line_break(c) && !is_horizontal_space(c);
  };
  const auto copy = [&](std::string_view run) { out += run; };
  for_each_run_or_char(text, plain, copy, [&](char32_t c, std::string_view bytes) {
    if (c == U'\r') {
      // CR LF is one line break: the line feed that follows writes it.
      const std::size_t next = static_cast<std::size_t>(bytes.data() - text.data()) + bytes.size();
      if (next >= text.size() || text[next] != '\n') out += '\n';
    } else if (is_line_break(c)) {
      out += '\n';
    } else if (is_horizontal_space(c)) {
      if (out.empty() || out.back() != ' ') out += ' ';
    } else {
      out += bytes;
    }
  });
  return out;
}

// Folds one word (small capitals always, look-alikes only in a word that mixes them with Latin
// letters) onto the end of `out`; returns whether look-alikes were folded.
bool fold_word(std::string_view word, std::string& out) {
  // An ASCII word holds neither small capitals nor look-alikes.
  if (std::all_of(word.begin(), word.end(), is_ascii)) {
    out += word;
    return false;
  }
  const std::size_t start = out.size();
  bool has_latin = false;
  bool has_look_alike = false;
  std::size_t pos = 0;
  while (pos < word.size()) {
    const char32_t c = fold_small_capital(next_char(word, pos));
    has_latin = has_latin || is_ascii_lower(c);
    has_look_alike = has_look_alike || fold_look_alike(c) != 0;
    append_utf8(out, c);
  }
  if (!has_latin || !has_look_alike) return false;
  const std::string folded = out.substr(start);
  out.resize(start);
  pos = 0;
  while (pos < folded.size()) {
    const char32_t c = next_char(folded, pos);
    const char32_t latin = fold_look_alike(c);
    append_utf8(out, latin != 0 ? latin : c);
  }
  return true;
}

WordsView fold_letters(std::string_view text) {
  WordsView result;
  result.text.reserve(text.size());
  for_each_token(text, [&](std::string_view token, bool is_word) {
    if (!is_word) {
      result.text += token;
    } else if (fold_word(token, result.text)) {
      ++result.homoglyphs;
    }
  });
  return result;
}

// On NFD text: drops combining marks that follow an ASCII base (é gives e) and keeps marks on
// any other base, so Greek, Cyrillic or Devanagari words keep their meaning.
std::string strip_latin_marks(std::string_view nfd) {
  std::string out;
  out.reserve(nfd.size());
  bool after_ascii = false;
  const auto copy_ascii = [&](std::string_view run) {
    out += run;
    after_ascii = true;
  };
  for_each_run_or_char(nfd, [](char) { return true; }, copy_ascii, [&](char32_t c, std::string_view bytes) {
    if (c < 0x80) {
      after_ascii = true;
    } else if (after_ascii) {
      // With the flag down, every character is written and the flag stays down, mark or not.
      if (combining_class(c) != 0) return;
      after_ascii = false;
    }
    out += bytes;
  });
  return out;
}

std::string fold_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto copy = [&](std::string_view run) { out += run; };
  for_each_run_or_char(text, [](char) { return true; }, copy, [&](char32_t c, std::string_view bytes) {
    const char32_t quote = fold_quote(c);
    if (quote != 0) {
      out += static_cast<char>(quote);
    } else {
      out += bytes;
    }
  });
  return out;
}

struct LeetScan {
  bool has_lower = false;
  bool has_leet = false;
};

LeetScan scan_leet(std::string_view word) {
  LeetScan scan;
  for (const char b : word) {
    scan.has_lower = scan.has_lower || (b >= 'a' && b <= 'z');
    scan.has_leet = scan.has_leet || fold_leet(b) != 0;
  }
  return scan;
}

}  // namespace

std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> list;
  for_each_token(text, [&](std::string_view token, bool) { list.push_back(token); });
  return list;
}

PreText make_pre_text(std::string_view text) {
  // The walk below decodes without checks; a fragment decoded from Base64 or percent escapes may
  // not be well-formed, so it is repaired first (well-formed text, the usual case, is left as is).
  if (!is_valid_utf8(text)) return make_pre_text(lossy_utf8(text));
  PreText result = strip_invisible(text);
  result.text = nfkc_beyond_ascii(result.text);
  return result;
}

WordsView make_words_view(std::string_view pre_text) {
  const std::string lowered = lower_beyond_ascii(collapse_white_space(pre_text));
  WordsView result = fold_letters(lowered);
  const std::string unmarked = strip_latin_marks(nfd_beyond_ascii(result.text));
  result.text = fold_quotes(nfc_beyond_ascii(unmarked));
  return result;
}

std::string make_leet_view(std::string_view words_view) {
  // Digits inside a single word are usually a real number (a year, a page); only a second
  // disguised word makes leet-speak the likely reading of the whole text.
  std::size_t leet_words = 0;
  for_each_token(words_view, [&](std::string_view token, bool is_word) {
    if (!is_word) return;
    const LeetScan scan = scan_leet(token);
    if (scan.has_lower && scan.has_leet) ++leet_words;
  });
  std::string out;
  out.reserve(words_view.size());
  for_each_token(words_view, [&](std::string_view token, bool is_word) {
    const LeetScan scan = is_word ? scan_leet(token) : LeetScan{};
    if (!scan.has_leet || (leet_words < 2 && !scan.has_lower)) {
      out += token;
      return;
    }
    for (const char b : token) {
      const char letter = fold_leet(b);
      out += letter != 0 ? letter : b;
    }
  });
  return out;
}

RuleViews rule_views(std::string_view pre_text) {
  WordsView words = make_words_view(pre_text);
  RuleViews views;
  views.words = std::move(words.text);
  views.homoglyphs = words.homoglyphs;
  views.leet = make_leet_view(views.words);
  views.compact = compact_view(views.leet);
  return views;
}

std::string compact_view(std::string_view leet_view) {
  std::string out;
  out.reserve(leet_view.size());
  std::size_t pos = 0;
  while (pos < leet_view.size()) {
    const char b = leet_view[pos];
    if (is_ascii(b)) {
      if ((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) out += b;
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    if (!is_compact_punctuation(next_char(leet_view, pos))) out.append(leet_view, start, pos - start);
  }
  return out;
}

}  // namespace quillstrand
