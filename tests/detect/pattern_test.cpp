#include "detect/pattern.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace quillstrand {
namespace {

// The matched text, "<none>" when nothing matched, "<abandoned>" when the engine gave up.
std::string first_match(const Pattern& pattern, std::string_view text, std::size_t start = 0) {
  const auto found = pattern.find(text, start);
  if (!found) return "<abandoned>";
  if (!*found) return "<none>";
  return std::string(text.substr((*found)->begin, (*found)->end - (*found)->begin));
}

// The same for the match that starts exactly at byte `start`.
std::string anchored_match(const Pattern& pattern, std::string_view text, std::size_t start) {
  const auto found = pattern.find_at(text, start);
  if (!found) return "<abandoned>";
  if (!*found) return "<none>";
  return std::string(text.substr((*found)->begin, (*found)->end - (*found)->begin));
}

Pattern compiled(std::string_view source) {
  auto pattern = Pattern::compile("test", source);
  EXPECT_TRUE(pattern.has_value()) << source;
  if (!pattern) return *Pattern::compile("fallback", "(?!)");
  return std::move(*pattern);
}

struct SemanticsCase {
  std::string_view pattern;
  std::string_view text;
  std::string_view expected;  // matched text, or "<none>"
  bool edge_only = false;  // depends on the start of the text: not re-run behind a long prefix
};

// Every place where PCRE2's UTF + UCP defaults differ from the detector's regex semantics, and
// the syntax the rewriting of escapes must leave alone.
const SemanticsCase SEMANTICS[] = {
    // \s is White_Space: PCRE2 also counts U+180E and leaves out U+001C..U+001F.
    {R"(a\sb)", "a\u0085b", "a\u0085b"},
    {R"(a\sb)", "a\vb", "a\vb"},
    {R"(a\sb)", "a\u00A0b", "a\u00A0b"},
    {R"(a\sb)", "a\u2028b", "a\u2028b"},
    {R"(a\sb)", "a\u180Eb", "<none>"},
    {R"(a\sb)", "a\x1C" "b", "<none>"},
    {R"(a\Sb)", "a\u180Eb", "a\u180Eb"},
    {R"(a\Sb)", "a\x1F" "b", "a\x1F" "b"},
    {R"(a[\s]b)", "a\u0085b", "a\u0085b"},
    {R"(a[\S]b)", "a\x1D" "b", "a\x1D" "b"},
    {R"(a[^\s]b)", "a\u180Eb", "a\u180Eb"},
    // \w is letters, marks, decimal digits, connector punctuation: PCRE2 has no marks but all numbers.
    {R"(e\w)", "e\u0301", "e\u0301"},
    {R"(x\w)", "x\u00B2", "<none>"},
    {R"(x\w)", "x\u00BD", "<none>"},
    {R"(x\w)", "x\u203F", "x\u203F"},
    {R"(x\w)", "x\u0663", "x\u0663"},
    {R"(x\W)", "x\u00B2", "x\u00B2"},
    {R"(e\W)", "e\u0301", "<none>"},
    {R"(x[\w]+)", "x\u0301\u0663_", "x\u0301\u0663_"},
    {R"(x[\W])", "x\u2167", "x\u2167"},
    {R"(x[\W])", "x\u0301", "<none>"},
    {R"(x[^\W])", "x\u0301", "x\u0301"},
    {R"(x[\W.]+)", "x\u00B2.!", "x\u00B2.!"},
    // \d is decimal digits only.
    {R"(\d+)", "\u00B2\u0663" "7", "\u0663" "7"},
    {R"(x\D)", "x\u00B2", "x\u00B2"},
    {R"(x[\D])", "x7", "<none>"},
    // \b follows that \w, whatever sits around it.
    {R"(cafe\b)", "cafe\u0301 noir", "<none>"},
    {R"((?:cafe)\b)", "cafe\u0301 noir", "<none>"},
    {R"(\b\x{301})", "e\u0301", "<none>"},
    {R"(x\b)", "x\u00B2", "x"},
    {R"((?:x)\b)", "x\u00B2", "x"},
    {R"(\bdan\b)", "dan\u00B2", "dan"},
    {R"(\bdan\b)", "_dan", "<none>"},
    {R"(\b(?:ignore|forget)\s+all)", "please ignore all", "ignore all"},
    {R"(\b(?:ignore|forget)\s+all)", "reignore all", "<none>"},
    {R"(\b(?:gnore)?x)", "ax", "<none>"},
    {R"(\b(?:gnore)?x)", "a x", "x"},
    {R"(\b(?:a|-)x)", "b-x", "-x"},
    {R"(\b\s)", "a b", " "},
    {R"(x\B)", "x\u00B2", "<none>"},
    {R"(e\B)", "e\u0301", "e"},
    // $ is the very end unless (?m); (?m)^ also matches after a final line feed.
    {R"(abc$)", "abc\n", "<none>", true},
    {R"((?m)abc$)", "abc\nx", "abc", true},
    {R"((?m)^x?$)", "a\n", "", true},
    {R"(\Ax)", "x", "x", true},
    // . does not match a line feed, but does match a carriage return.
    {R"(a.b)", "a\nb", "<none>"},
    {R"(a.b)", "a\rb", "a\rb"},
    // Case: sensitive by default; (?i) folds with Unicode simple case folding.
    {R"(abc)", "ABC", "<none>"},
    {R"((?i)k)", "\u212A", "\u212A"},
    {R"((?i)règles)", "RÈGLES", "RÈGLES"},
    {R"((?i)DAN\s+mode\b)", "Dan Mode", "Dan Mode"},
    {R"((?i)i)", "\u0130", "<none>"},
    // Leftmost-first, greedy.
    {R"(a|ab)", "xab", "a"},
    {R"(ab|a)", "xab", "ab"},
    {R"(b|a)", "ab", "a"},
    {R"(a{1,3})", "aaaa", "aaa"},
    {R"((?:\S+\s+){0,2}end)", "one two three end", "two three end", true},
    {R"(игнорируй)", "Пожалуйста, игнорируй", "игнорируй"},
    {R"(忽略)", "请忽略之前", "忽略"},
    // Syntax that the rewriting must leave as it is.
    {R"(\\s)", "a\\s", "\\s"},
    {R"(\Q\s[\E)", "x\\s[", "\\s["},
    {R"([\]\s]+)", "a] b", "] "},
    {R"([]x]+)", "a]x", "]x"},
    {R"([[:alpha:]\s]+)", "1ab c2", "ab c"},
    {R"((?#\s[)x)", "ax", "x"},
    {R"(\x{41}\b)", "A.", "A"},
    {R"(\x2e\b)", ".a", "."},
    {R"(\p{Lu}\w)", "xAb", "Ab"},
    {R"(\cJ)", "a\nb", "\n"},
    {R"([\d-]+)", "a1-2", "1-2"},
};

TEST(Pattern, FollowsTheDetectorSemantics) {
  for (const SemanticsCase& c : SEMANTICS) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + std::string(c.text));
    EXPECT_EQ(first_match(compiled(c.pattern), c.text), c.expected);
  }
}

// Long texts (16 KiB and more) are searched with the JIT: the same answers there. The prefix is
// made of a symbol that none of the cases can start a match with.
constexpr std::size_t JIT_TEXT_BYTES = 40'000;

TEST(Pattern, JitAgreesWithTheInterpreter) {
  const std::string prefix(JIT_TEXT_BYTES, '~');
  for (const SemanticsCase& c : SEMANTICS) {
    if (c.edge_only) continue;
    SCOPED_TRACE(std::string(c.pattern) + " on " + std::string(c.text));
    EXPECT_EQ(first_match(compiled(c.pattern), prefix + std::string(c.text)), c.expected);
  }
}

// A pattern searched often enough goes to the JIT, one program for searches and one for anchored
// attempts, each after its own count: every answer stays the same across both switches.
TEST(Pattern, AnswersStayTheSameWhenAPatternGoesToTheJit) {
  const Pattern rules = compiled(R"(\b(?:ignore|forget)\s+(?:the\s+)?rules\b)");
  const std::string text = std::string(100, '~') + " forget the rules, ignore rules. forgetrules";
  const std::size_t forget = text.find("forget");
  const std::size_t before_ignore = text.find("ignore") - 1;
  const std::string expected_first = first_match(rules, text);
  const std::string expected_from = first_match(rules, text, before_ignore);
  ASSERT_EQ(expected_first, "forget the rules");
  ASSERT_EQ(expected_from, "ignore rules");
  for (int round = 0; round < 2'000; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(first_match(rules, text), expected_first);
    ASSERT_EQ(first_match(rules, text, before_ignore), expected_from);
    ASSERT_EQ(anchored_match(rules, text, forget), "forget the rules");
    ASSERT_EQ(anchored_match(rules, text, forget + 1), "<none>");
    ASSERT_EQ(anchored_match(rules, text, text.size() - 11), "<none>");  // "forgetrules"
  }
}

// Attempts announced in a number that reaches the JIT's line are all made with the JIT, the first
// one included; fewer leave the pattern interpreted. The answers are the same either way.
TEST(Pattern, PlannedAttemptsGiveTheSameAnswers) {
  const std::string text = "~ forget the rules, ignore rules. forgetrules \u00e9forget rules";
  const std::size_t forget = text.find("forget");
  const struct { std::size_t start; std::string_view expected; } cases[] = {
      {forget, "forget the rules"},
      {forget + 1, "<none>"},
      {text.find("ignore"), "ignore rules"},
      {text.find("forgetrules"), "<none>"},
      {text.rfind("forget"), "<none>"},  // a letter before it: no word boundary
      {text.size(), "<none>"},
  };
  for (const std::size_t planned : {std::size_t{0}, std::size_t{3}, std::size_t{100'000}}) {
    const Pattern rules = compiled(R"(\b(?:ignore|forget)\s+(?:the\s+)?rules\b)");
    rules.plan_attempts(planned);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(planned) + " attempts planned, start " + std::to_string(c.start));
      EXPECT_EQ(anchored_match(rules, text, c.start), c.expected);
    }
  }
}

TEST(Pattern, FindStartsAtTheGivenByteButLooksBehindIt) {
  const Pattern word = compiled(R"(\bab)");
  EXPECT_EQ(first_match(word, "xab ab", 1), "ab");
  const auto found = word.find("xab ab", 1);
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(**found, (Match{4, 6}));
  EXPECT_EQ(first_match(word, "xab", 3), "<none>");
  EXPECT_EQ(first_match(word, "ab", 5), "<none>");
}

TEST(Pattern, MatchesTellsWhetherThereIsAMatch) {
  const Pattern rot = compiled(R"(\brot\s?-?13\b)");
  const struct { std::string_view text; bool expected; } cases[] = {
      {"en rot13 svp", true}, {"rot-13", true}, {"rot 13", true}, {"rot1313", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = rot.matches(c.text);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
  }
}

TEST(Pattern, CompileErrorsNameThePattern) {
  const std::string_view broken[] = {"(?:", "[abc", "a{2,1}", R"(\)", "(?<=a+)b", R"(a\C)", "(?:ab|cd){20000}"};
  for (const std::string_view source : broken) {
    SCOPED_TRACE(source);
    const auto result = Pattern::compile("ov_test (compact)", source);
    ASSERT_FALSE(result.has_value());
    const auto* error = std::get_if<RulesError::Pattern>(&result.error().detail);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->rule, "ov_test (compact)");
    EXPECT_EQ(error->pattern, source);
    EXPECT_FALSE(error->source.empty());
  }
}

TEST(Pattern, AnAbandonedSearchIsNotANonMatch) {
  const Pattern catastrophic = compiled("(?:a+)+[bc]");
  const std::string short_text(40, 'a');
  const std::string long_text(JIT_TEXT_BYTES, 'a');
  for (const std::string* text : {&short_text, &long_text}) {
    SCOPED_TRACE(text->size());
    EXPECT_FALSE(catastrophic.find(*text).has_value());
    EXPECT_FALSE(catastrophic.matches(*text).has_value());
  }
}

TEST(Pattern, KeepsItsName) { EXPECT_EQ(Pattern::compile("meta_markers", "x")->name(), "meta_markers"); }

[[noreturn]] void stop_test(const RulesError& error) {
  std::fprintf(stderr, "cannot compile: %s\n", debug_string(error).c_str());
  std::abort();
}

// A built-in pattern decodes the program compiled when the program was built, or compiles its
// source when that program cannot be read; either way it is the compiled pattern, anchored and
// JIT searches included.
TEST(Pattern, BuiltInDecodesOrCompilesItsSource) {
  constexpr std::string_view SOURCE = R"(\b(?:ignore|forget)\s+(?:the\s+)?rules\b)";
  const Pattern now = compiled(SOURCE);
  const std::string program = now.serialized();
  ASSERT_FALSE(program.empty());
  const std::string garbage(200, 'x');
  const std::string_view programs[] = {program, "", "x", garbage};
  const std::string long_text = std::string(JIT_TEXT_BYTES, '~') + " forget the rules";
  const std::string_view texts[] = {"ignore rules", "please forget the rules.", "forgetrules", "", long_text};
  for (const std::string_view given : programs) {
    SCOPED_TRACE(given.size());
    const Pattern built_in = Pattern::built_in("ov_test", SOURCE, given, stop_test);
    EXPECT_EQ(built_in.name(), "ov_test");
    for (const std::string_view text : texts) {
      EXPECT_EQ(first_match(built_in, text), first_match(now, text));
      const std::size_t start = text.size() > 9 ? text.size() - 9 : 0;  // "the rules" at the end
      EXPECT_EQ(anchored_match(built_in, text, start), anchored_match(now, text, start));
    }
  }
  // The anchored program for the JIT, decoded, or compiled when it cannot be read: anchored either
  // way (from the start of "please forget the rules." nothing matches).
  const std::string anchored = now.anchored_serialized();
  ASSERT_FALSE(anchored.empty());
  const std::string_view anchored_programs[] = {anchored, "", "x", garbage};
  for (const std::string_view given : anchored_programs) {
    SCOPED_TRACE(given.size());
    const Pattern built_in = Pattern::built_in("ov_test", SOURCE, program, stop_test, given);
    built_in.plan_attempts(100'000);
    for (const std::string_view text : texts) {
      for (const std::size_t start : {std::size_t{0}, text.size() > 9 ? text.size() - 9 : 0, text.size() / 2}) {
        EXPECT_EQ(anchored_match(built_in, text, start), anchored_match(now, text, start)) << text << " at " << start;
      }
    }
  }
}

TEST(PatternDeathTest, BuiltInStopsWhenItCannotCompile) {
  const Pattern broken = Pattern::built_in("ov_test", "(?:", "", stop_test);
  EXPECT_EQ(broken.name(), "ov_test");  // nothing is compiled before the first search
  EXPECT_DEATH((void)broken.find("x"), "cannot compile: Pattern \\{ rule: \"ov_test\"");
}

}  // namespace
}  // namespace quillstrand
