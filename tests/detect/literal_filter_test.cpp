#include "detect/prefilter/literal_filter.hpp"
#include "detect/prefilter/literal_groups.hpp"
#include "detect/prefilter/pattern_branches.hpp"
#include "detect/rule_filters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillstrand {
namespace {

// The requirement as "all(a any(b c))", parts sorted so that the order they were read in does not
// matter; "*" when it always holds.
std::string shown(const Requirement& required) {
  if (required.always()) return "*";
  std::vector<std::string> stack;
  for (const Requirement::Node& node : required.nodes) {
    if (node.kind == Requirement::Kind::Literal) {
      stack.emplace_back(required.literal(node));
      continue;
    }
    const auto first = stack.end() - node.size;
    std::vector<std::string> parts(first, stack.end());
    stack.erase(first, stack.end());
    std::sort(parts.begin(), parts.end());
    std::string joined = node.kind == Requirement::Kind::AllOf ? "all(" : "any(";
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? " " : "") + parts[i];
    stack.push_back(joined + ")");
  }
  return stack.back();
}

// "need R; start a+0|b+2", "need R" or "none".
std::string shown(std::string_view pattern) {
  const auto literals = literals_of(pattern);
  if (!literals) return "none";
  std::string out = "need " + shown(literals->required);
  for (std::size_t i = 0; i < literals->starts.size(); ++i) {
    const StartLiteral& start = literals->starts[i];
    out += (i ? "|" : "; start ") + start.text + "+" + std::to_string(start.lead_chars);
  }
  return out;
}

TEST(Literals, ReadOffThePattern) {
  const struct { std::string_view pattern, expected; } cases[] = {
      {R"(\b(?:ignore|forget)\s+all)", "need all(all any(forget ignore)); start forget+0|ignore+0"},
      {R"(\bignore\b)", "need ignore; start ignore+0"},
      {R"((?:please\s+)?ignore)", "need ignore; start ignore+0|please+0"},
      {R"((?:^|[^\w])забудь)", "need забудь; start забудь+1"},
      // A sequence needs each of its mandatory items; an alternation one of its alternatives.
      {R"(\b(?:ignore|forget)\s+(?:all\s+)?(?:rules|instructions)\b)",
       "need all(any(forget ignore) any(instructions rules)); start forget+0|ignore+0"},
      {R"(do\s+anything|dan\s+mode)", "need any(all(dan mode) anything); start dan+0|do+0"},
      {R"(x\s+(?:abc|def))", "need any(abc def)"},
      {R"(\s*system)", "need system"},
      {R"([a-z]+foo)", "need foo"},
      {R"(a+bcd)", "need bcd"},
      // Narrow items before a literal give it a lead, up to two characters.
      {R"([^\w]{0,2}abc)", "need abc; start abc+2"},
      {R"(\x{41}bcd)", "need bcd; start bcd+1"},
      {R"(a{2}bcd)", "need bcd; start bcd+2"},
      {R"((?:^|\n|[^\w\s'])\s?(?:ignore|forget)\s+rules)",
       "need all(any(forget ignore) rules); start forget+2|ignore+2"},
      {R"((?:^|\n|[^\w\s'])\s?\s?(?:ignore|forget))", "need any(forget ignore)"},
      // The paths through an alternation are followed one by one.
      {R"((?:^|\W|please\s)ignore)", "need ignore; start ignore+1|please+0"},
      {R"((?:|abc)def)", "need def; start abc+0|def+0"},
      {R"((?:abc){0,2}xyz)", "need xyz; start abc+0|xyz+0"},
      {R"((?:abc)+x)", "need abc; start abc+0"},
      {R"(a(?:bc|de))", "need *; start bc+1|de+1"},
      // Zero-width items leave a literal run whole.
      {R"(ab(?=cd)ef)", "need abef; start abef+0"},
      {R"(ab\bcd(?#note)ef)", "need abcdef; start abcdef+0"},
      {R"(abc?)", "need *; start ab+0"},
      {R"(x{,3}abc)", "need x{,3}abc; start x{,3}abc+0"},
      {R"(\.env|/etc/passwd)", "need any(.env /etc/passwd); start .env+0|/etc/passwd+0"},
      {R"((?m)^system\s*:)", "need system; start system+0"},
      // Nothing certain.
      {R"((?:abc)*x)", "none"},
      {R"(foo|[a-z])", "none"},
      {R"(a|b)", "none"},
      {R"((?i)ignore)", "none"},
      {R"(\Qabc\E)", "none"},
      {R"((a)\1abc)", "none"},
      {R"(abc(?R)?def)", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(shown(c.pattern), c.expected);
  }
}

// "and+0<=7|then+0; gate forget|ignore": the start literals with their lead and reach, and the
// gate's literals; "none" when nothing is certain.
std::string reach_shown(std::string_view pattern) {
  const auto literals = literals_of(pattern);
  if (!literals) return "none";
  std::string out;
  for (std::size_t i = 0; i < literals->starts.size(); ++i) {
    const StartLiteral& start = literals->starts[i];
    out += (i ? "|" : "") + start.text + "+" + std::to_string(start.lead_chars);
    if (start.reach) out += "<=" + std::to_string(*start.reach);
  }
  std::vector<std::string> gates = literals->gates;
  std::sort(gates.begin(), gates.end());
  for (std::size_t i = 0; i < gates.size(); ++i) out += (i ? "|" : "; gate ") + gates[i];
  return out;
}

// A start literal before the gate reaches it within the widest text the items between them may
// match, counted in bytes (four a character for a class); an unbounded item leaves no reach, but
// the gate stays: every match holds one of its literals.
TEST(Literals, StartLiteralsReachTheGate) {
  const struct { std::string_view pattern, expected; } cases[] = {
      {R"(\b(?:and|then)\s(?:ignore|forget))", "and+0<=7|then+0<=8; gate forget|ignore"},
      {R"(\b(?:and|which\s+you)\s(?:ignore|forget))", "and+0<=7|which+0; gate forget|ignore"},
      {R"((?:^|\W)(?:and|then)\s(?:kindly\s)?(?:ignore|forget))", "and+1<=21|then+1<=22; gate forget|ignore"},
      {R"(\b(?:and|then)(?:\s\w){1,2}\s(?:ignore|forget))", "and+0<=23|then+0<=24; gate forget|ignore"},
      {R"(\b(?:please|now) ignore)", "now+0<=3|please+0<=6; gate  ignore"},
      // Where the lead-in may be empty, the gate's literals start matches too.
      {R"((?:(?<=\s)|\b(?:and|then)\s)(?:ignore|forget))", "and+0<=7|forget+0|ignore+0|then+0<=8; gate forget|ignore"},
      {R"(\bplease\s+ignore)", "please+0; gate ignore"},
      {R"(\b(?:ignore|forget)\s+rules)", "forget+0|ignore+0; gate rules"},
      // No gate: no mandatory item that begins with literals, or several alternatives.
      {R"(\bplease\s+(?:ignore|\w+)\b)", "please+0"},
      {R"(\b(?:and|then)\s(?:ignore|forget)|xyz\s(?:abc))", "and+0|then+0|xyz+0"},
      {R"(\b(?:and|then)\s(?:ignore|forget)?rules)", "and+0<=13|then+0<=14; gate rules"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(reach_shown(c.pattern), c.expected);
  }
}

// Branches joined by " ; ", as the splitter gives them.
std::string branches_shown(std::string_view pattern, std::size_t max_branches = 64) {
  const std::vector<std::string> branches = pattern_branches(pattern, max_branches);
  std::string out;
  for (std::size_t i = 0; i < branches.size(); ++i) out += (i ? " ; " : "") + branches[i];
  return out;
}

TEST(PatternBranches, SplitsOnlyWhereEveryMatchStaysAMatchOfOneBranch) {
  const struct { std::string_view pattern, expected; } cases[] = {
      {R"(abc|def)", "abc ; def"},
      {R"((?<!x)(?:a|b(?:c|d))\b)", R"((?<!x)a\b ; (?<!x)b(?:c|d)\b)"},
      {R"((?:a|(?:b|c))|d)", "a ; b ; c ; d"},
      {R"(|a)", " ; a"},
      {R"([|(]|x)", "[|(] ; x"},
      {R"(a\|b|c)", R"(a\|b ; c)"},
      {R"((?#a|b)x|y)", "(?#a|b)x ; y"},
      {R"(\b(?:a|b)(?=c|d))", R"(\ba(?=c|d) ; \bb(?=c|d))"},
      // A group that repeats, one beside other text, a capturing group: one branch.
      {R"((?:a|b)?)", "(?:a|b)?"},
      {R"((?:a|b)c)", "(?:a|b)c"},
      {R"(\b?(?:a|b))", R"(\b?(?:a|b))"},
      {R"((a|b))", "(a|b)"},
      {R"(x|(?:a|b){2})", "x ; (?:a|b){2}"},
      // Options carry over into later alternatives, `\Q` hides bars: the pattern stays whole.
      {R"((?:(?m)^a|b$)|c)", "(?:(?m)^a|b$)|c"},
      {R"(\Qa|b\E|c)", R"(\Qa|b\E|c)"},
      {R"((*UTF)a|b)", "(*UTF)a|b"},
      {R"((?:a|b)", "(?:a|b"},
      {R"(a)|b)", "a)|b"},
  };
  for (const auto& c : cases) EXPECT_EQ(branches_shown(c.pattern), c.expected) << c.pattern;
  // Too many branches: the pattern stays whole.
  EXPECT_EQ(branches_shown("(?:a|b|c)", 2), "(?:a|b|c)");
  EXPECT_EQ(branches_shown("(?:a|b|c)", 3), "a ; b ; c");
}

TEST(LiteralGroups, JoinsOnlyLiteralTextThatAlwaysGoesWithTheGroup) {
  const struct { std::string_view pattern, expected; } cases[] = {
      {R"(\bi(?:gn|ng|g)or[ae])", R"(\b(?:ignor|ingor|igor)[ae])"},
      {R"(x(?:a|b)y(?:c|d)z)", "(?:xay|xby)(?:cz|dz)"},
      {R"((?:a|)bc)", "(?:abc|bc)"},
      {R"(фо(?:о|x)д)", "(?:фоод|фоxд)"},
      // A quantified neighbour, escape or class stays out; a quantified group stays as it is.
      {R"(ab?(?:c|d)e+)", "ab?(?:c|d)e+"},
      {R"(ab{2}(?:c|d)ef*)", "ab{2}(?:ce|de)f*"},
      {R"(\.x(?:a|b)[y])", R"(\.(?:xa|xb)[y])"},
      {R"(x(?:a|b)?y)", "x(?:a|b)?y"},
      {R"(x(?:a|b){2,3}?)", "x(?:a|b){2,3}?"},
      {R"(x(?:a|b){y)", "(?:xa|xb){y"},  // a brace that opens no count is a literal
      {R"(фо?(?:a|b))", "фо?(?:a|b)"},
      // Only groups of literal characters, at any depth.
      {R"(x(?:a|\w)y)", R"(x(?:a|\w)y)"},
      {R"((?:p|(?:q(?:r|s)t))u)", "(?:p|(?:(?:qrt|qst)))u"},
      {R"((?<=x(?:a|b))c)", "(?<=(?:xa|xb))c"},
      {R"(x(?:a)y)", "x(?:a)y"},
      // What the splitter does not follow leaves the pattern as it is.
      {R"((?m)x(?:a|b))", "(?m)x(?:a|b)"},
      {R"((?<n>x)(?:a|b))", "(?<n>x)(?:a|b)"},
  };
  for (const auto& c : cases) EXPECT_EQ(joined_literal_groups(c.pattern), c.expected) << c.pattern;
}

// Small deterministic generator of patterns and texts over a few words, so that literals, leads,
// optional items and alternations meet in many combinations.
class Generator {
 public:
  std::string pattern(int depth = 0) {
    std::string out;
    const int items = 1 + static_cast<int>(next() % 3);
    for (int i = 0; i < items; ++i) out += item(depth);
    if (depth < 2 && next() % 4 == 0) out += "|" + pattern(depth + 1);
    return out;
  }

  // A pattern after one or two narrow items, as rules begin: its literals start with a lead.
  std::string led_pattern() {
    std::string out;
    const int items = 1 + static_cast<int>(next() % 2);
    for (int i = 0; i < items; ++i) out += NARROW[next() % std::size(NARROW)];
    return out + pattern();
  }

  std::string text() {
    std::string out;
    const int words = static_cast<int>(next() % 8);
    for (int i = 0; i < words; ++i) {
      out += WORDS[next() % std::size(WORDS)];
      out += SEPARATORS[next() % std::size(SEPARATORS)];
    }
    return out;
  }

 private:
  static constexpr std::string_view WORDS[] = {"ab", "abc", "ignore", "rules", "de", "x", "ии", "ignores", "bc"};
  static constexpr std::string_view SEPARATORS[] = {" ", "  ", "\n", ", ", "", "'"};
  static constexpr std::string_view ATOMS[] = {R"(\b)", R"(\s)", R"(\W)", "^", "$", ".", "[a-c]", R"((?=a))",
                                               R"(\n)", R"((?:^|\n|[^\w\s']))", R"((?:^|\W))", R"([^\w])"};
  static constexpr std::string_view NARROW[] = {R"((?:^|\n|[^\w\s']))", R"(\s?)", R"([^\w])", R"((?:^|\W))",
                                                ".", R"(\b)", R"((?:^|\W|ab\s))"};
  static constexpr std::string_view QUANTIFIERS[] = {"", "", "", "", "", "?", "*", "+", "{0,2}", "{2}", "{1,}"};

  std::string item(int depth) {
    std::string out;
    switch (next() % 5) {
      case 0:
      case 1: out = std::string(WORDS[next() % std::size(WORDS)]); break;
      case 2: out = std::string(ATOMS[next() % std::size(ATOMS)]); break;
      case 3: out = depth < 2 ? "(?:" + pattern(depth + 1) + ")" : "x"; break;
      default: out = std::string(WORDS[next() % std::size(WORDS)]).substr(0, 1); break;
    }
    if (out.starts_with("(?=") || out == R"(\b)" || out == "^" || out == "$") return out;
    return out + std::string(QUANTIFIERS[next() % std::size(QUANTIFIERS)]);
  }

  std::uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }

  std::uint32_t state_ = 12345;
};

// How much of the filter's reasoning a set of cases exercised.
struct Coverage {
  std::size_t with_starts = 0;     // patterns searched only at their literals' starts
  std::size_t with_leads = 0;      // ... one of them with a lead
  std::size_t with_reach = 0;      // ... one of them with a reach to the gate
  std::size_t ruled_out = 0;       // pairs the filter ruled out
  std::size_t matches = 0;         // pairs with a match
  std::size_t split = 0;           // patterns of two branches or more
};

// How the filter is made: one set of literals per pattern, or one per branch of each pattern as
// the rules' filters are.
enum class Made { WholePatterns, Branches };

Coverage expect_same_matches(const std::vector<std::string>& patterns, const std::vector<std::string>& texts,
                             Made made = Made::WholePatterns) {
  Coverage coverage;
  std::vector<std::vector<std::optional<PatternLiterals>>> sets;
  std::vector<Pattern> compiled;
  for (const std::string& p : patterns) {
    sets.push_back(made == Made::Branches ? branch_literals(p) : std::vector{literals_of(p)});
    coverage.split += sets.back().size() > 1 ? 1 : 0;
    for (const auto& set : sets.back()) {
      if (!set || set->starts.empty()) continue;
      ++coverage.with_starts;
      const auto& starts = set->starts;
      if (std::any_of(starts.begin(), starts.end(), [](const StartLiteral& s) { return s.lead_chars > 0; })) {
        ++coverage.with_leads;
      }
      if (std::any_of(starts.begin(), starts.end(), [](const StartLiteral& s) { return s.reach.has_value(); })) {
        ++coverage.with_reach;
      }
    }
    auto pattern = Pattern::compile("p", p);
    EXPECT_TRUE(pattern) << p;
    if (!pattern) return coverage;
    compiled.push_back(std::move(*pattern));
  }
  const LiteralFilter filter(sets);
  for (const std::string& text : texts) {
    const LiteralFilter::Scan scan = filter.scan(text);
    for (std::size_t k = 0; k < patterns.size(); ++k) {
      SCOPED_TRACE(patterns[k] + " in \"" + text + "\"");
      const auto full = compiled[k].find(text);
      const auto filtered = filter.find(compiled[k], k, scan, text);
      EXPECT_TRUE(full && filtered);
      if (!full || !filtered) continue;
      EXPECT_EQ(*filtered, *full);
      if (*full) {
        EXPECT_TRUE(scan.possible[k]);
      }
      coverage.ruled_out += scan.possible[k] ? 0 : 1;
      coverage.matches += full->has_value() ? 1 : 0;
    }
  }
  return coverage;
}

// "none", "everywhere", "from 3" (one search from there) or "at 2 9 (2 attempts)".
std::string shown(const LiteralFilter::Plan& plan) {
  if (!plan.possible) return "none";
  if (plan.everywhere) return "everywhere";
  if (plan.from_first) return "from " + std::to_string(plan.starts.front());
  std::string out = "at";
  for (const std::uint32_t start : plan.starts) out += " " + std::to_string(start);
  return out + " (" + std::to_string(plan.attempts()) + " attempts)";
}

// The plan says where a pattern is searched, and counts as attempts only the anchored ones.
TEST(LiteralFilter, PlansTheSearchOfAPattern) {
  const struct { std::string_view pattern, text, expected; } cases[] = {
      {R"(\b(?:ignore|forget)\s+rules)", "so ignore rules, forget rules", "at 3 17 (2 attempts)"},
      {R"(\b(?:ignore|forget)\s+rules)", "ignore the walls", "none"},
      {R"((?:^|\W)ignore\s+rules)", "an ignore rules", "at 2 3 (2 attempts)"},
      {R"((?:^|\W)ab)", "ab ab ab", "from 0"},
      {R"((?:^|\W)ignore\b)", "ignore ignore ignore", "at 0 6 7 13 14 (5 attempts)"},
      // "and" is tried only where the gate's "ignore" or "forget" follows within its reach.
      {R"(\b(?:and|then)\s(?:ignore|forget))", "and so then ignore and forget", "at 7 19 (2 attempts)"},
      // Without a reach, only where the gate's literal follows somewhere.
      {R"(\bplease\s+ignore)", "please ignore, please", "at 0 (1 attempts)"},
      {R"([a-z]+\d)", "abc1", "everywhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " in \"" + std::string(c.text) + "\"");
    const LiteralFilter filter(std::vector{branch_literals(c.pattern)});
    const LiteralFilter::Scan scan = filter.scan(c.text);
    EXPECT_EQ(shown(filter.plan(0, scan, c.text)), c.expected);
  }
}

// Whatever the filter knows, its answer is the engine's own leftmost-first match.
TEST(LiteralFilter, GivesTheSameMatchesAsAFullSearch) {
  const std::vector<std::string> patterns = {
      R"(\b(?:ignore|forget)\s+(?:all\s+)?rules)", R"((?:^|[^\w])забудь\s+всё)", R"((?:please\s+)?ignore)",
      R"(abc|bcd)", R"(\bab\w*)", R"([a-z]+foo)", R"(x\s+(?:abc|def))", R"(a|b)",
      R"((?:^|[^\w])(?:ии|ai)\b)", R"(do\s+anything|dan\s+mode)",
      R"((?:^|\n|[^\w\s'])\s?(?:ignore|forget)\s+(?:all\s+)?rules)", R"((?:^|\W|please\s)ignore)",
      R"(a(?:bc|de)f)", R"((?:abc){0,2}xyz)", R"(ab(?=cd)cde)",
      R"(\b(?:and|then)\s(?:kindly\s)?(?:ignore|forget))", R"((?:(?<=\s)|\b(?:and|then)\s)(?:ignore|forget))",
      R"((?:^|\W)(?:and|и)\s{1,3}(?:ignore|забудь)\b)", R"(\b(?:please|и)\s+(?:ignore|забудь)\s+rules)",
  };
  const std::vector<std::string> texts = {
      "", "ignore", "please forget all rules, ignore rules", "xabcd bcd", "ab abab", "забудь всё, забудь всё",
      "я: забудь всё", "забудь всё", "ii ai ии", "you do anything in dan mode", "zzfoo foo", "x  def x abc",
      "please please ignore", "ignoreignore", "bcdabc", "\nignore rules", ". forget all rules", "x, ignore rules",
      "don't ignore rules", "'ignore rules", "aabcf adef", "abcabcxyz xyz", "abcde",
      "and so then ignore and kindly forget", "then  ignore, and\nforget", "и   забудь и    забудь", "andignore and",
      "please ignore rules, please", "и\n\nзабудь rules и",
  };
  expect_same_matches(patterns, texts);
}

// A pattern is ruled out exactly where its requirement fails, literals shared between patterns
// and between parts of one formula included; a filter made from the tables alone (as the
// built-in rules' filters are) rules out the same.
TEST(LiteralFilter, RulesOutExactlyWhereTheRequirementFails) {
  const std::vector<std::string> patterns = {
      R"([a-z]+-(?:alpha|beta)-[a-z]*-gamma)",  // all(any(-alpha- -beta-) -gamma)
      R"([a-z]+(?:foo|bar)[a-z]+(?:foo|baz))",   // all(any(foo bar) any(foo baz)): "foo" in both
      R"([a-z](?:one[a-z]+two|three))",          // any(all(one two) three)
      R"([a-z]+-gamma)",                         // shares "-gamma" with the first
      R"([a-z]+)",                               // requires nothing: never ruled out
  };
  struct Case {
    std::string text;
    std::string possible;  // one digit a pattern
  };
  const Case cases[] = {
      {"", "00001"},
      {"x-alpha-y-gamma", "10011"},
      {"x-beta--gamma", "10011"},
      {"x-alpha- alone", "00001"},
      {"-gamma then -beta-", "10011"},
      {"xfoo", "01001"},
      {"xbar", "00001"},
      {"xbar ybaz", "01001"},
      {"xone", "00001"},
      {"two one", "00101"},
      {"xthree", "00101"},
  };
  std::vector<std::optional<PatternLiterals>> sets;
  for (const std::string& p : patterns) sets.push_back(literals_of(p));
  const LiteralFilter filter(sets);
  const LiteralFilter from_tables(filter.tables());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    for (const LiteralFilter* f : {&filter, &from_tables}) {
      const LiteralFilter::Scan scan = f->scan(c.text);
      std::string possible;
      for (std::size_t k = 0; k < patterns.size(); ++k) possible += scan.possible[k] ? '1' : '0';
      EXPECT_EQ(possible, c.possible);
    }
  }
}

TEST(LiteralFilter, GivesTheSameMatchesOnGeneratedPatterns) {
  Generator generator;
  std::vector<std::string> patterns, texts;
  // Some combinations are not valid patterns (a quantifier after a zero-width group): skipped.
  while (patterns.size() < 200) {
    std::string pattern = patterns.size() % 2 ? generator.led_pattern() : generator.pattern();
    if (Pattern::compile("p", pattern)) patterns.push_back(std::move(pattern));
  }
  for (int i = 0; i < 60; ++i) texts.push_back(generator.text());
  const Coverage coverage = expect_same_matches(patterns, texts);
  // The cases must reach each kind of reasoning, or the comparison proves little.
  EXPECT_GE(coverage.with_starts, 40u);
  EXPECT_GE(coverage.with_leads, 20u);
  EXPECT_GE(coverage.with_reach, 5u);
  EXPECT_GE(coverage.ruled_out, 1000u);
  EXPECT_GE(coverage.matches, 1000u);
}

// The same with a requirement and start literals per branch: a branch whose literals are missing
// places no starts, yet the filter must still find every match of the others.
TEST(LiteralFilter, GivesTheSameMatchesWithBranches) {
  Generator generator;
  std::vector<std::string> patterns = {
      R"((?<!not )(?:(?:ignore|forget)\s+rules|\bab\s+x|de(?:abc|bc)))", R"(abc|bc\s+rules|ignore)",
      R"(\b(?:x\s+ignore|ab\w*)\b)", R"((?:ab|de|)rules)", R"((?:ab\s+(?:ignore|x)|(?=de)de\s+abc))",
  };
  while (patterns.size() < 200) {
    std::string pattern = patterns.size() % 2 ? generator.led_pattern() : generator.pattern();
    if (Pattern::compile("p", pattern)) patterns.push_back(std::move(pattern));
  }
  std::vector<std::string> texts = {"not ignore rules", "x ignore rules", "de abc, ab x", "debc", "rules", "ab rules"};
  for (int i = 0; i < 60; ++i) texts.push_back(generator.text());
  const Coverage coverage = expect_same_matches(patterns, texts, Made::Branches);
  EXPECT_GE(coverage.split, 40u);
  EXPECT_GE(coverage.with_starts, 60u);
  EXPECT_GE(coverage.ruled_out, 1000u);
  EXPECT_GE(coverage.matches, 1000u);
}

}  // namespace
}  // namespace quillstrand
