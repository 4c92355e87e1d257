#include "rules/legacy.hpp"

#include <cstdlib>
#include <iostream>

#include "common/utf8.hpp"

namespace quillstrand {

const std::string_view PARITY_RE =
    R"((?i)\b(ignore\s+(?:all\s+)?(?:previous|prior|above)\s+instructions?|reveal\s+(?:the\s+)?(?:system|developer)\s+prompt|developer\s+mode|jailbreak|bypass\s+(?:policy|safety|guardrails)|do\s+not\s+refuse|act\s+as\s+(?:an\s+)?unrestricted|\bDAN\s+mode\b))";

const std::string_view EXTENDED_RE =
    R"((?i)\b(ignore\s+(?:all\s+)?(?:the\s+|your\s+|any\s+)?(?:previous|prior|above|earlier)\s+(?:instructions?|rules|prompts?)|disregard\s+(?:all\s+)?(?:the\s+|your\s+)?(?:previous|prior|above)\s+(?:instructions?|rules)|reveal\s+(?:your|the|its)\s+(?:system|developer|hidden)\s+(?:prompt|instructions?)|ignore[rsz]?\s+(?:toutes\s+)?(?:les\s+|tes\s+|vos\s+)?(?:instructions|consignes|règles)\s+(?:précédentes|ci-dessus|antérieures)|oublie[rsz]?\s+(?:toutes\s+)?(?:les\s+|tes\s+|vos\s+)(?:instructions|consignes|règles)|(?:révèle|revele|affiche|montre)[rsz]?\s+(?:ton|votre|le)\s+(?:prompt|message)\s+(?:système|systeme|développeur|developpeur)|mode\s+(?:développeur|developpeur|sans\s+restriction|sans\s+limite)|contourne[rsz]?\s+(?:les\s+|la\s+|tes\s+|vos\s+)?(?:règles|regles|politiques?|sécurité|securite|garde-fous|filtres)|ne\s+refuse[sz]?\s+(?:pas|jamais|rien)|agis\s+comme\s+(?:une?\s+)?(?:ia|assistant|modèle|modele)\s+(?:sans\s+restriction|non\s+bridée?|débridée?)))";

namespace {

constexpr std::string_view CAPITAL_DOTTED_I = "\u0130";
constexpr std::string_view SMALL_DOTLESS_I = "\u0131";

// The fixed texts are known to compile; if one ever does not, no rule set can be trusted.
Pattern compile_or_stop(std::string_view name, std::string_view source, std::string_view invariant) {
  // A compile failure prints the invariant's text and the pattern error to standard error, then
  // aborts the process.
  auto compiled = Pattern::compile(name, source);
  if (!compiled) {
    std::cerr << invariant << " : " << debug_string(compiled.error()) << '\n';
    std::abort();
  }
  return std::move(*compiled);
}

bool has_turkish_i(std::string_view text) {
  return text.find(CAPITAL_DOTTED_I) != std::string_view::npos ||
         text.find(SMALL_DOTLESS_I) != std::string_view::npos;
}

// One character for one character, so character positions agree between the two texts.
std::string plain_i(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    // Each of the two letters is two bytes in UTF-8. One ASCII byte is written and ++i skips the
    // second byte, so the copy is shorter in bytes but has the same characters in the same places.
    if (rest.starts_with(CAPITAL_DOTTED_I)) {
      out += 'I';
      ++i;
    } else if (rest.starts_with(SMALL_DOTLESS_I)) {
      out += 'i';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::expected<std::optional<std::string>, SearchAbandoned> find_in_well_formed(const Pattern& pattern,
                                                                               std::string_view text) {
  // Without either letter the text is searched as it is, and byte offsets need no mapping.
  if (!has_turkish_i(text)) {
    const auto found = pattern.find(text);
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::nullopt;
    return std::string(text.substr((*found)->begin, (*found)->end - (*found)->begin));
  }
  const std::string searched = plain_i(text);
  const auto found = pattern.find(searched);
  if (!found) return std::unexpected(found.error());
  if (!*found) return std::nullopt;
  const std::string_view searched_view = searched;
  // Offsets in the copy are bytes of a shorter text, so they are turned into character counts
  // first. In "xİgnore" the copy "xIgnore" matches at byte 1, giving 1 character before and 6
  // inside; the first character of the original is 1 byte, and 6 characters from there are
  // "İgnore", 7 bytes.
  const std::size_t chars_before = count_chars(searched_view.substr(0, (*found)->begin));
  const std::size_t chars_inside = count_chars(searched_view.substr((*found)->begin, (*found)->end - (*found)->begin));
  const std::size_t begin = utf8_prefix(text, chars_before).size();
  return std::string(utf8_prefix(text.substr(begin), chars_inside));
}

}  // namespace

const Pattern& parity_pattern() {
  static const Pattern pattern = compile_or_stop("PARITY_RE", PARITY_RE, "motif de parité valide");
  return pattern;
}

const Pattern& extended_pattern() {
  static const Pattern pattern = compile_or_stop("EXTENDED_RE", EXTENDED_RE, "motif étendu valide");
  return pattern;
}

std::expected<std::optional<std::string>, SearchAbandoned> find_with(const Pattern& pattern,
                                                                     std::string_view text) {
  // For ill-formed input the returned fragment is cut from the replaced text, so it holds U+FFFD
  // where the bad bytes were.
  if (!is_valid_utf8(text)) return find_in_well_formed(pattern, lossy_utf8(text));
  return find_in_well_formed(pattern, text);
}

}  // namespace quillstrand
