#include "detect/literal_filter.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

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

struct LiteralFilter::Ids {
  std::unordered_map<std::string, std::uint32_t> of_text;
};

std::uint32_t LiteralFilter::literal_id(const std::string& text, Ids& ids) {
  const auto [it, added] = ids.of_text.try_emplace(text, static_cast<std::uint32_t>(literals_.size()));
  if (added) literals_.push_back({text, {}});
  return it->second;
}

// Children are stored after their parent is reserved, so a node's children are contiguous.
std::uint32_t LiteralFilter::add_requirement(const Requirement& requirement, Ids& ids) {
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back({requirement.kind, 0, 0});
  if (requirement.kind == Requirement::Kind::Literal) {
    nodes_[index].first = literal_id(requirement.literal, ids);
  } else if (!requirement.parts.empty()) {
    std::vector<std::uint32_t> parts;
    parts.reserve(requirement.parts.size());
    for (const Requirement& part : requirement.parts) parts.push_back(add_requirement(part, ids));
    nodes_[index].first = static_cast<std::uint32_t>(children_.size());
    nodes_[index].count = static_cast<std::uint32_t>(parts.size());
    children_.insert(children_.end(), parts.begin(), parts.end());
  }
  return index;
}

LiteralFilter::LiteralFilter(const std::vector<std::optional<PatternLiterals>>& sets) : anchored_(sets.size(), false) {
  Ids ids;
  const Requirement always;
  for (std::size_t k = 0; k < sets.size(); ++k) {
    roots_.push_back(add_requirement(sets[k] ? sets[k]->required : always, ids));
    if (!sets[k] || sets[k]->starts.empty()) continue;
    // A literal under two bytes cannot be looked up: such starts tell nothing usable.
    const auto& starts = sets[k]->starts;
    if (std::any_of(starts.begin(), starts.end(), [](const StartLiteral& s) { return s.text.size() < 2; })) continue;
    anchored_[k] = true;
    for (const StartLiteral& start : starts) {
      literals_[literal_id(start.text, ids)].start_uses.push_back(
          {static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(start.lead_chars)});
    }
  }
  for (Table* table : {&long_, &short_}) table->buckets.assign((1u << BUCKET_BITS) + 1, 0);
  for (std::uint32_t id = 0; id < literals_.size(); ++id) {
    (literals_[id].text.size() >= 3 ? long_ : short_).entries.push_back(id);
  }
  for (Table* table : {&long_, &short_}) {
    const auto bucket = [&](std::uint32_t id) { return bucket_of(literals_[id].text); };
    std::stable_sort(table->entries.begin(), table->entries.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return bucket(a) < bucket(b); });
    for (const std::uint32_t id : table->entries) ++table->buckets[bucket(id) + 1];
    for (std::size_t b = 1; b < table->buckets.size(); ++b) table->buckets[b] += table->buckets[b - 1];
  }
}

bool LiteralFilter::holds(std::uint32_t index, const std::vector<char>& seen) const {
  const Node& node = nodes_[index];
  const auto children = [&] {
    return std::span(children_).subspan(node.first, node.count);
  };
  switch (node.kind) {
    case Requirement::Kind::Always: return true;
    case Requirement::Kind::Literal: return seen[node.first] != 0;
    case Requirement::Kind::AllOf:
      return std::all_of(children().begin(), children().end(), [&](std::uint32_t c) { return holds(c, seen); });
    case Requirement::Kind::AnyOf:
      return std::any_of(children().begin(), children().end(), [&](std::uint32_t c) { return holds(c, seen); });
  }
  return true;
}

LiteralFilter::Scan LiteralFilter::scan(std::string_view text) const {
  Scan scan{std::vector<bool>(roots_.size(), false), std::vector<std::vector<std::uint32_t>>(roots_.size())};
  std::vector<char> seen(literals_.size(), 0);
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto look_up = [&](const Table& table, std::size_t i, std::size_t width) {
    const std::uint32_t b = bucket_of(bytes + i, width);
    for (std::uint32_t e = table.buckets[b]; e < table.buckets[b + 1]; ++e) {
      const std::uint32_t id = table.entries[e];
      const Literal& literal = literals_[id];
      // A literal already seen needs no more look-ups, unless it places starts.
      if (seen[id] && literal.start_uses.empty()) continue;
      if (text.compare(i, literal.text.size(), literal.text) != 0) continue;
      seen[id] = 1;
      for (const StartUse& use : literal.start_uses) {
        auto& starts = scan.starts[use.pattern];
        for (std::size_t back = use.lead_chars + 1; back-- > 0;) {
          const auto start = static_cast<std::uint32_t>(chars_before(text, i, back));
          if (starts.empty() || starts.back() != start) starts.push_back(start);
        }
      }
    }
  };
  const bool any_short = !short_.entries.empty();
  for (std::size_t i = 0; i + 2 <= text.size(); ++i) {
    if (i + 3 <= text.size()) look_up(long_, i, 3);
    if (any_short) look_up(short_, i, 2);
  }
  for (std::size_t k = 0; k < roots_.size(); ++k) {
    auto& starts = scan.starts[k];
    // A literal with a longer lead can put a start before one already collected.
    if (!std::is_sorted(starts.begin(), starts.end())) {
      std::sort(starts.begin(), starts.end());
      starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    }
    scan.possible[k] = (!anchored_[k] || !starts.empty()) && holds(roots_[k], seen);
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
  if (starts.size() * DENSE_STARTS_BYTES > text.size()) return pattern.find(text, starts.front());
  // Every match starts at one of these offsets: the first, in text order, where an anchored
  // attempt succeeds is where the unanchored search would have found its leftmost match.
  for (const std::uint32_t start : starts) {
    auto found = pattern.find_at(text, start);
    if (!found || *found) return found;
  }
  return std::nullopt;
}

}  // namespace quillstrand
