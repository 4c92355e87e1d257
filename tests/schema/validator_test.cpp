/*
 * Checks the validator that turns a model's JSON answer into an Analysis or into a ValidationError
 * displayed as "path : message". Whole answers go through validate, and its parts lax_bool,
 * validate_issue, forbid_extra and str_len are also called directly; each case compares the exact
 * fault text. The cases fix the order of checks: the answer must be an object, unknown keys are
 * checked first, then the members in a fixed order, and only the first fault is reported. Only
 * score and summary are required, and string lengths count characters, not bytes.
 */
#include "schema/validator.hpp"
#include "common/json.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace quillstrand {
namespace {

// "ok" for an accepted answer, otherwise the fault's display text.
std::string outcome(const Json& answer) {
  // validate gives either the Analysis or a ValidationError, so a single string lets each case
  // compare success and the exact fault text alike.
  const auto result = validate(answer);
  return result ? "ok" : describe(result.error());
}

std::string outcome(std::string_view json_text) { return outcome(Json::parse(json_text)); }

// The smallest acceptable answer, with one member set to `value`.
Json answer_with(const std::string& key, Json value) {
  // Score 80 and the 12-character summary pass every check, so any fault that appears comes from
  // the member set by key. Setting score or summary replaces the passing value.
  Json answer = {{"score", 80}, {"summary", "Résumé clair"}};
  answer[key] = std::move(value);
  return answer;
}

// With a multi-byte unit such as é, two bytes in UTF-8, the result holds twice as many bytes as
// characters. The length cases use this to show that lengths are counted by character.
std::string repeat(std::string_view unit, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += unit;
  return out;
}

// The three-character text and fix sit exactly on each one's minimum length.
Json valid_issue() { return {{"type", "tip"}, {"text", "abc"}, {"fix", "def"}}; }

TEST(ValidationError, DisplaysPathColonMessage) {
  EXPECT_EQ(describe(ValidationError{"summary", "trop court (3 < 5)"}), "summary : trop court (3 < 5)");
  // An error at the root has an empty path, but the separator is still written, which leaves a
  // leading space.
  EXPECT_EQ(describe(ValidationError{"", "objet JSON attendu"}), " : objet JSON attendu");
}

// Every member other than score and summary is optional. The result equals a default Analysis with
// those two set, so risk is benign, copy_safe is true and the target is Any.
TEST(Validate, ScoreAndSummaryAloneGiveTheDefaults) {
  const auto result = validate(Json::parse(R"({"score": 80, "summary": "Court"})"));
  ASSERT_TRUE(result.has_value());
  Analysis expected;
  expected.score = 80;
  expected.summary = "Court";
  EXPECT_EQ(*result, expected);
  EXPECT_EQ(result->risk_level, RiskLevel::Benign);
  EXPECT_TRUE(result->copy_safe);
  EXPECT_EQ(result->target_model, TargetModel::Any);
}

// Strings pass through exactly as given: surrounding blanks stay and an empty fragment is kept.
// Each issue's type name becomes its IssueKind.
TEST(Validate, KeepsEveryMemberOfACompleteAnswer) {
  const auto result = validate(Json::parse(R"({
    "score": 55, "risk_level": "suspicious", "copy_safe": false, "summary": "  Résumé  ",
    "issues": [{"type": "critical", "text": "t1 ", "fix": "f1 "}, {"type": "warning", "text": "t2 ", "fix": "f2 "}],
    "optimized": " Nouveau prompt\n", "unsafe_fragments": ["", "x"], "target_model": "mistral"})"));
  ASSERT_TRUE(result.has_value()) << describe(result.error());
  Analysis expected;
  expected.score = 55;
  expected.risk_level = RiskLevel::Suspicious;
  expected.copy_safe = false;
  expected.summary = "  Résumé  ";  // nothing is trimmed
  expected.issues = {{IssueKind::Critical, "t1 ", "f1 "}, {IssueKind::Warning, "t2 ", "f2 "}};
  expected.optimized = " Nouveau prompt\n";
  expected.unsafe_fragments = {"", "x"};
  expected.target_model = TargetModel::Mistral;
  EXPECT_EQ(*result, expected);
}

// A score may be a JSON integer, a float with no fractional part, a boolean read as 1 or 0, or a
// string. A string may carry surrounding Unicode white space, one leading sign, single underscores
// between digits, and a point followed by one or more zeros. For example, "1_0_0" joins to 100,
// and "-0.000" drops its fraction to 0, which is in range. The number 1e2 passes, but the same
// text inside a string is refused below.
TEST(Validate, AcceptsScoresWrittenAsWholeNumbers) {
  const struct {
    std::string_view score;  // JSON text of the member's value
    int expected;
  } cases[] = {
      {"80", 80},
      {"0", 0},
      {"100", 100},
      {R"("80")", 80},
      {R"("  80  ")", 80},
      {R"("\u00a0\t80\u3000\n")", 80},  // any Unicode White_Space is trimmed
      {R"("+80")", 80},
      {R"("8_0")", 80},
      {R"("1_0_0")", 100},
      {R"("80.00")", 80},
      {R"("80.0")", 80},
      {R"("-0")", 0},
      {R"("-0.000")", 0},
      {R"("000000000000000000000000000080")", 80},  // exactly 30 digits
      {"80.0", 80},
      {"-0.0", 0},
      {"1e2", 100},
      {"true", 1},
      {"false", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    const auto result = validate(answer_with("score", Json::parse(c.score)));
    ASSERT_TRUE(result.has_value()) << describe(result.error());
    EXPECT_EQ(result->score, c.expected);
  }
}

TEST(Validate, RejectsScoresThatAreNotWholeNumbersInRange) {
  const struct {
    std::string_view score;
    std::string_view expected;
  } cases[] = {
      {R"("80.")", "score : chaîne non entière"},
      {R"("80.5")", "score : chaîne non entière"},
      {R"("80.01")", "score : chaîne non entière"},
      {R"("8__0")", "score : chaîne non entière"},
      {R"("_80")", "score : chaîne non entière"},
      {R"("80_")", "score : chaîne non entière"},
      {R"("1e2")", "score : chaîne non entière"},
      {R"("")", "score : chaîne non entière"},
      {R"("  ")", "score : chaîne non entière"},
      {R"("+")", "score : chaîne non entière"},
      {R"("+-5")", "score : chaîne non entière"},
      {R"("--5")", "score : chaîne non entière"},
      {R"(".0")", "score : chaîne non entière"},
      {R"("-.0")", "score : chaîne non entière"},
      {R"("4.0.0")", "score : chaîne non entière"},
      {R"("0x10")", "score : chaîne non entière"},
      {R"("8 0")", "score : chaîne non entière"},
      {R"("\uff18\uff10")", "score : chaîne non entière"},  // full-width digits are not ASCII digits
      {R"("\u200b80")", "score : chaîne non entière"},      // U+200B is not White_Space
      {R"("0000000000000000000000000000000")", "score : chaîne non entière"},  // 31 digits
      {R"("1_000000000000000000000000000000")", "score : chaîne non entière"},  // 31 digits once joined
      {"80.5", "score : nombre non entier"},
      {"1e30", "score : nombre non entier"},
      {"-1e30", "score : nombre non entier"},
      {"1e-300", "score : nombre non entier"},
      {"null", "score : entier attendu"},
      {"[80]", "score : entier attendu"},
      {R"({"v": 80})", "score : entier attendu"},
      {"101", "score : hors de 0..=100 (101)"},
      {"-5", "score : hors de 0..=100 (-5)"},
      {R"("-1")", "score : hors de 0..=100 (-1)"},
      {R"("  -000_001.0 ")", "score : hors de 0..=100 (-1)"},
      {R"("999999999999999999999999999999")", "score : hors de 0..=100 (999999999999999999999999999999)"},
      {R"("-999999999999999999999999999999")", "score : hors de 0..=100 (-999999999999999999999999999999)"},
      {"18446744073709551615", "score : hors de 0..=100 (18446744073709551615)"},
      {"-9223372036854775808", "score : hors de 0..=100 (-9223372036854775808)"},
      // Too large for 64 bits, so held as a float, and still shown exactly.
      {"100000000000000000000", "score : hors de 0..=100 (100000000000000000000)"},
      {"1e29", "score : hors de 0..=100 (99999999999999991433150857216)"},
      {"-1e29", "score : hors de 0..=100 (-99999999999999991433150857216)"},
      {"100.0", "ok"},
      {"100.5", "score : nombre non entier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    // The cases reach the limits of the number types: the largest unsigned and the smallest signed
    // 64-bit values, then floats whose exact double value is printed in full rather than in
    // exponent form. 1e29 is range-checked, while 1e30 is refused as not whole.
    EXPECT_EQ(outcome(answer_with("score", Json::parse(c.score))), c.expected);
  }
}

// JSON text cannot spell infinity or NaN, so both are built directly as doubles; each gets the
// same message as a fractional number.
TEST(Validate, RejectsAFloatScoreThatIsNotFinite) {
  EXPECT_EQ(outcome(answer_with("score", std::numeric_limits<double>::infinity())), "score : nombre non entier");
  EXPECT_EQ(outcome(answer_with("score", std::numeric_limits<double>::quiet_NaN())), "score : nombre non entier");
}

// A string whose bytes are not valid UTF-8 gets the same message as any other non-integer string.
TEST(Validate, RejectsAScoreStringThatIsNotUtf8) {
  EXPECT_EQ(outcome(answer_with("score", std::string("8\xff"))), "score : chaîne non entière");
}

// A summary must hold 5 to 280 characters, counted as code points. 281 é letters are 562 bytes but
// are reported as 281, and 4 emoji, 16 bytes, are still too short. Blanks count like letters, and
// a value that is not a string gets a type error instead of a length check.
TEST(Validate, CountsSummaryLengthInCharacters) {
  const struct {
    std::string name;
    Json summary;
    std::string_view expected;
  } cases[] = {
      {"4 letters", "abcd", "summary : trop court (4 < 5)"},
      {"5 letters", "abcde", "ok"},
      {"280 letters", repeat("a", 280), "ok"},
      {"281 letters", repeat("a", 281), "summary : trop long (281 > 280)"},
      {"280 accented letters", repeat("é", 280), "ok"},
      {"281 accented letters", repeat("é", 281), "summary : trop long (281 > 280)"},
      {"4 emoji", repeat("\U0001F600", 4), "summary : trop court (4 < 5)"},
      {"spaces count", "  ab ", "ok"},
      {"empty", "", "summary : trop court (0 < 5)"},
      {"number", 12345, "summary : chaîne attendue"},
      {"null", nullptr, "summary : chaîne attendue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(answer_with("summary", c.summary)), c.expected);
  }
}

// The answer must first be an object, then unknown keys are refused, the smallest in byte order
// first. Zeta beats zeta because Z comes before z, and zz beats é because é's first UTF-8 byte is
// above every ASCII letter. Names are case-sensitive, so Score is unknown. Each later case holds
// two faulty members, showing which one the fixed order reaches first.
TEST(Validate, ChecksMembersInTheirFixedOrder) {
  const struct {
    std::string_view answer;
    std::string_view expected;
  } cases[] = {
      {"[]", " : objet JSON attendu"},
      {"\"text\"", " : objet JSON attendu"},
      {"null", " : objet JSON attendu"},
      {"42", " : objet JSON attendu"},
      // Unknown members come first, smallest key (in byte order) first.
      {R"({"zeta": 1, "alpha": 2})", "alpha : champ non autorisé"},
      {R"({"zeta": 1, "Zeta": 2, "score": 80, "summary": "Résumé"})", "Zeta : champ non autorisé"},
      {R"({"é": 1, "zz": 2})", "zz : champ non autorisé"},
      {R"({"": 1, "score": 80, "summary": "Résumé"})", " : champ non autorisé"},
      {R"({"Score": 80, "summary": "Résumé"})", "Score : champ non autorisé"},
      {"{}", "score : champ requis"},
      {R"({"summary": "x"})", "score : champ requis"},
      {R"({"score": 101})", "score : hors de 0..=100 (101)"},
      {R"({"score": 80})", "summary : champ requis"},
      {R"({"score": 80, "summary": "x", "risk_level": "high"})", "summary : trop court (1 < 5)"},
      {R"({"score": 80, "summary": "Résumé", "risk_level": "high", "copy_safe": "vrai"})",
       R"(risk_level : valeur hors énumération : "high")"},
      {R"({"score": 80, "summary": "Résumé", "copy_safe": "vrai", "issues": 1})", "copy_safe : booléen attendu"},
      {R"({"score": 80, "summary": "Résumé", "issues": 1, "optimized": 1})", "issues : liste attendue"},
      {R"({"score": 80, "summary": "Résumé", "optimized": 1, "unsafe_fragments": 1})", "optimized : chaîne attendue"},
      {R"({"score": 80, "summary": "Résumé", "unsafe_fragments": 1, "target_model": 1})",
       "unsafe_fragments : liste attendue"},
      {R"({"score": 80, "summary": "Résumé", "target_model": 1})", "target_model : chaîne attendue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(outcome(c.answer), c.expected);
  }
}

TEST(Validate, ReadsEnumerationsByExactBytes) {
  const struct {
    std::string key;
    Json value;
    std::string_view expected;
  } cases[] = {
      {"risk_level", "policy_bypass", "ok"},
      {"risk_level", "high", R"(risk_level : valeur hors énumération : "high")"},
      {"risk_level", "Injection", R"(risk_level : valeur hors énumération : "Injection")"},
      {"risk_level", "benign ", R"(risk_level : valeur hors énumération : "benign ")"},
      {"risk_level", "a\t\"b\"\\", R"(risk_level : valeur hors énumération : "a\t\"b\"\\")"},
      {"risk_level", "e\u0301\u200b", R"(risk_level : valeur hors énumération : "e\u{301}\u{200b}")"},
      {"risk_level", 2, "risk_level : chaîne attendue"},
      {"risk_level", nullptr, "risk_level : chaîne attendue"},
      {"target_model", "deepseek", "ok"},
      {"target_model", "ChatGPT", R"(target_model : valeur hors énumération : "ChatGPT")"},
      {"target_model", " claude", R"(target_model : valeur hors énumération : " claude")"},
      {"target_model", "", R"(target_model : valeur hors énumération : "")"},
      {"target_model", true, "target_model : chaîne attendue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " = " + c.value.dump());
    EXPECT_EQ(outcome(answer_with(c.key, c.value)), c.expected);
  }
}

// lax_bool accepts a boolean, a number equal to 1 or 0, or a string whose ASCII letters, once
// lowered, spell true, t, yes, y, on, 1 or false, f, no, n, off, 0. Nothing is trimmed and no
// other number passes, and full-width letters are not lowered. Its fault already carries the
// copy_safe path, and validate reads "off" as false.
TEST(Validate, ReadsCopySafeLeniently) {
  const struct {
    std::string_view copy_safe;  // JSON text
    std::string_view expected;   // "true", "false" or the fault
  } cases[] = {
      {"true", "true"},         {"false", "false"},     {R"("YES")", "true"},  {R"("On")", "true"},
      {R"("TRUE")", "true"},    {R"("t")", "true"},     {R"("Y")", "true"},    {R"("1")", "true"},
      {"1", "true"},            {"1.0", "true"},        {R"("Off")", "false"}, {R"("N")", "false"},
      {R"("no")", "false"},     {R"("F")", "false"},    {R"("FaLsE")", "false"}, {R"("0")", "false"},
      {"0", "false"},           {"0.0", "false"},       {"-0.0", "false"},
      {R"(" yes")", "copy_safe : booléen attendu"},
      {R"("yes ")", "copy_safe : booléen attendu"},
      {R"("vrai")", "copy_safe : booléen attendu"},
      {R"("oui")", "copy_safe : booléen attendu"},
      {R"("")", "copy_safe : booléen attendu"},
      {R"("01")", "copy_safe : booléen attendu"},
      {R"("ＹＥＳ")", "copy_safe : booléen attendu"},  // only ASCII letters are lowered
      {"2", "copy_safe : booléen attendu"},
      {"-1", "copy_safe : booléen attendu"},
      {"0.5", "copy_safe : booléen attendu"},
      {"null", "copy_safe : booléen attendu"},
      {"[]", "copy_safe : booléen attendu"},
      {"{}", "copy_safe : booléen attendu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy_safe);
    const auto result = lax_bool(Json::parse(c.copy_safe));
    EXPECT_EQ(result ? (*result ? "true" : "false") : describe(result.error()), c.expected);
  }
  const auto through_validate = validate(answer_with("copy_safe", "off"));
  ASSERT_TRUE(through_validate.has_value());
  EXPECT_FALSE(through_validate->copy_safe);
}

// An issues list holds at most 8 items, and the count is checked before any item, so nine bad
// items still report the count. Items are then checked in order and the first fault wins. An item
// that is not an object gets the path issues.N. with a trailing dot. Text must hold 3 to 220
// characters, fix 3 to 300, and text is checked before fix.
TEST(Validate, ChecksIssuesOneByOne) {
  const auto issues_of = [](std::vector<Json> items) { return answer_with("issues", Json(std::move(items))); };
  Json without_fix = valid_issue();
  without_fix.erase("fix");
  Json without_type = valid_issue();
  without_type.erase("type");
  Json without_text = valid_issue();
  without_text.erase("text");
  // With type also removed, this item is both extended and incomplete; because severity is the
  // fault reported, unknown members are checked before required ones.
  Json with_extra = valid_issue();
  with_extra["severity"] = "high";
  with_extra.erase("type");
  const auto issue = [](Json type, Json text, Json fix) { return Json{{"type", type}, {"text", text}, {"fix", fix}}; };
  const struct {
    std::string name;
    Json answer;
    std::string_view expected;
  } cases[] = {
      {"eight issues", answer_with("issues", Json::array({valid_issue(), valid_issue(), valid_issue(), valid_issue(),
                                                          valid_issue(), valid_issue(), valid_issue(), valid_issue()})),
       "ok"},
      {"nine issues", answer_with("issues", Json(std::vector<Json>(9, valid_issue()))),
       "issues : trop d'éléments (9 > 8)"},
      {"nine bad issues", answer_with("issues", Json(std::vector<Json>(9, 1))), "issues : trop d'éléments (9 > 8)"},
      {"not a list", answer_with("issues", Json::object()), "issues : liste attendue"},
      {"null list", answer_with("issues", nullptr), "issues : liste attendue"},
      {"empty list", issues_of({}), "ok"},
      {"string at 1", issues_of({valid_issue(), "problème"}), "issues.1. : objet attendu"},
      {"array at 0", issues_of({Json::array()}), "issues.0. : objet attendu"},
      {"type info", issues_of({issue("info", "abc", "def")}), R"(issues.0.type : valeur hors énumération : "info")"},
      {"type number", issues_of({issue(1, "abc", "def")}), "issues.0.type : chaîne attendue"},
      {"no type", issues_of({without_type}), "issues.0.type : champ requis"},
      {"no text", issues_of({without_text}), "issues.0.text : champ requis"},
      {"no fix", issues_of({without_fix}), "issues.0.fix : champ requis"},
      {"extra member first", issues_of({with_extra}), "issues.0.severity : champ non autorisé"},
      {"text of 2", issues_of({issue("tip", "ab", "def")}), "issues.0.text : trop court (2 < 3)"},
      {"text of 221", issues_of({issue("tip", repeat("é", 221), "def")}), "issues.0.text : trop long (221 > 220)"},
      {"text of 220", issues_of({issue("tip", repeat("é", 220), "def")}), "ok"},
      {"fix of 2", issues_of({issue("tip", "abc", "de")}), "issues.0.fix : trop court (2 < 3)"},
      {"fix of 301", issues_of({issue("tip", "abc", repeat("x", 301))}), "issues.0.fix : trop long (301 > 300)"},
      {"fix of 300", issues_of({issue("tip", "abc", repeat("x", 300))}), "ok"},
      {"text number", issues_of({issue("tip", 3, "def")}), "issues.0.text : chaîne attendue"},
      {"first fault wins", issues_of({valid_issue(), issue("tip", "ab", "de"), "x"}),
       "issues.1.text : trop court (2 < 3)"},
      {"last of eight", issues_of({valid_issue(), valid_issue(), valid_issue(), valid_issue(), valid_issue(),
                                   valid_issue(), valid_issue(), 7}),
       "issues.7. : objet attendu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.answer), c.expected);
  }
}

// validate_issue takes the item's index and builds the issues.12. prefix itself. Since type and
// text are valid here, the missing fix is the fault.
TEST(Validate, IssueDirectlyUsesItsIndexInPaths) {
  const auto result = validate_issue(12, Json{{"type", "tip"}, {"text", "abc"}});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(describe(result.error()), "issues.12.fix : champ requis");
}

// optimized may be empty and may hold up to 5000 characters. unsafe_fragments holds at most 10
// strings of any length, empty ones included. A fragment's path has no trailing dot, and the
// number at index 3 is reported before the null after it.
TEST(Validate, ChecksOptimizedAndFragments) {
  const struct {
    std::string name;
    std::string key;
    Json value;
    std::string_view expected;
  } cases[] = {
      {"empty rewrite", "optimized", "", "ok"},
      {"5000 characters", "optimized", repeat("ü", 5000), "ok"},
      {"5001 characters", "optimized", repeat("ü", 5001), "optimized : trop long (5001 > 5000)"},
      {"rewrite not a string", "optimized", Json::array(), "optimized : chaîne attendue"},
      {"ten fragments", "unsafe_fragments", Json(std::vector<Json>(10, "x")), "ok"},
      {"eleven fragments", "unsafe_fragments", Json(std::vector<Json>(11, "x")),
       "unsafe_fragments : trop d'éléments (11 > 10)"},
      {"long fragment", "unsafe_fragments", Json::array({repeat("x", 500)}), "ok"},
      {"empty fragment", "unsafe_fragments", Json::array({""}), "ok"},
      {"number at 3", "unsafe_fragments", Json::array({"a", "b", "c", 4, nullptr}),
       "unsafe_fragments.3 : chaîne attendue"},
      {"fragments not a list", "unsafe_fragments", "x", "unsafe_fragments : liste attendue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(answer_with(c.key, c.value)), c.expected);
  }
}

// forbid_extra joins the prefix to the key as given, so the prefix must carry its own dot. Both a
// and c are unknown, and a, the smaller key, is reported.
TEST(ForbidExtra, PrefixesTheFirstUnknownKey) {
  const Json object = {{"b", 1}, {"a", 2}, {"c", 3}};
  const auto result = forbid_extra("issues.4.", object, {"b"});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(describe(result.error()), "issues.4.a : champ non autorisé");
  EXPECT_TRUE(forbid_extra("", object, {"a", "b", "c"}).has_value());
}

// Both bounds are inclusive and count code points: 日本 is six bytes but two characters, and one
// four-byte emoji counts as one. On success str_len returns the string itself.
TEST(StrLen, BoundsAreInclusive) {
  const struct {
    std::string_view text;
    std::size_t min, max;
    std::string_view expected;
  } cases[] = {
      {"abc", 3, 3, "ok"}, {"ab", 3, 3, "p : trop court (2 < 3)"}, {"abcd", 3, 3, "p : trop long (4 > 3)"},
      {"", 0, 0, "ok"},    {"日本", 2, 2, "ok"},                    {"\U0001F600", 2, 4, "p : trop court (1 < 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto result = str_len("p", Json(std::string(c.text)), c.min, c.max);
    EXPECT_EQ(result ? "ok" : describe(result.error()), c.expected);
    if (result) {
      EXPECT_EQ(*result, c.text);
    }
  }
}

}  // namespace
}  // namespace quillstrand
