#include "detect/literal_filter.hpp"

#include <algorithm>

namespace quillstrand {
namespace {

// A pattern with a possible start every this many bytes or fewer is searched in one go.
constexpr std::size_t DENSE_STARTS_BYTES = 16;

// Buckets of the hash of a literal's first bytes: enough to keep each bucket to a literal or two.
constexpr std::uint32_t BUCKET_BITS = 14;

std::uint32_t bucket_of(const unsigned char* p, std::size_t bytes) {
  std::uint32_t key = (std::uint32_t{p[0]} << 8) | p[1];
  if (bytes >= 3) key = (key << 8) | p[2];
  return (key * 2654435761u) >> (32 - BUCKET_BITS);
}

std::uint32_t bucket_of(std::string_view literal) {
  return bucket_of(reinterpret_cast<const unsigned char*>(literal.data()), std::min<std::size_t>(literal.size(), 3));
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset `chars` characters before `pos` (or the start of the text).
std::size_t chars_before(std::string_view text, std::size_t pos, std::size_t chars) {
  for (; chars > 0 && pos > 0; --chars) {
    --pos;
    while (pos > 0 && is_continuation(text[pos])) --pos;
  }
  return pos;
}

}  // namespace

LiteralFilter::LiteralFilter(const std::vector<std::optional<PatternLiterals>>& sets)
    : always_(sets.size(), false), anchored_(sets.size(), false), lead_(sets.size(), 0) {
  for (Table* table : {&long_, &short_}) table->buckets.assign((1u << BUCKET_BITS) + 1, 0);
  for (std::size_t k = 0; k < sets.size(); ++k) {
    // A literal under two bytes cannot be looked up: such a set tells nothing usable.
    const bool usable = sets[k] && std::none_of(sets[k]->strings.begin(), sets[k]->strings.end(),
                                                [](const std::string& s) { return s.size() < 2; });
    if (!usable) {
      always_[k] = true;
      continue;
    }
    anchored_[k] = sets[k]->at_match_start;
    lead_[k] = sets[k]->lead_chars;
    for (const std::string& literal : sets[k]->strings) {
      (literal.size() >= 3 ? long_ : short_).entries.push_back({literal, static_cast<std::uint32_t>(k)});
    }
  }
  for (Table* table : {&long_, &short_}) {
    std::stable_sort(table->entries.begin(), table->entries.end(),
                     [](const Entry& a, const Entry& b) { return bucket_of(a.literal) < bucket_of(b.literal); });
    for (const Entry& entry : table->entries) ++table->buckets[bucket_of(entry.literal) + 1];
    for (std::size_t b = 1; b < table->buckets.size(); ++b) table->buckets[b] += table->buckets[b - 1];
  }
}

LiteralFilter::Scan LiteralFilter::scan(std::string_view text) const {
  Scan scan{always_, std::vector<std::vector<std::uint32_t>>(always_.size())};
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto look_up = [&](const Table& table, std::size_t i, std::size_t width) {
    const std::uint32_t b = bucket_of(bytes + i, width);
    for (std::uint32_t e = table.buckets[b]; e < table.buckets[b + 1]; ++e) {
      const Entry& entry = table.entries[e];
      const std::uint32_t k = entry.pattern;
      // A pattern known to be possible needs no more look-ups, unless its starts are collected.
      if (scan.possible[k] && !anchored_[k]) continue;
      if (text.compare(i, entry.literal.size(), entry.literal) != 0) continue;
      scan.possible[k] = true;
      if (!anchored_[k]) continue;
      auto& starts = scan.starts[k];
      for (std::size_t back = lead_[k] + 1; back-- > 0;) {
        const auto start = static_cast<std::uint32_t>(chars_before(text, i, back));
        if (starts.empty() || starts.back() != start) starts.push_back(start);
      }
    }
  };
  const bool any_short = !short_.entries.empty();
  for (std::size_t i = 0; i + 2 <= text.size(); ++i) {
    if (i + 3 <= text.size()) look_up(long_, i, 3);
    if (any_short) look_up(short_, i, 2);
  }
  // Leads can put a start before one already collected.
  for (std::size_t k = 0; k < lead_.size(); ++k) {
    if (lead_[k] == 0) continue;
    auto& starts = scan.starts[k];
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  }
  return scan;
}

std::expected<std::optional<Match>, SearchAbandoned> LiteralFilter::find(const Pattern& pattern, std::size_t k,
                                                                         const Scan& scan,
                                                                         std::string_view text) const {
  if (!scan.possible[k]) return std::nullopt;
  if (!anchored_[k]) return pattern.find(text);
  const auto& starts = scan.starts[k];
  // Starts packed this close are cheaper to try in one search from the first of them: the engine
  // then walks the text itself instead of being called once per start.
  if (starts.size() * DENSE_STARTS_BYTES > text.size() && !starts.empty()) return pattern.find(text, starts.front());
  // Every match starts at one of these offsets: the first, in text order, where an anchored
  // attempt succeeds is where the unanchored search would have found its leftmost match.
  for (const std::uint32_t start : starts) {
    auto found = pattern.find_at(text, start);
    if (!found || *found) return found;
  }
  return std::nullopt;
}

}  // namespace quillstrand
