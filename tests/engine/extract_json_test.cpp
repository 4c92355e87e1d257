/*
 * Checks that extract_json pulls the first JSON value out of a model's answer or returns a French
 * error text, and that remove_think_blocks strips reasoning blocks. The table test runs each
 * answer through outcome, which turns both success and failure into one comparable string. Cases
 * cover think blocks, code fences, braces inside strings, bare scalars, cut answers, extreme depth
 * and length, and ill-formed UTF-8.
 */
#include "engine/extract_json.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/json.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// The value found, written compactly, or "error: " and the error text.
std::string outcome(std::string_view answer) {
  const auto result = extract_json(answer);
  // The prefix keeps a failure from ever equalling a success: compact JSON of a string starts with
  // a quote, so no success can begin with "error: ".
  return result ? compact_json(*result) : "error: " + result.error();
}

// Think blocks are removed before the value is sought, so an object inside one is never chosen. An
// unterminated "<think>" swallows the rest of the answer, leaving it empty unless a value came
// first. Only lower-case markers count: the upper-case markers stay in the text and the object
// between them is found.
TEST(ExtractJson, FindsTheValueOrSaysWhyNot) {
  const struct {
    std::string_view name, answer, expected;
  } cases[] = {
      {"bare object", R"({"score": 80})", R"({"score":80})"},
      {"surrounding white space", " \n\t\u00a0{\"a\":1}\u3000\n", R"({"a":1})"},
      {"think block first", R"(<think>plan</think>{"score": 80})", R"({"score":80})"},
      {"two think blocks", "<think>a {\"x\":1}</think>\n<think>b</think> {\"score\": 80}", R"({"score":80})"},
      {"think block between prose", "Voici<think>{\"no\":1}</think> : {\"a\":1}", R"({"a":1})"},
      {"unterminated think", R"(<think>never closed {"a":1})", "error: réponse vide"},
      {"unterminated after object", R"({"a":1} <think>{"b":2})", R"({"a":1})"},
      {"marker spelt by a removal", "<thi<think>x</think>nk>{\"hidden\":1}</think>{\"a\":1}", R"({"a":1})"},
      {"closing marker alone", R"(</think>{"a":1})", R"({"a":1})"},
      {"upper-case markers stay", R"(<THINK>{"a":1}</THINK>)", R"({"a":1})"},
      {"fenced", "```json\n{\"a\": [1, 2]}\n```", R"({"a":[1,2]})"},
      {"brace inside string", R"(Voici : {"a": "}"} fin)", R"({"a":"}"})"},
      {"escaped quote then brace", R"(x {"a": "\"}"} y)", R"({"a":"\"}"})"},
      {"escaped backslash ends string", R"(x {"a": "\\"} y)", R"({"a":"\\"})"},
      {"nested objects", R"(Réponse : {"a": {"b": {"c": 1}}} merci)", R"({"a":{"b":{"c":1}}})"},
      {"two objects", R"({"a": 1} {"b": 2})", R"({"a":1})"},
      {"bare number", "42", "42"},
      {"bare array", R"(["x"])", R"(["x"])"},
      {"bare string", R"("texte")", R"("texte")"},
      {"bare null", "null", "null"},
      {"empty", "", "error: réponse vide"},
      {"white space only", " \n\u2003\t", "error: réponse vide"},
      {"think only", "<think>x</think>  ", "error: réponse vide"},
      {"prose only", "Je ne peux pas répondre.", "error: aucun objet JSON"},
      {"array in prose", "Voici [1, 2]", "error: aucun objet JSON"},
      {"cut answer", R"({"a": {"b": 1})", "error: objet JSON non terminé (réponse coupée ?)"},
      {"cut inside string", R"(ok {"a": "}{)", "error: objet JSON non terminé (réponse coupée ?)"},
  };
  for (const auto& c : cases) {
    // Names the failing case in the gtest output, since all cases share one test.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(outcome(c.answer), c.expected);
  }
}

// "{oops}" balances, so it is the only candidate; its parse failure is reported instead of falling
// through to the valid object after it.
TEST(ExtractJson, TriesOnlyTheFirstBalancedObject) {
  const auto result = extract_json(R"({oops} then {"a": 1})");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("JSON invalide : ")) << result.error();
  // Requires the reader's own message after the prefix, not just the prefix.
  EXPECT_GT(result.error().size(), std::string_view("JSON invalide : ").size());
}

TEST(ExtractJson, ReportsTheReadersErrorAsUtf8) {
  // The reader stops on the first byte of "é", in the middle of a character.
  const auto result = extract_json("Voici {é} fin");
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("JSON invalide : "));
  // The error text must stay valid UTF-8 even though the reader stopped partway through a
  // character.
  EXPECT_TRUE(is_valid_utf8(result.error())) << result.error();
}

// Each answer is extreme in depth, count or length; every one must still give the expected
// outcome, not a crash.
TEST(ExtractJson, SurvivesHostileAnswers) {
  const std::string deep_open(1'000'000, '{');
  EXPECT_EQ(outcome(deep_open), "error: objet JSON non terminé (réponse coupée ?)");

  std::string deep_object;
  for (int i = 0; i < 200'000; ++i) deep_object += "{\"a\":";
  deep_object += "1";
  deep_object += std::string(200'000, '}');
  const auto nested = extract_json("texte " + deep_object);
  ASSERT_TRUE(nested.has_value());
  EXPECT_TRUE(nested->is_object());

  // Unlike an array inside prose, an answer that is wholly an array is accepted, here a million
  // levels deep.
  const std::string deep_array = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  const auto array = extract_json(deep_array);
  ASSERT_TRUE(array.has_value());
  EXPECT_TRUE(array->is_array());

  std::string many_blocks;
  for (int i = 0; i < 500'000; ++i) many_blocks += "<think></think>";
  EXPECT_EQ(outcome(many_blocks + "{\"a\":1}"), R"({"a":1})");

  const std::string big = "{\"a\": \"" + std::string(10'000'000, 'x') + "\"}";
  const auto large = extract_json(big);
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ(large->at("a").get_ref<const std::string&>().size(), 10'000'000u);
}

TEST(ExtractJson, DecodesIllFormedBytesLossily) {
  // An answer cut inside a character must not make the trim read past its end.
  EXPECT_EQ(outcome("{\"a\":1} \xE2"), R"({"a":1})");
  // Decoded lossily, the lone lead byte is not white space, so the error is "aucun objet JSON"
  // rather than "réponse vide".
  EXPECT_EQ(outcome("\xC3"), "error: aucun objet JSON");
}

// Each expectation is what repeatedly deleting the first "<think>…</think>" pair gives. A removal
// can join the text around it into a new marker, and a "</think>" with no opening marker before it
// stays.
TEST(RemoveThinkBlocks, MatchesRepeatedRemovalFromTheStart) {
  const struct {
    std::string_view answer, expected;
  } cases[] = {
      {"a<think>b</think>c", "ac"},
      {"a<think>b</think>c<think>d</think>e", "ace"},
      {"a<think>b", "a"},
      {"a<think>b</think>c<think>d", "ac"},
      {"<<think></think>think>x</think>y", "y"},
      {"<thin<think></think>k>x", ""},  // the removal spells an unterminated "<think>"
      {"<think><think></think>x</think>", "x</think>"},
      {"</think><think>", "</think>"},
      {"no markers", "no markers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(remove_think_blocks(c.answer), c.expected);
  }
}

}  // namespace
}  // namespace quillstrand
