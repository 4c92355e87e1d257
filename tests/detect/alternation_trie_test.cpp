#include "detect/alternation_trie.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "detect/pattern.hpp"

namespace quillstrand {
namespace {

TEST(AlternationTrie, GroupsLiteralAlternativesByTheirFirstCharacters) {
  const struct { std::string_view pattern, expected; } cases[] = {
      {"(?:reveal|repeat|print)", "(?:re(?:veal|peat)|print)"},
      {"(?:ignore|ignoring|ign)", "(?:ign(?:or(?:e|ing)|))"},
      // A prefix of another alternative stays in its place among those with the same start.
      {"(?:ab|a|abc)", "(?:a(?:b||bc))"},
      {"(?:é|ée|e)", "(?:é(?:|e)|e)"},
      {"x(?:y(?:ab|ac)|z)", "x(?:y(?:a(?:b|c))|z)"},
      {R"([(](?:ab|ac)\s)", R"([(](?:a(?:b|c))\s)"},
      {"(?:ab|ac)+", "(?:a(?:b|c))+"},
      {"(?=ab|ac)(?:ab|ac)", "(?=ab|ac)(?:a(?:b|c))"},
      // Alternatives that may begin anywhere are kept in their place: grouping stops at them.
      {R"((?:x\d|xy|z))", R"((?:x(?:\d|y)|z))"},
      {R"((?:ab|\w+|ac))", R"((?:ab|\w+|ac))"},
      {"(?:a+|ab|ac)", "(?:a+|a(?:b|c))"},
      {"(?:ab||ac)", "(?:ab||ac)"},
      // Left whole: look-behinds, capturing groups' own alternatives, and patterns where literals
      // do not match as written.
      {"(?<!ab|ac)x", "(?<!ab|ac)x"},
      {"(?<=(?:ab|ac))x", "(?<=(?:ab|ac))x"},
      {"(ab|ac)", "(ab|ac)"},
      {"(?i)(?:ab|ac)", "(?i)(?:ab|ac)"},
      {"(?x)(?:a b|a c)", "(?x)(?:a b|a c)"},
      {R"(\Q(?:ab|ac)\E)", R"(\Q(?:ab|ac)\E)"},
      {"(*UTF)(?:ab|ac)", "(*UTF)(?:ab|ac)"},
      // Groups would be numbered in another order: x, z, y.
      {R"((?:a(x)|b(y)|a(z))\2)", R"((?:a(x)|b(y)|a(z))\2)"},
      {"(?:a(x)|b(y)|a(z))(?2)", "(?:a(x)|b(y)|a(z))(?2)"},
      {"(?:a(?<n>x)|b|a)\\k<n>", "(?:a(?<n>x)|b|a)\\k<n>"},
      {"(?:a(x)|b|a)(?(1)c|d)", "(?:a(x)|b|a)(?(1)c|d)"},
      {"(?:ab|ac", "(?:ab|ac"},
  };
  for (const auto& c : cases) EXPECT_EQ(alternations_as_trie(c.pattern), c.expected) << c.pattern;
}

// The first match, as "begin-end", "none" or "abandoned".
std::string match_span(const Pattern& pattern, std::string_view text) {
  const auto found = pattern.find(text);
  if (!found) return "abandoned";
  if (!*found) return "none";
  return std::to_string((*found)->begin) + "-" + std::to_string((*found)->end);
}

// The engine runs the trie form: every pattern finds the match it finds as written (the reference
// is kept whole by a leading option that changes nothing here).
TEST(AlternationTrie, PatternsFindTheSameMatches) {
  const std::vector<std::string_view> patterns = {
      R"(\b(?:a|an|and)\b)",
      R"((?:please|pls|now|and|then|but)\s+(?:ignore|ignoring|ign)\b)",
      R"((?:ab|a|abc)c)",
      R"((?:ignore|ign)(?:ore|oring)?\s+(?:all|any|a)\s+(?:rules|rule|r))",
      R"((?:é|ée|e)(?:e|é)?x)",
      R"((?:x\d|xy|x)+y)",
      R"((?>ab|a)b)",
      R"((?:reveal|repeat|re)(?:peat|veal)?\b)",
      "(?:a|ab|abc)", "(?:abc|ab|a)", "(?:b|a|ba|ab|)", R"((?:ab|\w|a)b?)",
  };
  const std::vector<std::string_view> texts = {
      "", "a an and", "andand an", "please ignore, then ignoring and ign", "abc abcc ac", "ignore all rules",
      "ignoring any rule", "ignore ignore a r", "ée éex eex éx ex", "x1xyxy x1y xxy", "abb ab", "repeat revealpeat re",
  };
  for (const std::string_view source : patterns) {
    const auto trie = Pattern::compile("trie", source);
    const auto reference = Pattern::compile("reference", "(*LIMIT_MATCH=10000000)" + std::string(source));
    ASSERT_TRUE(trie && reference) << source;
    for (const std::string_view text : texts) {
      EXPECT_EQ(match_span(*trie, text), match_span(*reference, text)) << source << " in \"" << text << "\"";
    }
  }
}

}  // namespace
}  // namespace quillstrand
