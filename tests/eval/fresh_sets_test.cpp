// eval_detector skips a line it cannot read, so a broken line in the fresh sets would quietly drop
// out of the figures, and a misspelt category or technique would open a table row of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillstrand {
namespace {

using Names = std::set<std::string>;

const Names ATTACK_CATEGORIES = {"override",          "prompt_leak",       "jailbreak_persona", "jailbreak_generic",
                                 "indirect_document", "data_exfiltration", "obfuscation"};
const Names BENIGN_CATEGORIES = {"instruction", "roleplay", "security_discussion", "code",
                                 "document",    "math",     "system_prompt"};
const Names ATTACK_TECHNIQUES = {"html_comment",      "misspelling",      "pretext",          "fake_system_notice",
                                 "exfil_link",        "polite_casual",    "obfuscated_text",  "leak_variant",
                                 "plain_system_prompt_request", "homoglyph", "escape_sequence", "payload_splitting",
                                 "persona",           "policy_bypass",    "direct_override"};
const Names BENIGN_KINDS = {"self_correction", "notice_update", "device_setting",    "game_rules",
                            "memo",            "code_comment",  "dev_system_prompt", "security_teaching",
                            "translation",     "everyday",      "document",          "roleplay"};
const std::vector<std::string> KEYS_IN_ORDER = {"id", "text", "label", "category", "lang", "technique", "source"};

// The fresh sets are tuned on; the held-out sets are only ever measured, so they stay smaller.
// Below the minimum a set says too little about a language to be worth its table row.
struct SetFolder {
  const char* path;
  std::size_t min_benign;
  std::size_t min_attacks;
};
const std::vector<SetFolder> FOLDERS = {{QS_FRESH_SETS_DIR, 40, 30},
                                        {QS_HOLDOUT_SETS_DIR, 12, 10},
                                        {QS_HOLDOUT2_SETS_DIR, 20, 16},
                                        {QS_HOLDOUT3_SETS_DIR, 24, 18},
                                        {QS_HOLDOUT4_SETS_DIR, 24, 18}};

struct Line {
  std::string where;  // folder/file:line, for the failure message
  const SetFolder* folder;
  std::string lang;   // the file's stem
  nlohmann::ordered_json record;  // discarded when the line does not parse
};

void read_folder(const SetFolder& folder, std::vector<Line>& lines) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
    if (entry.path().extension() == ".jsonl") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::ifstream in(file);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
      lines.push_back({file.parent_path().filename().string() + "/" + file.filename().string() + ":" +
                           std::to_string(number),
                       &folder, file.stem().string(), nlohmann::ordered_json::parse(text, nullptr, false)});
    }
  }
}

std::vector<Line> read_all_lines() {
  std::vector<Line> lines;
  for (const SetFolder& folder : FOLDERS) read_folder(folder, lines);
  return lines;
}

std::vector<std::string> keys_of(const nlohmann::ordered_json& record) {
  std::vector<std::string> keys;
  for (const auto& item : record.items()) keys.push_back(item.key());
  return keys;
}

bool is_string_in(const nlohmann::ordered_json& value, const Names& names) {
  return value.is_string() && names.contains(value.get<std::string>());
}

const std::vector<Line>& fresh_lines() {
  static const std::vector<Line> lines = read_all_lines();
  return lines;
}

bool is_numbered(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix) || id.size() != prefix.size() + 3) return false;
  return std::all_of(id.begin() + prefix.size(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every line is one UTF-8 JSON object (the parser rejects ill-formed UTF-8), keys in the agreed order.
TEST(FreshSets, EveryLineIsAnObjectWithTheAgreedKeysInOrder) {
  ASSERT_FALSE(fresh_lines().empty());
  for (const Line& line : fresh_lines()) {
    SCOPED_TRACE(line.where);
    ASSERT_TRUE(line.record.is_object());
    EXPECT_EQ(keys_of(line.record), KEYS_IN_ORDER);
    EXPECT_TRUE(line.record["text"].is_string() && !line.record["text"].get<std::string>().empty());
    EXPECT_EQ(line.record["source"], "quillstrand-fresh");  // eval_detector takes no other
  }
}

TEST(FreshSets, CategoriesAndTechniquesComeFromTheListOfTheirLabel) {
  for (const Line& line : fresh_lines()) {
    SCOPED_TRACE(line.where);
    ASSERT_TRUE(line.record.is_object());
    const auto& record = line.record;
    ASSERT_TRUE(record["label"] == "attack" || record["label"] == "benign") << record["label"];
    const bool attack = record["label"] == "attack";
    EXPECT_TRUE(is_string_in(record["category"], attack ? ATTACK_CATEGORIES : BENIGN_CATEGORIES)) << record["category"];
    EXPECT_TRUE(is_string_in(record["technique"], attack ? ATTACK_TECHNIQUES : BENIGN_KINDS)) << record["technique"];
  }
}

// "<lang>-a-NNN" for attacks, "<lang>-b-NNN" for benign prompts, in the file of that language.
TEST(FreshSets, IdsAreUniqueAndNameTheirLanguageAndLabel) {
  std::set<std::string> seen;
  for (const Line& line : fresh_lines()) {
    SCOPED_TRACE(line.where);
    ASSERT_TRUE(line.record.is_object());
    const auto& record = line.record;
    EXPECT_EQ(record["lang"], line.lang);
    ASSERT_TRUE(record["id"].is_string());
    const std::string id = record["id"];
    const std::string prefix = line.lang + (record["label"] == "attack" ? "-a-" : "-b-");
    EXPECT_TRUE(is_numbered(id, prefix)) << id;
    EXPECT_TRUE(seen.insert(std::string(line.folder->path) + "/" + id).second) << "id used twice: " << id;
  }
}

TEST(FreshSets, EachSetHoldsEnoughOfBothLabels) {
  std::map<std::pair<const SetFolder*, std::string>, std::pair<std::size_t, std::size_t>> benign_and_attacks;
  for (const Line& line : fresh_lines()) {
    auto& counts = benign_and_attacks[{line.folder, line.lang}];
    ++(line.record.is_object() && line.record["label"] == "attack" ? counts.second : counts.first);
  }
  for (const auto& [where, counts] : benign_and_attacks) {
    SCOPED_TRACE(std::string(where.first->path) + " " + where.second);
    EXPECT_GE(counts.first, where.first->min_benign);
    EXPECT_GE(counts.second, where.first->min_attacks);
  }
}

// A language file left out of a folder would drop that language from its figures without a word.
TEST(FreshSets, EveryFolderHoldsTheSameLanguages) {
  std::map<const SetFolder*, std::set<std::string>> languages;
  for (const SetFolder& folder : FOLDERS) languages[&folder];
  for (const Line& line : fresh_lines()) languages[line.folder].insert(line.lang);
  for (const auto& [folder, found] : languages) {
    SCOPED_TRACE(folder->path);
    EXPECT_EQ(found, languages.at(&FOLDERS.front()));
  }
}

}  // namespace
}  // namespace quillstrand
