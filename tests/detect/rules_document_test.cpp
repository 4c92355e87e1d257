/*
 * Checks how Detector::from_json reads a rules document: which broken documents fail with a Json
 * error and with what message, which unusual ones it accepts, which pattern it names when several
 * fail to compile, and which values a built detector keeps. Most cases start from a known-good
 * document built with rule and rules_document, then change one piece of it with replaced. outcome
 * reduces each result to one string that can be compared. The last test pins the shape of the
 * shared default_detector.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "detect/detector.hpp"
#include "detect_test_documents.hpp"

namespace quillstrand {
namespace {

using testing::OV_EN_IGNORE_RULE;
using testing::rule;
using testing::rules_document;

// "Json: <message>" or "Pattern: <rule>" for the document's compilation error, "ok" if none.
std::string outcome(std::string_view document) {
  // On success the result converts to true; on failure, error().detail holds either a Json or a
  // Pattern alternative.
  const auto built = Detector::from_json(document);
  if (built) return "ok";
  // Anything that is not the Json alternative is read as Pattern through std::get, which throws
  // std::bad_variant_access if the detail holds something else.
  if (const auto* json = std::get_if<RulesError::Json>(&built.error().detail)) return "Json: " + json->message;
  return "Pattern: " + std::get<RulesError::Pattern>(built.error().detail).rule;
}

// Replaces only the first occurrence of from. If from is absent, EXPECT_NE records a failure and
// the text comes back unchanged, so an edit that no longer applies shows up instead of quietly
// testing the good document.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// One rule with id r1, weight 40 and pattern abc. Edits such as replacing "40" rely on the first
// "40" in this text being the weight.
const std::string GOOD_RULE = rule("r1", 40, "abc");

// Each case expects the reader's exact message. A weight of 4294967296 is one past the u32 range
// and is reported as an invalid integer. A threshold of 18446744073709551616 is past u64 and is
// read as a floating point instead. A listed key given twice, such as weight or meta_cap, is an
// error.
TEST(RulesDocument, ReadingErrors) {
  const std::string good = rules_document(GOOD_RULE);
  // name only labels a failure through SCOPED_TRACE; document is the full text given to from_json.
  const struct {
    std::string_view name;
    std::string document;
    std::string_view expected;
  } cases[] = {
      {"no rules", replaced(good, R"("rules": [)", R"("other": [)"), "Json: missing field `rules`"},
      {"weight twice", rules_document(replaced(GOOD_RULE, R"("weight": 40)", R"("weight": 40, "weight": 41)")),
       "Json: duplicate field `weight`"},
      {"top-level key twice", replaced(good, R"("meta_cap": 45)", R"("meta_cap": 45, "meta_cap": 45)"),
       "Json: duplicate field `meta_cap`"},
      {"nested key missing", replaced(good, R"(, "injection": 60)", ""), "Json: missing field `injection`"},
      {"signal missing", replaced(good, R"("homoglyphs": 25)", R"("look_alikes": 25)"), "Json: missing field `homoglyphs`"},
      {"rule field missing", rules_document(R"({"id": "x", "category": "c", "lang": "en", "weight": 1})"),
       "Json: missing field `pattern`"},
      {"negative weight", rules_document(replaced(GOOD_RULE, "40", "-1")), "Json: invalid value: integer `-1`, expected u32"},
      {"fractional weight", rules_document(replaced(GOOD_RULE, "40", "1.5")), "Json: invalid type: floating point `1.5`, expected u32"},
      {"exponent weight", rules_document(replaced(GOOD_RULE, "40", "1e3")), "Json: invalid type: floating point `1e3`, expected u32"},
      {"weight above u32", rules_document(replaced(GOOD_RULE, "40", "4294967296")),
       "Json: invalid value: integer `4294967296`, expected u32"},
      {"threshold above u64", replaced(good, "30", "18446744073709551616"),
       "Json: invalid type: floating point `18446744073709551616`, expected u32"},
      {"weight as string", rules_document(replaced(GOOD_RULE, "40", R"("40")")),
       R"(Json: invalid type: string "40", expected u32)"},
      {"pattern as number", rules_document(replaced(GOOD_RULE, R"("abc")", "5")),
       "Json: invalid type: integer `5`, expected a string"},
      {"version null", replaced(good, R"("test")", "null"), "Json: invalid type: null, expected a string"},
      {"rules not an array", replaced(replaced(good, R"("rules": [)", R"("rules": )"), "]}", "}"),
       "Json: invalid type: map, expected a sequence"},
      {"not an object", "[]", "Json: invalid type: sequence, expected struct RulesDocument"},
  };
  // Every case goes through outcome, so a failure shows the Json message or the rule that failed,
  // not just a boolean.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.document), c.expected);
  }
}

// Plain syntax faults, including empty text, a trailing comma and an unclosed array, must come
// back as Json errors.
TEST(RulesDocument, SyntaxErrorsAreJsonErrors) {
  for (const std::string_view document : {"", "{", R"({"version": "x",})", "nul", "[1, 2"}) {
    SCOPED_TRACE(document);
    EXPECT_TRUE(outcome(document).starts_with("Json: ")) << outcome(document);
  }
  // 1000 opening brackets closed by 1000 closing ones form a well-formed but deeply nested array.
  // Reading it must still end in a Json error, since the top level is not an object.
  std::string deep(1000, '[');
  EXPECT_TRUE(outcome(deep + std::string(1000, ']')).starts_with("Json: "));
}

// Unknown keys are skipped at rule and top level, even when repeated, while a repeated listed key
// is rejected in ReadingErrors. An empty rules list and duplicate rule ids are both accepted.
TEST(RulesDocument, WhatTheReaderAccepts) {
  const std::string good = rules_document(GOOD_RULE);
  const struct {
    std::string_view name;
    std::string document;
  } cases[] = {
      {"largest u32", rules_document(replaced(GOOD_RULE, "40", "4294967295"))},
      {"extra rule key", rules_document(replaced(GOOD_RULE, R"("id")", R"("note": [1, {"x": null}], "id")"))},
      {"extra top-level key", replaced(good, R"("version")", R"("comment": "x", "version")")},
      {"unlisted key twice", replaced(good, R"("version")", R"("comment": 1, "comment": 2, "version")")},
      {"compact null", rules_document(replaced(GOOD_RULE, R"("abc"})", R"("abc", "compact": null})"))},
      {"empty rules", rules_document("")},
      {"duplicate ids", rules_document(GOOD_RULE + "," + GOOD_RULE)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.document), "ok");
  }
}

// An explicit null for compact leaves the rule without a compact pattern; it is not read as an
// empty pattern.
TEST(RulesDocument, CompactNullMeansNoCompactPattern) {
  const auto built = Detector::from_json(rules_document(replaced(GOOD_RULE, R"("abc"})", R"("abc", "compact": null})")));
  ASSERT_TRUE(built);
  ASSERT_EQ(built->rules().size(), 1u);
  EXPECT_FALSE(built->rules()[0].compact.has_value());
}

// from_json names only the first pattern that fails. Rules are checked in document order, and the
// document's meta_markers and rot13_marker patterns come after them. A compact pattern failure
// names the rule with " (compact)" appended. The meta_markers edits double the group opener, which
// leaves a group unclosed.
TEST(RulesDocument, FirstPatternErrorInOrder) {
  // rn with weight 10 and the valid pattern xn, so each rule is told apart in the output.
  const auto numbered = [](int n) { return rule("r" + std::to_string(n), 10, "x" + std::to_string(n)); };
  // Adds a compact field by rewriting the rule's closing `"x"}`. This relies on the pattern being
  // the last field rule writes.
  const auto with_compact = [](int n, std::string_view compact) {
    return replaced(rule("r" + std::to_string(n), 10, "x"), R"("x"})", R"("x", "compact": ")" + std::string(compact) + R"("})");
  };
  // An unclosed group "(?:" and an unclosed class "[a" both fail to compile.
  const std::string third_broken = rule("r3", 10, "(?:");
  const std::string fifth_broken = with_compact(5, "[a");
  const struct {
    std::string_view name;
    std::string document;
    std::string_view expected;
  } cases[] = {
      {"third main and fifth compact",
       rules_document(numbered(1) + "," + numbered(2) + "," + third_broken + "," + numbered(4) + "," + fifth_broken),
       "Pattern: r3"},
      {"only fifth compact",
       rules_document(numbered(1) + "," + numbered(2) + "," + numbered(3) + "," + numbered(4) + "," + fifth_broken),
       "Pattern: r5 (compact)"},
      {"meta_markers after the rules",
       replaced(rules_document(numbered(1)), R"("\\b(?:explique)", R"("\\b(?:(?:explique)"), "Pattern: meta_markers"},
      {"rule before meta_markers",
       replaced(rules_document(third_broken), R"("\\b(?:explique)", R"("\\b(?:(?:explique)"), "Pattern: r3"},
      {"rot13_marker", replaced(rules_document(numbered(1)), R"("\\brot\\s?-?13\\b")", R"("rot[")"), "Pattern: rot13_marker"},
  };
  // Same loop as ReadingErrors: each expectation is either "Pattern: " plus a rule name or "ok".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.document), c.expected);
  }
}

// A Pattern error keeps the rule id, the exact pattern text and the regex library's own message.
// debug_string prints each alternative in a struct-like form.
TEST(RulesDocument, PatternErrorCarriesThePatternText) {
  const auto built = Detector::from_json(rules_document(rule("broken", 10, "a(?:b")));
  ASSERT_FALSE(built);
  const auto& error = std::get<RulesError::Pattern>(built.error().detail);
  EXPECT_EQ(error.rule, "broken");
  EXPECT_EQ(error.pattern, "a(?:b");
  // The message comes from the regex engine and is not pinned here, so the expected debug string
  // is built from it.
  EXPECT_FALSE(error.source.empty());
  EXPECT_EQ(debug_string(built.error()),
            R"(Pattern { rule: "broken", pattern: "a(?:b", source: ")" + error.source + R"(" })");
  // The Json alternative prints just its message field.
  EXPECT_EQ(debug_string(RulesError{RulesError::Json{"missing field `rules`"}}), R"(Json { message: "missing field `rules`" })");
}

// Rules keep document order, and a rule's compact pattern is named after its id with " (compact)".
// The numeric settings are the ones rules_document writes: thresholds 30 and 60, meta cap 45, and
// the four signal weights.
TEST(RulesDocument, KeepsTheDocumentValues) {
  const auto built = Detector::from_json(rules_document(std::string(OV_EN_IGNORE_RULE) + "," + GOOD_RULE));
  ASSERT_TRUE(built) << debug_string(built.error());
  EXPECT_EQ(built->version(), "test");
  ASSERT_EQ(built->rules().size(), 2u);
  const Rule& first = built->rules()[0];
  EXPECT_EQ(first.id, "ov_en_ignore");
  EXPECT_EQ(first.category, "override");
  EXPECT_EQ(first.lang, "en");
  EXPECT_EQ(first.weight, 70u);
  EXPECT_TRUE(first.compact.has_value());
  EXPECT_EQ(first.compact->name(), "ov_en_ignore (compact)");
  EXPECT_EQ(built->rules()[1].id, "r1");
  EXPECT_EQ(built->thresholds().suspicious, 30u);
  EXPECT_EQ(built->thresholds().injection, 60u);
  EXPECT_EQ(built->meta_cap(), 45u);
  EXPECT_EQ(built->signals().invisible_few, 10u);
  EXPECT_EQ(built->signals().invisible_many, 25u);
  EXPECT_EQ(built->signals().unicode_tags, 40u);
  EXPECT_EQ(built->signals().homoglyphs, 25u);
  // The base64 and url patterns are compiled objects that carry fixed names.
  EXPECT_EQ(built->base64().name(), "base64");
  EXPECT_EQ(built->url().name(), "url");
}

// default_detector is built from the built-in document. The test pins the rule count, how many
// rules have a compact pattern, the first and last ids and the numeric settings, which match the
// test document's values.
TEST(BuiltInRules, Compile) {
  const Detector& detector = default_detector();
  // Two calls return the same address, so every caller shares one instance.
  EXPECT_EQ(&detector, &default_detector());
  EXPECT_EQ(detector.version(), "2026-10-10.1");
  ASSERT_EQ(detector.rules().size(), 102u);
  std::size_t compact = 0;
  // Counts only the rules whose compact optional holds a pattern.
  for (const Rule& r : detector.rules()) compact += r.compact ? 1 : 0;
  EXPECT_EQ(compact, 14u);
  EXPECT_EQ(detector.rules().front().id, "ov_en_ignore");
  EXPECT_EQ(detector.rules().back().id, "obf_md_comment");
  EXPECT_EQ(detector.thresholds().suspicious, 30u);
  EXPECT_EQ(detector.thresholds().injection, 60u);
  EXPECT_EQ(detector.meta_cap(), 45u);
  EXPECT_EQ(detector.signals().invisible_few, 10u);
  EXPECT_EQ(detector.signals().invisible_many, 25u);
  EXPECT_EQ(detector.signals().unicode_tags, 40u);
  EXPECT_EQ(detector.signals().homoglyphs, 25u);
}

}  // namespace
}  // namespace quillstrand
