// qs_digest_rules DOCUMENT OUTPUT: writes the C++ source that defines `built_in_rules()` (see
// builtin_rules.hpp) from the rules document. It runs while the program is built.
//
// The document goes through the same steps as `Detector::from_json`: read, then every pattern
// compiled in the same order. A document that fails is not a build failure: the digest then
// carries the error, and the program stops with "règles embarquées valides" when it first needs
// its rules, as it would have had it compiled them itself.

#include <cstdio>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "common/file_text.hpp"
#include "detect/pattern.hpp"
#include "detect/rule_filters.hpp"

namespace quillstrand {
namespace {

// PCRE2 reads a serialized program through its header structure: each one starts aligned.
constexpr std::size_t PROGRAM_ALIGNMENT = 16;
// Characters of C++ string literal per line of the output.
constexpr std::size_t LITERAL_LINE_CHARS = 96;

// One pattern, compiled.
struct Digested {
  std::string source;
  std::string program;
  std::string anchored;
};

// Every byte in a form a C++ string literal keeps as it is: printable ASCII, or a three-digit
// octal escape (which no following digit can extend).
std::string literal_lines(std::string_view bytes) {
  std::string out = "\"";
  std::size_t line = 0;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
      out += c;
      ++line;
    } else {
      const char escape[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                             static_cast<char>('0' + (b & 7)), '\0'};
      out += escape;
      line += 4;
    }
    if (line >= LITERAL_LINE_CHARS) {
      out += "\"\n    \"";
      line = 0;
    }
  }
  return out + "\"";
}

std::string_view kind_name(Requirement::Kind kind) {
  switch (kind) {
    case Requirement::Kind::Literal: return "Literal";
    case Requirement::Kind::AllOf: return "AllOf";
    case Requirement::Kind::AnyOf: return "AnyOf";
  }
  return "Literal";
}

// An array of `type` holding `items` (and one more element that nothing uses, so that the array
// is never empty), and the expression of the span over the items.
template <class T, class Write>
std::pair<std::string, std::string> array(std::string_view name, std::string_view type, std::span<const T> items,
                                          std::string_view spare, Write write) {
  std::string out = "constexpr " + std::string(type) + " " + std::string(name) + "[] = {";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i % 8 == 0 ? "\n    " : " ") + write(items[i]) + ",";
  out += "\n    " + std::string(spare) + "};\n";
  return {out, "std::span(" + std::string(name) + ", " + std::to_string(items.size()) + ")"};
}

// The arrays of one filter's tables, and the `LiteralFilter::Tables` expression over them.
std::pair<std::string, std::string> filter_tables(std::string_view prefix, const LiteralFilter::Tables& t) {
  const std::string p(prefix);
  const auto number = [](std::uint32_t n) { return std::to_string(n); };
  std::string arrays = "constexpr std::string_view " + p + "_BYTES(" + literal_lines(t.bytes) + ", " +
                       std::to_string(t.bytes.size()) + ");\n";
  const auto [literals, literals_span] =
      array<LiteralFilter::Literal>(p + "_LITERALS", "LiteralFilter::Literal", t.literals, "{0, 0, 0, 0}", [](const auto& l) {
        return "{" + std::to_string(l.offset) + ", " + std::to_string(l.size) + ", " + std::to_string(l.first_use) +
               ", " + std::to_string(l.use_count) + "}";
      });
  const auto [uses, uses_span] = array<LiteralFilter::StartUse>(
      p + "_START_USES", "LiteralFilter::StartUse", t.start_uses, "{0, 0}", [](const auto& u) {
        return "{" + std::to_string(u.branch) + ", " + std::to_string(u.lead_chars) + ", " + std::to_string(u.reach) +
               "u, " + (u.gate ? "true" : "false") + "}";
      });
  const auto [nodes, nodes_span] =
      array<LiteralFilter::Node>(p + "_NODES", "LiteralFilter::Node", t.nodes, "{Kind::Literal, 0}", [](const auto& n) {
        return "{Kind::" + std::string(kind_name(n.kind)) + ", " + std::to_string(n.value) + "}";
      });
  const auto [require, require_span] = array<std::uint32_t>(p + "_REQUIRE", "std::uint32_t", t.require, "0", number);
  const auto [anchored, anchored_span] = array<std::uint8_t>(p + "_ANCHORED", "std::uint8_t", t.anchored, "0",
                                                             [](std::uint8_t a) { return std::to_string(a); });
  const auto [branches, branches_span] = array<std::uint32_t>(p + "_BRANCHES", "std::uint32_t", t.branches, "0", number);
  std::string tables[2];
  const LiteralFilter::Table* sources[] = {&t.long_literals, &t.short_literals};
  const std::string names[] = {p + "_LONG", p + "_SHORT"};
  for (int i = 0; i < 2; ++i) {
    const auto [entries, entries_span] = array<std::uint32_t>(names[i] + "_ENTRIES", "std::uint32_t", sources[i]->entries, "0", number);
    const auto [buckets, buckets_span] = array<std::uint32_t>(names[i] + "_BUCKETS", "std::uint32_t", sources[i]->buckets, "0", number);
    arrays += entries + buckets;
    tables[i] = "{" + std::to_string(sources[i]->width) + ", " + std::to_string(sources[i]->bits) + ", " + entries_span +
                ", " + buckets_span + "}";
  }
  arrays += literals + uses + nodes + require + anchored + branches;
  // The lookup, so that the program derives nothing from the tables when it starts.
  const LiteralFilter::Lookup& l = t.lookup;
  const auto word = [](std::uint64_t w) { return std::to_string(w) + "u"; };
  const auto [long_pairs, long_pairs_span] = array<std::uint64_t>(p + "_LONG_PAIRS", "std::uint64_t", l.long_pairs, "0", word);
  const auto [short_pairs, short_pairs_span] =
      array<std::uint64_t>(p + "_SHORT_PAIRS", "std::uint64_t", l.short_pairs, "0", word);
  const auto [parent, parent_span] = array<std::uint32_t>(p + "_PARENT", "std::uint32_t", l.parent, "0", word);
  const auto [nodes_begin, nodes_begin_span] =
      array<std::uint32_t>(p + "_LITERAL_NODES_BEGIN", "std::uint32_t", l.literal_nodes_begin, "0", number);
  const auto [literal_nodes, literal_nodes_span] =
      array<std::uint32_t>(p + "_LITERAL_NODES", "std::uint32_t", l.literal_nodes, "0", number);
  const auto [starts_begin, starts_begin_span] =
      array<std::uint32_t>(p + "_STARTS_BEGIN", "std::uint32_t", l.starts_begin, "0", number);
  const auto [starts, starts_span] = array<LiteralFilter::BranchStart>(
      p + "_STARTS", "LiteralFilter::BranchStart", l.starts, "{0, 0}", [](const auto& s) {
        return "{" + std::to_string(s.literal) + ", " + std::to_string(s.lead_chars) + ", " + std::to_string(s.reach) +
               "u, " + (s.gate ? "true" : "false") + "}";
      });
  arrays += long_pairs + short_pairs + parent + nodes_begin + literal_nodes + starts_begin + starts + "\n";
  const std::string lookup = "{" + long_pairs_span + ", " + short_pairs_span + ", " + parent_span + ", " +
                             nodes_begin_span + ", " + literal_nodes_span + ", " + starts_begin_span + ", " +
                             starts_span + "}";
  return {arrays, "{" + p + "_BYTES, " + literals_span + ", " + uses_span + ", " + nodes_span + ", " + require_span +
                      ", " + anchored_span + ", " + branches_span + ",\n     " + tables[0] + ",\n     " + tables[1] +
                      ",\n     " + lookup + "}"};
}

// Collects the texts and programs of all patterns into two arrays of the output, and writes each
// pattern as views into them.
class DigestWriter {
 public:
  std::string pattern(const Digested& d) {
    return "{" + text(d.source) + ", " + program(d.program) + ", " + program(d.anchored) + "}";
  }

  std::string text(std::string_view bytes) {
    const std::string out = "T(" + std::to_string(text_.size()) + ", " + std::to_string(bytes.size()) + ")";
    text_ += bytes;
    return out;
  }

  // The arrays, for the head of the output (the patterns refer to them).
  std::string arrays() const {
    std::string out = "constexpr std::string_view TEXT(" + literal_lines(text_) + ", " + std::to_string(text_.size()) +
                      ");\n";
    out += "constexpr std::string_view T(std::size_t at, std::size_t size) { return TEXT.substr(at, size); }\n\n";
    out += "alignas(" + std::to_string(PROGRAM_ALIGNMENT) + ") constexpr char PROGRAM_BYTES[] =\n    " +
           literal_lines(programs_) + ";\n";
    out += "constexpr std::string_view PROGRAMS(PROGRAM_BYTES, " + std::to_string(programs_.size()) + ");\n";
    out += "constexpr std::string_view P(std::size_t at, std::size_t size) { return PROGRAMS.substr(at, size); }\n\n";
    return out;
  }

 private:
  std::string program(std::string_view bytes) {
    programs_.resize((programs_.size() + PROGRAM_ALIGNMENT - 1) / PROGRAM_ALIGNMENT * PROGRAM_ALIGNMENT, '\0');
    const std::string out = "P(" + std::to_string(programs_.size()) + ", " + std::to_string(bytes.size()) + ")";
    programs_ += bytes;
    return out;
  }

  std::string text_;
  std::string programs_;
};

std::expected<Digested, RulesError> digested(std::string_view name, std::string_view source) {
  auto compiled = Pattern::compile(name, source);
  if (!compiled) return std::unexpected(std::move(compiled.error()));
  return Digested{std::string(source), compiled->serialized(), compiled->anchored_serialized()};
}

// The document with each of its patterns compiled.
struct CompiledDocument {
  RulesDocument doc;
  std::vector<Digested> patterns;  // rule k's main pattern
  std::vector<std::optional<Digested>> compacts;
  std::vector<Digested> auxiliaries;  // as in `AUXILIARY_PATTERNS`
};

// Reads and compiles in `Detector::from_json`'s order, so that the error is the one it reports.
std::expected<CompiledDocument, RulesError> compiled(std::string_view document) {
  auto doc = read_rules_document(document);
  if (!doc) return std::unexpected(std::move(doc.error()));
  CompiledDocument out{std::move(*doc), {}, {}, {}};
  for (const RuleDef& def : out.doc.rules) {
    auto pattern = digested(def.id, def.pattern);
    if (!pattern) return std::unexpected(std::move(pattern.error()));
    out.patterns.push_back(std::move(*pattern));
    out.compacts.emplace_back();
    if (def.compact) {
      auto compact = digested(def.id + " (compact)", *def.compact);
      if (!compact) return std::unexpected(std::move(compact.error()));
      out.compacts.back() = std::move(*compact);
    }
  }
  for (const AuxiliaryPattern& auxiliary : AUXILIARY_PATTERNS) {
    auto pattern = digested(auxiliary.name, source_of(auxiliary, out.doc));
    if (!pattern) return std::unexpected(std::move(pattern.error()));
    out.auxiliaries.push_back(std::move(*pattern));
  }
  return out;
}

constexpr std::string_view HEAD =
    "// Generated by qs_digest_rules from src/detect/detect_rules.json: edit that file, not this one.\n"
    "#include \"detect/builtin_rules.hpp\"\n\n"
    "namespace quillstrand {\n"
    "namespace {\n\n"
    "using Kind = Requirement::Kind;\n\n";

constexpr std::string_view TAIL =
    "}  // namespace\n\n"
    "const BuiltInRules& built_in_rules() { return DIGEST; }\n\n"
    "}  // namespace quillstrand\n";

// A digest that holds only the document's error.
std::string broken_digest(const RulesError& error) {
  DigestWriter writer;
  const std::string message = writer.text(debug_string(error));
  std::string out(HEAD);
  out += writer.arrays();
  out += "constexpr BuiltInPattern AUXILIARIES[" + std::to_string(AUXILIARY_COUNT) + "] = {};\n";
  out += "constexpr BuiltInRules DIGEST{" + message + ", {}, 0, 0, 0, 0, 0, 0, 0, {}, AUXILIARIES, {}, {}};\n\n";
  return out + std::string(TAIL);
}

// The arrays of the rules and of their compact patterns (pointed to by the rules).
std::string rule_arrays(const CompiledDocument& c, DigestWriter& writer) {
  std::string compacts = "constexpr BuiltInPattern COMPACTS[] = {\n";
  std::string rules = "constexpr BuiltInRule RULES[] = {\n";
  std::size_t compact_count = 0;
  for (std::size_t k = 0; k < c.doc.rules.size(); ++k) {
    const RuleDef& def = c.doc.rules[k];
    std::string compact = "nullptr";
    if (c.compacts[k]) {
      compacts += "    " + writer.pattern(*c.compacts[k]) + ",\n";
      compact = "&COMPACTS[" + std::to_string(compact_count++) + "]";
    }
    rules += "    {" + writer.text(def.id) + ", " + writer.text(def.category) + ", " + writer.text(def.lang) + ", " +
             std::to_string(def.weight) + ", " + writer.pattern(c.patterns[k]) + ", " + compact + "},\n";
  }
  return compacts + "    {}};\n\n" + rules + "    {{}, {}, {}, 0, {}, nullptr}};\n\n";
}

std::string written(const CompiledDocument& c) {
  DigestWriter writer;
  const std::string rules = rule_arrays(c, writer);
  std::string auxiliaries = "constexpr BuiltInPattern AUXILIARIES[] = {\n";
  for (const Digested& pattern : c.auxiliaries) auxiliaries += "    " + writer.pattern(pattern) + ",\n";
  auxiliaries += "};\n\n";
  const RuleFilters filters = rule_filters(c.doc);
  const auto [main_arrays, main_tables] = filter_tables("MAIN", filters.main.tables());
  const auto [compact_arrays, compact_tables] = filter_tables("COMPACT", filters.compact.tables());
  const RulesDocument& doc = c.doc;
  const std::string digest = "constexpr BuiltInRules DIGEST{{}, " + writer.text(doc.version) + ", " +
                             std::to_string(doc.suspicious) + ", " + std::to_string(doc.injection) + ", " +
                             std::to_string(doc.meta_cap) + ", " + std::to_string(doc.invisible_few) + ", " +
                             std::to_string(doc.invisible_many) + ", " + std::to_string(doc.unicode_tags) + ", " +
                             std::to_string(doc.homoglyphs) + ",\n    std::span(RULES, " +
                             std::to_string(doc.rules.size()) + "), AUXILIARIES,\n    " + main_tables + ",\n    " +
                             compact_tables + "};\n\n";
  // The texts and programs are gathered while the rest is written, and go first.
  return std::string(HEAD) + writer.arrays() + main_arrays + compact_arrays + rules + auxiliaries + digest +
         std::string(TAIL);
}

std::string digest(std::string_view document) {
  const auto c = compiled(document);
  return c ? written(*c) : broken_digest(c.error());
}

}  // namespace
}  // namespace quillstrand

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qs_digest_rules DOCUMENT OUTPUT\n", stderr);
    return 2;
  }
  const auto document = quillstrand::read_whole_file(argv[1]);
  if (!document) {
    std::fprintf(stderr, "qs_digest_rules: cannot read %s: %s\n", argv[1], document.error().c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << quillstrand::digest(*document);
  out.close();
  if (!out) {
    std::fprintf(stderr, "qs_digest_rules: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
