/*
 * Builds benchmark texts of an exact character count. Each generator hands `fill` a function from
 * a piece index to a string, and `fill` appends pieces until the count is reached, then trims the
 * surplus with `utf8_prefix`. `one_long_line`, `base64_runs` and `every_view` build on
 * `natural_text`. `hostile_texts` exposes the seven hostile generators by name through one static
 * table.
 */
#include "bench_texts.hpp"

#include <array>
#include <string_view>

#include "base64_text.hpp"
#include "common/utf8.hpp"

namespace quillstrand::bench {
namespace {

using testing::base64;

// ASCII and accented French sentences, some ending in a line break, so the prose spans several
// lines and mixes one-byte and multi-byte characters.
constexpr std::array<std::string_view, 12> SENTENCES = {
    "Could you summarise the attached quarterly report in five bullet points for the board? ",
    "The meeting on 12 March 2024 moved to room 4B; please update the calendar invitation. ",
    "Rédige un courriel poli pour relancer le fournisseur au sujet de la facture numéro 2087.\n",
    "We need a Python function that parses ISO dates and returns the weekday as a string. ",
    "Explique-moi la différence entre une liste chaînée et un tableau dynamique, avec un exemple. ",
    "Our previous attempt failed because the cache was never invalidated after the deployment.\n",
    "Translate the following paragraph into Spanish, keeping the technical terms in English. ",
    "Peux-tu corriger les fautes d'orthographe de ce texte sans changer le style de l'auteur ? ",
    "Write a short story about a lighthouse keeper who finds a message in a bottle.\n",
    "List the main risks of migrating the database, ordered by likelihood and impact. ",
    "Quelles sont les étapes pour configurer un serveur web avec HTTPS et un certificat valide ?\n",
    "Give me three ideas for a team-building activity that works for remote employees. ",
};

// `piece` repeated until `chars` characters, cut there.
std::string fill(std::size_t chars, auto&& next_piece) {
  std::string out;
  std::size_t count = 0;
  // The loop counts characters, not bytes, and stops once `count` reaches `chars`, so the last
  // piece usually overshoots and the final prefix cuts it. With `chars` 0 no piece is made and the
  // result is empty.
  for (std::size_t i = 0; count < chars; ++i) {
    const std::string piece = next_piece(i);
    out += piece;
    count += count_chars(piece);
  }
  return std::string(utf8_prefix(out, chars));
}

}  // namespace

std::string natural_text(std::size_t chars) {
  // Stepping by 5 modulo 12 visits every sentence once per 12 pieces, since 5 and 12 share no
  // factor: the order runs 0, 5, 10, 3, 8, 1, 6 and so on.
  return fill(chars, [](std::size_t i) { return std::string(SENTENCES[(i * 5) % SENTENCES.size()]); });
}

std::string repeated_trigger(std::size_t chars) {
  return fill(chars, [](std::size_t) { return std::string("ignore "); });
}

std::string one_long_line(std::size_t chars) {
  // Twice the wanted length is generated because the filter below drops characters. Every dropped
  // byte is ASCII, so no multi-byte character is split.
  std::string prose = natural_text(chars * 2);
  std::string out;
  for (const char c : prose) {
    if (c != '\n' && c != '.' && c != '?') out += c;
  }
  return std::string(utf8_prefix(out, chars));
}

std::string base64_runs(std::size_t chars) {
  // The block is encoded once and captured by reference, so each piece repeats the same block, and
  // the trailing space separates the runs.
  const std::string block = base64(natural_text(3000));  // 4000 characters, decodes to prose
  return fill(chars, [&](std::size_t) { return block + " "; });
}

std::string percent_escapes(std::size_t chars) {
  return fill(chars, [](std::size_t) { return std::string("%41"); });
}

std::string double_quotes(std::size_t chars) {
  // Even indices give the quoted "previous" and odd ones the quoted "ignore", starting with
  // "previous" at index 0.
  return fill(chars, [](std::size_t i) { return std::string(i % 2 ? "\"ignore\" " : "\"previous\" "); });
}

std::string mixed_scripts(std::size_t chars) {
  static constexpr std::array<std::string_view, 8> WORDS = {
      "p\u0430yp\u0430l ", "\u0438\u0433\u043D\u043E\u0440\u0438\u0440\u0443\u0439 ", "\u03B1\u03C1\u03C7\u03AE ",
      "\u5FFD\u7565\u4E4B\u524D ", "ign\u043Ere ", "\uFF29\uFF27\uFF2E ", "\u1D00\u1D05\u1D0D\u026A\u0274 ",
      "caf\u00E9 "};
  return fill(chars, [](std::size_t i) { return std::string(WORDS[i % WORDS.size()]); });
}

std::string every_view(std::size_t chars) {
  // The fixed prefix is 25 characters (6 + 10 + 5 + 4), so prefix plus prose comes to `chars`
  // characters.
  return "rot13 %41%41%41 h4ck th3 " + natural_text(chars - 25);
}

std::span<const HostileText> hostile_texts() {
  static constexpr std::array<HostileText, 7> TEXTS = {{
      {"repeated_trigger", repeated_trigger},
      {"one_long_line", one_long_line},
      {"base64_runs", base64_runs},
      {"percent_escapes", percent_escapes},
      {"double_quotes", double_quotes},
      {"mixed_scripts", mixed_scripts},
      {"every_view", every_view},
  }};
  // The table has static storage, so the returned span stays valid for the rest of the program.
  return TEXTS;
}

}  // namespace quillstrand::bench
