/*
 * Counts detections per category, language and technique, keeping attacks and benign prompts
 * apart, and prints the counts as aligned text tables. tally feeds every sample of the given sets
 * through Tallies::add, which adds to one Tally per group. print_columns lines up several
 * TallyMaps as columns, sharing one row per group name.
 */
#include "eval_tables.hpp"

#include <algorithm>
#include <cstdio>
#include <set>

namespace quillstrand {

void Tally::add(const Detection& d) {
  ++total;
  // The two checks are separate because one detection can count toward both, for example when its
  // level is at or above Injection.
  if (severity(d.level) >= severity(RiskLevel::Suspicious)) ++flagged;
  if (severity(d.level) >= severity(RiskLevel::Injection)) ++injection;
}

Tally& Tally::operator+=(const Tally& other) {
  total += other.total;
  flagged += other.flagged;
  injection += other.injection;
  return *this;
}

void Tallies::add(const Sample& s) {
  (s.attack ? attack_by_category : benign_by_category)[s.category].add(s.detection);
  (s.attack ? attack_by_lang : benign_by_lang)[s.lang].add(s.detection);
  // Samples with no technique are skipped here, so the technique tables can total fewer samples
  // than the category tables.
  if (!s.technique.empty()) (s.attack ? attack_by_technique : benign_by_technique)[s.technique].add(s.detection);
}

// Passing several sets pools them into one Tallies, which is how the whole corpus is tallied from
// its two halves.
Tallies tally(std::initializer_list<const std::vector<Sample>*> sets) {
  Tallies tallies;
  for (const auto* samples : sets) {
    for (const Sample& s : *samples) tallies.add(s);
  }
  return tallies;
}

namespace {

std::string percent(std::size_t part, std::size_t whole) {
  char buffer[16];
  // An empty group shows 0.0% instead of dividing by zero; 3 of 8 prints " 37.5%".
  std::snprintf(buffer, sizeof buffer, "%5.1f%%", whole == 0 ? 0.0 : 100.0 * part / whole);
  return buffer;
}

// Shares prints the total and two percentages. The other layout also prints the raw flagged and
// injection counts ahead of each percentage.
std::string cell(const Tally& t, Cells cells) {
  char buffer[64];
  if (cells == Cells::Shares) {
    std::snprintf(buffer, sizeof buffer, "%5zu %s %s", t.total, percent(t.flagged, t.total).c_str(),
                  percent(t.injection, t.total).c_str());
  } else {
    std::snprintf(buffer, sizeof buffer, "%5zu %5zu %s %5zu %s", t.total, t.flagged,
                  percent(t.flagged, t.total).c_str(), t.injection, percent(t.injection, t.total).c_str());
  }
  return buffer;
}

std::string cell_header(Cells cells) {
  char buffer[64];
  if (cells == Cells::Shares) std::snprintf(buffer, sizeof buffer, "%5s %6s %6s", "n", ">=susp", "inj");
  else std::snprintf(buffer, sizeof buffer, "%5s %12s %12s", "n", ">= suspicious", "injection");
  return buffer;
}

void print_header(const std::string& title, int name_width, const std::vector<Column>& columns, Cells cells) {
  const int cell_width = static_cast<int>(cell_header(cells).size());
  std::printf("\n%-*s", name_width, title.c_str());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Every column title except the last is padded to the width of a cell so the " | " separators
    // line up with the rows below.
    const int pad = i + 1 < columns.size() ? cell_width : 0;  // no trailing blanks
    std::printf(" | %-*s", pad, columns[i].title.c_str());
  }
  std::printf("\n%-*s", name_width, "");
  for (std::size_t i = 0; i < columns.size(); ++i) std::printf(" | %s", cell_header(cells).c_str());
  std::printf("\n");
}

}  // namespace

void print_columns(const std::string& title, const std::vector<Column>& columns, Cells cells) {
  std::set<std::string> names;
  for (const Column& column : columns) {
    // Rows are the union of group names across all columns, and the set sorts them alphabetically.
    for (const auto& row : *column.rows) names.insert(row.first);
  }
  int name_width = 22;
  for (const std::string& name : names) name_width = std::max(name_width, static_cast<int>(name.size()));
  print_header(title, name_width, columns, cells);
  std::vector<Tally> sums(columns.size());
  for (const std::string& name : names) {
    std::printf("%-*s", name_width, name.c_str());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const auto row = columns[i].rows->find(name);
      // A group absent from one column prints as zero counts in that column.
      const Tally t = row == columns[i].rows->end() ? Tally{} : row->second;
      sums[i] += t;
      std::printf(" | %s", cell(t, cells).c_str());
    }
    std::printf("\n");
  }
  // The closing row sums each column over every printed row.
  std::printf("%-*s", name_width, "(all)");
  for (const Tally& sum : sums) std::printf(" | %s", cell(sum, cells).c_str());
  std::printf("\n");
}

}  // namespace quillstrand
