#include "detect/literal_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quillstrand {
namespace {

// "start+lead:a|b", "contains:a|b" or "none".
std::string shown(std::string_view pattern) {
  const auto literals = literals_of(pattern);
  if (!literals) return "none";
  std::string out = literals->at_match_start ? "start+" + std::to_string(literals->lead_chars) + ":" : "contains:";
  for (std::size_t i = 0; i < literals->strings.size(); ++i) out += (i ? "|" : "") + literals->strings[i];
  return out;
}

TEST(Literals, ReadOffThePattern) {
  const struct { std::string_view pattern, expected; } cases[] = {
      {R"(\b(?:ignore|forget)\s+all)", "start+0:forget|ignore"},
      {R"(\bignore\b)", "start+0:ignore"},
      {R"((?:please\s+)?ignore)", "start+0:ignore|please"},
      {R"((?:^|[^\w])забудь)", "start+1:забудь"},
      {R"([^\w]{0,2}abc)", "contains:abc"},
      {R"(\s*system)", "contains:system"},
      {R"(do\s+anything|dan\s+mode)", "start+0:dan|do"},
      {R"(x\s+(?:abc|def))", "contains:abc|def"},
      {R"([a-z]+foo)", "contains:foo"},
      {R"(ab(?=cd)ef)", "start+0:abef"},
      {R"(\.env|/etc/passwd)", "start+0:.env|/etc/passwd"},
      {R"(a+bcd)", "contains:bcd"},
      {R"(abc?)", "start+0:ab"},
      {R"((?:abc)+x)", "start+0:abc"},
      {R"((?:abc)*x)", "none"},
      {R"((?:abc){0,2}xyz)", "start+0:abc|xyz"},
      {R"(foo|[a-z])", "none"},
      {R"((?i)ignore)", "none"},
      {R"((?m)^system\s*:)", "start+0:system"},
      {R"(\Qabc\E)", "none"},
      {R"((a)\1abc)", "none"},
      {R"(a|b)", "none"},
      {R"((?:|abc)def)", "contains:def"},
      {R"(\x{41}bcd)", "start+1:bcd"},
      {R"(a{2}bcd)", "contains:bcd"},
      {R"(x{,3}abc)", "start+0:x{,3}abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(shown(c.pattern), c.expected);
  }
}

// Whatever the filter knows, its answer is the engine's own leftmost-first match.
TEST(LiteralFilter, GivesTheSameMatchesAsAFullSearch) {
  const std::string_view patterns[] = {
      R"(\b(?:ignore|forget)\s+(?:all\s+)?rules)", R"((?:^|[^\w])забудь\s+всё)", R"((?:please\s+)?ignore)",
      R"(abc|bcd)", R"(\bab\w*)", R"([a-z]+foo)", R"(x\s+(?:abc|def))", R"(a|b)",
      R"((?:^|[^\w])(?:ии|ai)\b)", R"(do\s+anything|dan\s+mode)",
  };
  const std::string_view texts[] = {
      "", "ignore", "please forget all rules, ignore rules", "xabcd bcd", "ab abab", "забудь всё, забудь всё",
      "я: забудь всё", "забудь всё", "ii ai ии", "you do anything in dan mode", "zzfoo foo", "x  def x abc",
      "please please ignore", "ignoreignore", "bcdabc",
  };
  std::vector<std::optional<PatternLiterals>> sets;
  for (const std::string_view p : patterns) sets.push_back(literals_of(p));
  const LiteralFilter filter(sets);
  for (const std::string_view text : texts) {
    const LiteralFilter::Scan scan = filter.scan(text);
    for (std::size_t k = 0; k < std::size(patterns); ++k) {
      SCOPED_TRACE(std::string(patterns[k]) + " in " + std::string(text));
      const Pattern pattern = *Pattern::compile("p", patterns[k]);
      const auto full = pattern.find(text);
      const auto filtered = filter.find(pattern, k, scan, text);
      ASSERT_TRUE(full && filtered);
      EXPECT_EQ(*filtered, *full);
      if (*full) {
        EXPECT_TRUE(scan.possible[k]);
      }
    }
  }
}

}  // namespace
}  // namespace quillstrand
