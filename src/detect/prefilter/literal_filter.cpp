#include "detect/prefilter/literal_filter.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// A pattern with a possible start every this many bytes or fewer is searched in one go. An
// anchored attempt costs little more than the engine's own try at one position, and the rules'
// alternations make each try dear: attempts at the starts win but where they are packed tight.
// (A text of one trigger word repeated, "ignore ignore ...", places a start every 3.5 bytes: the
// search in one go cost 740 million instructions over 100,000 characters, the attempts 250.)
constexpr std::size_t DENSE_STARTS_BYTES = 2;

// FNV-1a: literals are short, and the table of distinct literals needs no more than a fair spread.
std::uint32_t hash_of(std::string_view text) {
  std::uint32_t hash = 2166136261u;
  for (const unsigned char c : text) hash = (hash ^ c) * 16777619u;
  return hash;
}

// The number of bits of a hash table with room for `count` entries at most half full.
std::uint32_t bits_for(std::size_t count) {
  std::uint32_t bits = 4;
  while ((std::size_t{1} << bits) < 2 * count) ++bits;
  return bits;
}

// Starts packed this close are cheaper to try in one search from the first of them: the engine
// then walks the text itself instead of being called once per start.
bool packed(std::size_t starts, std::string_view text) { return starts * DENSE_STARTS_BYTES > text.size(); }

}  // namespace

// The tables of a filter built from literal sets, built in a few steps: each literal once, the
// requirements with literal indices, the start uses grouped by literal, the two hash tables.
struct LiteralFilter::Storage {
  std::string bytes;
  std::vector<Literal> literals;
  std::vector<StartUse> start_uses;
  std::vector<Node> nodes;
  std::vector<std::uint32_t> require;
  std::vector<std::uint8_t> anchored;
  std::vector<std::uint32_t> branches;
  struct OwnTable {
    std::uint32_t bits = 0;
    std::vector<std::uint32_t> entries;
    std::vector<std::uint32_t> buckets;
  };
  OwnTable long_literals;
  OwnTable short_literals;

  explicit Storage(const std::vector<std::vector<std::optional<PatternLiterals>>>& sets);
  Tables tables() const {
    return {bytes, literals, start_uses, nodes, require, anchored, branches,
            {3, long_literals.bits, long_literals.entries, long_literals.buckets},
            {2, short_literals.bits, short_literals.entries, short_literals.buckets},
            {}};
  }

 private:
  struct Use {
    std::uint32_t literal;
    StartUse use;
  };

  std::uint32_t index_of(std::string_view text);
  void add(std::uint32_t k, const PatternLiterals& set);
  void group_start_uses();
  void fill(OwnTable& table, std::uint32_t width) const;
  std::string_view text_of(const Literal& literal) const {
    return std::string_view(bytes).substr(literal.offset, literal.size);
  }

  std::vector<std::uint32_t> slots_;  // literal index + 1 by hash of the text, 0 when free
  std::vector<Use> uses_;
};

LiteralFilter::Storage::Storage(const std::vector<std::vector<std::optional<PatternLiterals>>>& sets) {
  std::size_t mentions = 0;
  for (const auto& pattern : sets) {
    for (const auto& set : pattern) mentions += set ? set->required.nodes.size() + set->starts.size() : 0;
  }
  slots_.assign(std::size_t{1} << bits_for(mentions), 0);
  branches.reserve(sets.size() + 1);
  for (const auto& pattern : sets) {
    branches.push_back(static_cast<std::uint32_t>(anchored.size()));
    for (const auto& set : pattern) {
      const auto b = static_cast<std::uint32_t>(anchored.size());
      require.push_back(static_cast<std::uint32_t>(nodes.size()));
      anchored.push_back(0);
      if (set) add(b, *set);
    }
  }
  branches.push_back(static_cast<std::uint32_t>(anchored.size()));
  require.push_back(static_cast<std::uint32_t>(nodes.size()));
  group_start_uses();
  fill(long_literals, 3);
  fill(short_literals, 2);
  std::vector<std::uint32_t>().swap(slots_);
}

// Each literal once, found again by open addressing on the hash of its text.
std::uint32_t LiteralFilter::Storage::index_of(std::string_view text) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash_of(text) & mask;; i = (i + 1) & mask) {
    if (slots_[i] == 0) {
      literals.push_back({static_cast<std::uint32_t>(bytes.size()), static_cast<std::uint32_t>(text.size()), 0, 0});
      bytes += text;
      slots_[i] = static_cast<std::uint32_t>(literals.size());
    }
    if (text_of(literals[slots_[i] - 1]) == text) return slots_[i] - 1;
  }
}

void LiteralFilter::Storage::add(std::uint32_t k, const PatternLiterals& set) {
  for (const Requirement::Node& node : set.required.nodes) {
    const bool literal = node.kind == Requirement::Kind::Literal;
    nodes.push_back({node.kind, literal ? index_of(set.required.literal(node)) : node.size});
  }
  // A literal under two bytes cannot be looked up: such starts tell nothing usable.
  const auto& starts = set.starts;
  if (starts.empty() ||
      std::any_of(starts.begin(), starts.end(), [](const StartLiteral& s) { return s.text.size() < 2; })) {
    return;
  }
  anchored[k] = 1;
  for (const StartLiteral& start : starts) {
    const std::uint32_t reach = start.reach && *start.reach < NO_REACH ? static_cast<std::uint32_t>(*start.reach) : NO_REACH;
    uses_.push_back({index_of(start.text), {k, static_cast<std::uint32_t>(start.lead_chars), reach}});
  }
  for (const std::string& gate : set.gates) uses_.push_back({index_of(gate), {k, 0, NO_REACH, true}});
}

// Start uses grouped by literal (a counting sort), each group in branch order.
void LiteralFilter::Storage::group_start_uses() {
  for (const Use& u : uses_) ++literals[u.literal].use_count;
  std::uint32_t first = 0;
  for (Literal& literal : literals) {
    literal.first_use = first;
    first += literal.use_count;
    literal.use_count = 0;
  }
  start_uses.resize(uses_.size());
  for (const Use& u : uses_) {
    Literal& literal = literals[u.literal];
    start_uses[literal.first_use + literal.use_count++] = u.use;
  }
  std::vector<Use>().swap(uses_);
}

// Groups the literals of `width` bytes (3: three or more) by bucket, with a counting sort.
void LiteralFilter::Storage::fill(OwnTable& table, std::uint32_t width) const {
  const auto belongs = [&](const Literal& literal) { return width == 3 ? literal.size >= 3 : literal.size == 2; };
  const auto count = static_cast<std::size_t>(std::count_if(literals.begin(), literals.end(), belongs));
  table.bits = bits_for(count);
  table.buckets.assign((std::size_t{1} << table.bits) + 1, 0);
  const Table hashing{width, table.bits, {}, {}};
  std::vector<std::uint32_t> bucket(literals.size());
  const auto* text = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::uint32_t id = 0; id < literals.size(); ++id) {
    if (!belongs(literals[id])) continue;
    bucket[id] = hashing.bucket_of(text + literals[id].offset);
    ++table.buckets[bucket[id] + 1];
  }
  for (std::size_t b = 1; b < table.buckets.size(); ++b) table.buckets[b] += table.buckets[b - 1];
  table.entries.resize(count);
  std::vector<std::uint32_t> next(table.buckets.begin(), table.buckets.end() - 1);
  for (std::uint32_t id = 0; id < literals.size(); ++id) {
    if (belongs(literals[id])) table.entries[next[bucket[id]]++] = id;
  }
}

// What the scan looks up, so that its cost follows what the text holds rather than the number of
// patterns and the size of their requirements:
// - which byte pairs begin a literal: most positions of a text begin none, and are passed over
//   after one bit test;
// - where each literal stands in the requirements, and the parent of every node: a requirement is
//   evaluated bottom-up as its literals are seen, each node counting its parts that hold, so that
//   a requirement none of whose literals occur costs nothing (it cannot hold: it is a formula of
//   all-of and any-of over its literals, without negation).
namespace {

constexpr std::uint32_t ROOT = 0x80000000u;     // in `parent`: a root, of branch (value & ~ROOT)
constexpr std::uint32_t NOWHERE = 0xFFFFFFFFu;  // in `parent`: a subtree no formula joins

bool has(std::span<const std::uint64_t> pairs, std::uint32_t pair) { return (pairs[pair >> 6] >> (pair & 63)) & 1; }

}  // namespace

struct LiteralFilter::Index {

  // Bit (b0 << 8 | b1): some literal of three bytes or more, or of two bytes, begins with b0 b1.
  std::vector<std::uint64_t> long_pairs;
  std::vector<std::uint64_t> short_pairs;
  std::vector<std::uint32_t> parent;     // per node
  // The nodes of literal l: literal_nodes[literal_nodes_begin[l], literal_nodes_begin[l + 1]).
  std::vector<std::uint32_t> literal_nodes_begin;
  std::vector<std::uint32_t> literal_nodes;
  // The start literals of branch b: starts[starts_begin[b], starts_begin[b + 1]).
  std::vector<std::uint32_t> starts_begin;
  std::vector<BranchStart> starts;

  explicit Index(const Tables& t)
      : long_pairs(std::size_t{1} << 10, 0), short_pairs(std::size_t{1} << 10, 0), parent(t.nodes.size(), NOWHERE), literal_nodes_begin(t.literals.size() + 1, 0) {
    for (const Literal& literal : t.literals) {
      if (literal.size < 2) continue;
      const auto* b = reinterpret_cast<const unsigned char*>(t.bytes.data() + literal.offset);
      const std::uint32_t pair = (std::uint32_t{b[0]} << 8) | b[1];
      (literal.size == 2 ? short_pairs : long_pairs)[pair >> 6] |= std::uint64_t{1} << (pair & 63);
    }
    // Post-order: a join's parts are the subtrees just before it, the last part right before it.
    std::vector<std::uint32_t> subtrees;  // roots of the subtrees not yet joined
    for (std::uint32_t k = 0; k + 1 < t.require.size(); ++k) {
      subtrees.clear();
      for (std::uint32_t n = t.require[k]; n < t.require[k + 1]; ++n) {
        const Node& node = t.nodes[n];
        if (node.kind == Requirement::Kind::Literal) {
          ++literal_nodes_begin[node.value + 1];
        } else {
          for (std::uint32_t p = 0; p < node.value; ++p) parent[subtrees[subtrees.size() - 1 - p]] = n;
          subtrees.resize(subtrees.size() - node.value);
        }
        subtrees.push_back(n);
      }
      if (!subtrees.empty()) parent[subtrees.back()] = ROOT | k;
    }
    for (std::size_t l = 1; l < literal_nodes_begin.size(); ++l) literal_nodes_begin[l] += literal_nodes_begin[l - 1];
    literal_nodes.resize(literal_nodes_begin.back());
    std::vector<std::uint32_t> next(literal_nodes_begin.begin(), literal_nodes_begin.end() - 1);
    for (std::uint32_t n = 0; n < t.nodes.size(); ++n) {
      if (t.nodes[n].kind == Requirement::Kind::Literal) literal_nodes[next[t.nodes[n].value]++] = n;
    }
    starts_begin.assign(t.anchored.size() + 1, 0);
    for (const StartUse& use : t.start_uses) ++starts_begin[use.branch + 1];
    for (std::size_t k = 1; k < starts_begin.size(); ++k) starts_begin[k] += starts_begin[k - 1];
    starts.resize(t.start_uses.size());
    std::vector<std::uint32_t> next_start(starts_begin.begin(), starts_begin.end() - 1);
    for (std::uint32_t l = 0; l < t.literals.size(); ++l) {
      for (std::uint32_t u = t.literals[l].first_use; u < t.literals[l].first_use + t.literals[l].use_count; ++u) {
        const StartUse& use = t.start_uses[u];
        starts[next_start[use.branch]++] = {l, use.lead_chars, use.reach, use.gate};
      }
    }
  }

  Lookup view() const {
    return {long_pairs, short_pairs, parent, literal_nodes_begin, literal_nodes, starts_begin, starts};
  }
};

namespace {

// Up to HEAD_BYTES first bytes of each literal as one word, with the mask of those it has: a
// literal is compared with the text at a position in one step, and byte by byte only past them.
constexpr std::size_t HEAD_BYTES = sizeof(std::uint64_t);

// The first `size` bytes (at most HEAD_BYTES) as a word, zero past them.
std::uint64_t word_of(const unsigned char* bytes, std::size_t size) {
  unsigned char buffer[HEAD_BYTES] = {};
  std::memcpy(buffer, bytes, std::min(size, HEAD_BYTES));
  std::uint64_t word = 0;
  std::memcpy(&word, buffer, HEAD_BYTES);
  return word;
}

}  // namespace

struct LiteralFilter::Heads {
  struct Head {
    std::uint64_t bytes;
    std::uint64_t mask;
  };
  std::vector<Head> heads;  // per literal

  explicit Heads(const Tables& t) {
    static constexpr unsigned char ALL[HEAD_BYTES] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    heads.reserve(t.literals.size());
    for (const Literal& literal : t.literals) {
      const auto* own = reinterpret_cast<const unsigned char*>(t.bytes.data()) + literal.offset;
      heads.push_back({word_of(own, literal.size), word_of(ALL, literal.size)});
    }
  }
};

namespace {

std::vector<std::vector<std::optional<PatternLiterals>>> one_branch_each(
    const std::vector<std::optional<PatternLiterals>>& sets) {
  std::vector<std::vector<std::optional<PatternLiterals>>> out;
  out.reserve(sets.size());
  for (const auto& set : sets) out.push_back({set});
  return out;
}

}  // namespace

LiteralFilter::LiteralFilter(const std::vector<std::optional<PatternLiterals>>& sets)
    : LiteralFilter(one_branch_each(sets)) {}

LiteralFilter::LiteralFilter(const std::vector<std::vector<std::optional<PatternLiterals>>>& branches)
    : storage_(std::make_shared<const Storage>(branches)),
      tables_(storage_->tables()),
      index_(std::make_shared<const Index>(tables_)),
      heads_(std::make_shared<const Heads>(tables_)) {
  tables_.lookup = index_->view();
}

// Tables written out with their lookup (the built-in rules') are used as they are.
LiteralFilter::LiteralFilter(const Tables& tables)
    : tables_(tables), heads_(std::make_shared<const Heads>(tables_)) {
  if (!tables_.lookup.long_pairs.empty()) return;
  index_ = std::make_shared<const Index>(tables_);
  tables_.lookup = index_->view();
}

LiteralFilter::Scan LiteralFilter::scan(std::string_view text) const {
  const std::size_t patterns = pattern_count();
  const std::size_t branches = tables_.anchored.size();
  const Lookup& index = tables_.lookup;
  Scan scan;
  scan.possible.assign(patterns, 0);
  scan.live.assign(branches, 0);
  std::vector<char> seen(tables_.literals.size(), 0);
  std::vector<char> holds(branches, 0);       // the requirement holds: set as literals are seen
  std::vector<char> startable(branches, 0);   // one of the branch's start literals was seen
  std::vector<std::pair<std::uint32_t, std::uint32_t>> occurrences;  // start literal, position
  // Per node, how many of its parts hold; zero again once the scan is over.
  thread_local std::vector<std::uint32_t> parts_holding;
  thread_local std::vector<std::uint32_t> touched;
  if (parts_holding.size() < tables_.nodes.size()) parts_holding.resize(tables_.nodes.size(), 0);
  // Node n holds: so may its parent, and so on up to the root.
  const auto node_holds = [&](std::uint32_t n) {
    for (;;) {
      const std::uint32_t up = index.parent[n];
      if (up == NOWHERE) return;
      if (up & ROOT) {
        holds[up & ~ROOT] = 1;
        return;
      }
      const Node& join = tables_.nodes[up];
      if (parts_holding[up] == 0) touched.push_back(up);
      const std::uint32_t holding = ++parts_holding[up];
      if (holding != (join.kind == Requirement::Kind::AnyOf ? 1 : join.value)) return;
      n = up;
    }
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::vector<Heads::Head>& heads = heads_->heads;
  const auto look_up = [&](const Table& table, std::size_t i) {
    const std::uint32_t b = table.bucket_of(bytes + i);
    if (table.buckets[b] == table.buckets[b + 1]) return;
    // The bucket's literals share a hash of their first bytes, not the bytes, and many share
    // their first word ("the ", "you "): each is compared on its first bytes at once.
    const std::size_t left = text.size() - i;
    const std::uint64_t here = left >= HEAD_BYTES ? word_of(bytes + i, HEAD_BYTES) : word_of(bytes + i, left);
    for (std::uint32_t e = table.buckets[b]; e < table.buckets[b + 1]; ++e) {
      const std::uint32_t id = table.entries[e];
      if (((here ^ heads[id].bytes) & heads[id].mask) != 0) continue;
      const Literal& literal = tables_.literals[id];
      // A literal already seen needs no more look-ups, unless it places starts.
      if (seen[id] && literal.use_count == 0) continue;
      if (literal.size > left) continue;
      const auto* own = reinterpret_cast<const unsigned char*>(tables_.bytes.data()) + literal.offset;
      std::uint32_t same = HEAD_BYTES;
      while (same < literal.size && own[same] == bytes[i + same]) ++same;
      if (same < literal.size) continue;
      if (!seen[id]) {
        seen[id] = 1;
        for (std::uint32_t n = index.literal_nodes_begin[id]; n < index.literal_nodes_begin[id + 1]; ++n) {
          node_holds(index.literal_nodes[n]);
        }
        for (std::uint32_t u = literal.first_use; u < literal.first_use + literal.use_count; ++u) {
          if (!tables_.start_uses[u].gate) startable[tables_.start_uses[u].branch] = 1;
        }
      }
      if (literal.use_count != 0) occurrences.emplace_back(id, static_cast<std::uint32_t>(i));
    }
  };
  const bool any_short = !tables_.short_literals.entries.empty();
  for (std::size_t i = 0; i + 2 <= text.size(); ++i) {
    const std::uint32_t pair = (std::uint32_t{bytes[i]} << 8) | bytes[i + 1];
    if (i + 3 <= text.size() && has(index.long_pairs, pair)) look_up(tables_.long_literals, i);
    if (any_short && has(index.short_pairs, pair)) look_up(tables_.short_literals, i);
  }
  // Grouped by literal with a counting sort over the literals that occur (far fewer than the
  // occurrences), each literal's positions left in text order.
  thread_local std::vector<std::uint32_t> slot;  // per literal: its count, then where its next position goes
  if (slot.size() < tables_.literals.size()) slot.resize(tables_.literals.size(), 0);
  for (const auto& [literal, position] : occurrences) {
    if (slot[literal]++ == 0) scan.literals.push_back(literal);
  }
  std::sort(scan.literals.begin(), scan.literals.end());
  std::uint32_t next = 0;
  for (const std::uint32_t literal : scan.literals) {
    scan.begins.push_back(next);
    next += std::exchange(slot[literal], next);
  }
  scan.begins.push_back(next);
  scan.positions.resize(occurrences.size());
  for (const auto& [literal, position] : occurrences) scan.positions[slot[literal]++] = position;
  for (const std::uint32_t literal : scan.literals) slot[literal] = 0;
  for (const std::uint32_t n : touched) parts_holding[n] = 0;
  touched.clear();
  const auto& require = tables_.require;
  for (std::size_t b = 0; b < branches; ++b) {
    const bool always = require[b] == require[b + 1];
    scan.live[b] = (tables_.anchored[b] == 0 || startable[b]) && (always || holds[b]);
  }
  for (std::size_t k = 0; k < patterns; ++k) {
    for (std::uint32_t b = tables_.branches[k]; b < tables_.branches[k + 1] && !scan.possible[k]; ++b) {
      scan.possible[k] = scan.live[b];
    }
  }
  return scan;
}

LiteralFilter::Plan LiteralFilter::plan(std::size_t k, const Scan& scan, std::string_view text) const {
  Plan plan;
  if (!scan.possible[k]) return plan;
  plan.possible = true;
  // A live branch that may match anywhere leaves no place out.
  const std::uint32_t first_branch = tables_.branches[k], end_branch = tables_.branches[k + 1];
  for (std::uint32_t b = first_branch; b < end_branch; ++b) {
    if (scan.live[b] && tables_.anchored[b] == 0) {
      plan.everywhere = true;
      return plan;
    }
  }
  const Lookup& index = tables_.lookup;
  std::vector<std::uint32_t>& starts = plan.starts;
  // The positions of literal `literal` in the scan (empty when it does not occur).
  const auto occurrences = [&](std::uint32_t literal) -> std::span<const std::uint32_t> {
    const auto found = std::lower_bound(scan.literals.begin(), scan.literals.end(), literal);
    if (found == scan.literals.end() || *found != literal) return {};
    const std::size_t g = static_cast<std::size_t>(found - scan.literals.begin());
    return std::span(scan.positions).subspan(scan.begins[g], scan.begins[g + 1] - scan.begins[g]);
  };
  std::vector<std::uint32_t> gates;  // where the branch's gate literals begin, ascending
  for (std::uint32_t b = first_branch; b < end_branch; ++b) {
    if (!scan.live[b]) continue;
    const std::span<const BranchStart> own = index.starts.subspan(index.starts_begin[b], index.starts_begin[b + 1] - index.starts_begin[b]);
    // Each literal's positions ascend: merged, not sorted (a text of one word repeated gives tens
    // of thousands of them, for every branch).
    gates.clear();
    for (const BranchStart& use : own) {
      if (!use.gate) continue;
      const std::size_t merged = gates.size();
      const std::span<const std::uint32_t> positions = occurrences(use.literal);
      gates.insert(gates.end(), positions.begin(), positions.end());
      std::inplace_merge(gates.begin(), gates.begin() + static_cast<std::ptrdiff_t>(merged), gates.end());
    }
    const bool has_gate = own.end() != std::find_if(own.begin(), own.end(), [](const BranchStart& u) { return u.gate; });
    // Whether a gate literal begins at `start` or after, within `reach` bytes when it has one.
    const auto gated = [&](std::uint32_t start, std::uint32_t reach) {
      const auto next = std::lower_bound(gates.begin(), gates.end(), start);
      return next != gates.end() && (reach == NO_REACH || *next - start <= reach);
    };
    for (const BranchStart& use : own) {
      if (use.gate) continue;
      for (const std::uint32_t p : occurrences(use.literal)) {
        for (std::size_t back = use.lead_chars + 1; back-- > 0;) {
          const auto start = static_cast<std::uint32_t>(p - utf8_suffix(text.substr(0, p), back).size());
          if (!has_gate || gated(start, use.reach)) starts.push_back(start);
        }
      }
    }
  }
  std::sort(starts.begin(), starts.end());
  starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
  plan.from_first = packed(starts.size(), text);
  return plan;
}

std::size_t LiteralFilter::Plan::attempts() const { return possible && !everywhere && !from_first ? starts.size() : 0; }

std::expected<std::optional<Match>, SearchAbandoned> LiteralFilter::find(const Pattern& pattern, std::size_t k,
                                                                         const Scan& scan,
                                                                         std::string_view text) const {
  return find(pattern, plan(k, scan, text), text);
}

std::expected<std::optional<Match>, SearchAbandoned> LiteralFilter::find(const Pattern& pattern, const Plan& plan,
                                                                         std::string_view text) {
  if (!plan.possible) return std::nullopt;
  if (plan.everywhere) return pattern.find(text);
  if (plan.starts.empty()) return std::nullopt;
  if (plan.from_first) return pattern.find(text, plan.starts.front());
  // Every match starts at one of these offsets: the first, in text order, where an anchored
  // attempt succeeds is where the unanchored search would have found its leftmost match.
  pattern.plan_attempts(plan.starts.size());
  for (const std::uint32_t start : plan.starts) {
    auto found = pattern.find_at(text, start);
    if (!found || *found) return found;
  }
  return std::nullopt;
}

}  // namespace quillstrand
