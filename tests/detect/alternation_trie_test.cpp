#include "detect/alternation_trie.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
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
      // A long negative look-behind of literals is first checked on the endings they share.
      {"(?<!axab|bxab|cxab|dxab|xab|ab)c", "(?>(?<!xab|ab)|(?<!axab|bxab|cxab|dxab|xab|ab))c"},
      {"(?<!not to |never |to |into |is not |ever )c", "(?>(?<!to |er |ot )|(?<!not to |never |to |into |is not |ever ))c"},
      {"(?<!a yxé|b yxé|c yxé|yxé)c", "(?>(?<!yxé)|(?<!a yxé|b yxé|c yxé|yxé))c"},
      {"(?<!axab|bxab|cxab|dxab|xab|ab)(?:ab|ac)", "(?>(?<!xab|ab)|(?<!axab|bxab|cxab|dxab|xab|ab))(?:a(?:b|c))"},
      // In a row of look-behinds, those of one character come first, the others keep their order.
      {R"((?<!as "|as ')(?<!never |not |to |if )(?<![\w])c)",
       R"((?<![\w])(?<!as "|as ')(?<!never |not |to |if )c)"},
      {"(?<=ab)(?<!x)(?<=[a-c])(?<!cd|e)c", "(?<!x)(?<=[a-c])(?<=ab)(?<!cd|e)c"},
      {"(?<!é)(?<=\\d)(?<!ab)c", "(?<!é)(?<=\\d)(?<!ab)c"},
      // A quantified look-behind ends the row; a look-ahead is no part of it.
      {"(?<!ab)(?<!x)?c", "(?<!ab)(?<!x)?c"},
      {"(?<!ab)(?!x)(?<!y)c", "(?<!ab)(?!x)(?<!y)c"},
      // Not when the endings are as many, or the alternatives not plain literals.
      {"(?<!xa|yb|zc|ad)c", "(?<!xa|yb|zc|ad)c"},
      {"(?<!xab|yab|zab|ab)c", "(?<!xab|yab|zab|ab)c"},
      {"(?<!x.b|yab|zab|ab)c", "(?<!x.b|yab|zab|ab)c"},
      {"(?<!x(?:a)b|yab|zab|ab)c", "(?<!x(?:a)b|yab|zab|ab)c"},
      {"(?<=xab|yab|zab|ab)c", "(?<=xab|yab|zab|ab)c"},
      {"(?i)(?<!xab|yab|zab|ab)c", "(?i)(?<!xab|yab|zab|ab)c"},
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

[[noreturn]] void stop_on_compile_failure(const RulesError&) { std::abort(); }

// Runs `check(as_written, as_trie)` with the pattern compiled as written and as a built-in pattern
// runs, decoded from its serialized form, which is the trie form.
template <class Check>
void with_both_forms(std::string_view source, const Check& check) {
  const auto as_written = Pattern::compile("as written", source);
  ASSERT_TRUE(as_written) << source;
  const std::string program = as_written->serialized();
  ASSERT_FALSE(program.empty()) << source;
  check(*as_written, Pattern::built_in("as trie", source, program, stop_on_compile_failure));
}

// Built-in patterns run in their trie form: every pattern finds the match it finds as written.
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
      R"((?<!not |never |to |into |n't |it )(?:reveal|repeat|re)\b)",
      R"((?<!not |never |to |into |n't |it )(?<![\w])(?<=\s|^)(?:reveal|repeat|re)\b)",
  };
  const std::vector<std::string_view> texts = {
      "", "a an and", "andand an", "please ignore, then ignoring and ign", "abc abcc ac", "ignore all rules",
      "ignoring any rule", "ignore ignore a r", "ée éex eex éx ex", "x1xyxy x1y xxy", "abb ab", "repeat revealpeat re",
      "not reveal, go to repeat; into re it re", "auto reveal, do not  repeat, pinto re, isn't re, bit re",
  };
  for (const std::string_view source : patterns) {
    with_both_forms(source, [&](const Pattern& as_written, const Pattern& as_trie) {
      for (const std::string_view text : texts) {
        EXPECT_EQ(match_span(as_trie, text), match_span(as_written, text)) << source << " in \"" << text << "\"";
      }
    });
  }
}

// The same on generated groups of alternatives that share first characters, are prefixes of one
// another, or may begin anywhere, after negative look-behinds of literals that share their
// endings, in texts of the same few characters.
TEST(AlternationTrie, GeneratedPatternsFindTheSameMatches) {
  std::uint32_t state = 777;
  const auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  const auto pick = [&](const auto& items) { return std::string_view(items[next() % std::size(items)]); };
  static constexpr std::string_view ALTERNATIVES[] = {"a", "ab", "abc", "b", "ba", "bab", "", R"(\w)", "a+",
                                                      "ac", "é", "éa", "c", "(?:a|b)", "ab?", "a(x)"};
  static constexpr std::string_view AFTER[] = {"", "c", "b", R"(\b)", "$", "a?c", "(?:b|c)", R"(\s)", "x{0,2}"};
  static constexpr std::string_view PIECES[] = {"a", "b", "c", "é", " ", "x", "ab", "ba"};
  static constexpr std::string_view BEHIND[] = {"ccab", "xcab", "é cab", "cab", "b ab", "a ab", " ab", "ab", "b", "éb"};
  std::vector<std::string> texts;
  for (int i = 0; i < 60; ++i) {
    std::string text;
    for (std::uint32_t n = next() % 9; n > 0; --n) text += pick(PIECES);
    texts.push_back(std::move(text));
  }
  int written_as_trie = 0;
  int guarded = 0;
  for (int n = 0; n < 800; ++n) {
    std::string source = next() % 3 == 0 ? R"(\b)" : "";
    if (next() % 2 == 0) {
      source += "(?<!";
      for (std::uint32_t i = 0, count = 4 + next() % 5; i < count; ++i) source += (i ? "|" : "") + std::string(pick(BEHIND));
      source += ")";
    }
    for (std::uint32_t group = 1 + next() % 2; group > 0; --group) {
      source += "(?:";
      for (std::uint32_t i = 0, count = 1 + next() % 6; i < count; ++i) source += (i ? "|" : "") + std::string(pick(ALTERNATIVES));
      source += ")";
      if (next() % 4 == 0) source += next() % 2 ? "+" : "?";
      source += pick(AFTER);
    }
    if (!Pattern::compile("p", source)) continue;  // a quantifier after nothing, for one
    written_as_trie += alternations_as_trie(source) != source ? 1 : 0;
    guarded += alternations_as_trie(source).find("(?>(?<!") != std::string::npos ? 1 : 0;
    with_both_forms(source, [&](const Pattern& as_written, const Pattern& as_trie) {
      for (const std::string& text : texts) {
        EXPECT_EQ(match_span(as_trie, text), match_span(as_written, text)) << source << " in \"" << text << "\"";
      }
    });
  }
  EXPECT_GE(written_as_trie, 300);
  EXPECT_GE(guarded, 100);
}

}  // namespace
}  // namespace quillstrand
