#pragma once

// Counts of detector verdicts per category, language and technique, and the tables that show them
// side by side (tuning / validation / whole, or attacks / benign).

#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "detect/detection.hpp"
#include "eval_corpus.hpp"

namespace quillstrand {

struct Tally {
  std::size_t total = 0;
  std::size_t flagged = 0;  // suspicious or worse
  std::size_t injection = 0;

  void add(const Detection& d);
  Tally& operator+=(const Tally& other);
};

using TallyMap = std::map<std::string, Tally>;

struct Tallies {
  TallyMap attack_by_category, attack_by_lang, attack_by_technique;
  TallyMap benign_by_category, benign_by_lang, benign_by_technique;  // technique: the benign kind

  void add(const Sample& s);
};

// Over all the samples of all the sets, which must outlive the call only.
Tallies tally(std::initializer_list<const std::vector<Sample>*> sets);

struct Column {
  std::string title;
  const TallyMap* rows;  // not owned
};

enum class Cells { Shares, CountsAndShares };

// One row per name found in any column, then their sums; each cell gives n and the shares rated
// suspicious-or-worse and injection (with their counts under CountsAndShares). To stdout.
void print_columns(const std::string& title, const std::vector<Column>& columns, Cells cells);

}  // namespace quillstrand
