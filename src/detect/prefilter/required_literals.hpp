#pragma once
// What can be read off a pattern's syntax about the texts of its matches: the literal strings
// every match contains (a requirement) and the literals every match begins with (its starts).
// The reasoning is set out in required_literals.cpp; literal_filter.hpp tells how it is used.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstrand {

// Shorter literals rule out too little to be worth a look-up. Literals that start every match may
// be shorter: they still cut the search down to a few anchored attempts.
inline constexpr std::size_t MIN_LITERAL_BYTES = 3;
inline constexpr std::size_t MIN_START_LITERAL_BYTES = 2;

// A condition on the literal strings a text contains, as a formula in post-order: every node
// comes after its parts, so that one pass with a stack evaluates it.
struct Requirement {
  enum class Kind : std::uint8_t {
    Literal,  // the text contains the node's literal
    AllOf,    // each of the node's parts holds
    AnyOf,    // one of the node's parts holds
  };
  struct Node {
    Kind kind;
    std::uint32_t offset;  // Literal: where its bytes start in `literal_bytes`
    std::uint32_t size;    // Literal: its length in bytes; AllOf, AnyOf: the number of parts (2 or more)
  };
  std::vector<Node> nodes;    // none: the requirement always holds
  std::string literal_bytes;  // the literals' texts (and perhaps bytes no node refers to)

  bool always() const { return nodes.empty(); }
  std::string_view literal(const Node& node) const {
    return std::string_view(literal_bytes).substr(node.offset, node.size);
  }
};

// A literal with which every match that contains it begins, at most `lead_chars` characters after
// the match's start. With a reach, one of the pattern's gate literals begins in every such match
// at most `reach` bytes after the match's start.
struct StartLiteral {
  std::string text;
  std::size_t lead_chars = 0;
  std::optional<std::size_t> reach;
  bool operator==(const StartLiteral&) const = default;
};

struct PatternLiterals {
  Requirement required;  // holds for the text of every match
  // Every match begins with one of these (at its lead); empty when that is not certain.
  std::vector<StartLiteral> starts;
  // The literals of the gate, a mandatory item after some start literals that begins with one of
  // them: every match holds one, at or after its start. Empty when there is no such item.
  std::vector<std::string> gates;
};

// What can be read off `pattern` (written in the detector's pattern syntax); nothing when no useful
// fact is certain.
std::optional<PatternLiterals> literals_of(std::string_view pattern);

}  // namespace quillstrand
