/*
 * Checks the schema's enumerations and the JSON form of an Analysis. Parsing a target model
 * accepts only exact names, while normalizing turns anything else into Any. Risk levels have names
 * and a severity order in which injection and policy bypass tie. An Analysis is written with its
 * members in declaration order, both as a document of its own and inside an enclosing record.
 */
#include "schema/analysis.hpp"
#include "common/json.hpp"
#include "schema/analysis_json.hpp"

#include <gtest/gtest.h>

namespace quillstrand {
namespace {

// Different letter case, a leading space and the empty text each make parse give nothing, and
// normalize then falls back to Any rather than failing.
TEST(TargetModel, ParseIsExactAndNormalizeFallsBackToAny) {
  const struct {
    std::string_view text;
    std::optional<TargetModel> parsed;
    TargetModel normalized;
  } cases[] = {
      {"deepseek", TargetModel::DeepSeek, TargetModel::DeepSeek},
      {"claude", TargetModel::Claude, TargetModel::Claude},
      {"ChatGPT", std::nullopt, TargetModel::Any},
      {" claude", std::nullopt, TargetModel::Any},
      {"", std::nullopt, TargetModel::Any},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TargetModels::parse(c.text), c.parsed);
    EXPECT_EQ(TargetModels::normalize(c.text), c.normalized);
  }
}

TEST(RiskLevel, NamesAndSeverity) {
  EXPECT_EQ(to_string(RiskLevel::PolicyBypass), "policy_bypass");
  EXPECT_EQ(severity(RiskLevel::Injection), severity(RiskLevel::PolicyBypass));
  EXPECT_LT(severity(RiskLevel::Benign), severity(RiskLevel::Suspicious));
  EXPECT_LT(severity(RiskLevel::Suspicious), severity(RiskLevel::Injection));
}

TEST(Analysis, WritesMembersInDeclarationOrder) {
  Analysis analysis;
  analysis.score = 62;
  analysis.risk_level = RiskLevel::Suspicious;
  analysis.copy_safe = false;
  analysis.summary = "Résumé";
  analysis.issues = {{IssueKind::Warning, "texte", "correctif"}};
  analysis.target_model = TargetModel::Mistral;
  // optimized and unsafe_fragments were never set, yet they still appear with their empty
  // defaults.
  EXPECT_EQ(analysis_json(analysis).dump(),
            R"({"score":62,"risk_level":"suspicious","copy_safe":false,"summary":"Résumé",)"
            R"("issues":[{"type":"warning","text":"texte","fix":"correctif"}],"optimized":"","unsafe_fragments":[],)"
            R"("target_model":"mistral"})");

  // The added meta key ends up last and score stays first. Sorted keys would put copy_safe first,
  // so the record keeps insertion order.
  Record enclosing = Record::object();
  write_analysis_members(analysis, enclosing);
  enclosing["meta"] = Record::object();
  EXPECT_EQ(enclosing.begin().key(), "score");
  EXPECT_EQ((--enclosing.end()).key(), "meta");
}

}  // namespace
}  // namespace quillstrand
