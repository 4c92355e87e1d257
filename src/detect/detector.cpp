#include "detect/detector.hpp"

#include <cstdio>
#include <cstdlib>

#include "common/utf8.hpp"
#include "detect/builtin_rules.hpp"
#include "detect/limit_notes.hpp"
#include "detect/prefilter/literal_filter.hpp"
#include "detect/rule_filters.hpp"

namespace quillstrand {
namespace {

// Characters of the matched text kept in a hit.
constexpr std::size_t MAX_EXCERPT_CHARS = 160;

// A rule's searches in all views are planned before the first only for a words view this long:
// a shorter text gives too few attempts for their announcement to take a pattern to the JIT
// sooner, and the plans of the views after a hit would be made for nothing.
constexpr std::size_t PLAN_AHEAD_BYTES = 4096;

// The built-in document is known to be valid: a failure is a fault of the program itself.
[[noreturn]] void stop_on_broken_rules(std::string_view error) {
  std::fputs(("règles embarquées valides : " + std::string(error) + "\n").c_str(), stderr);
  std::abort();
}

[[noreturn]] void stop_on_broken_pattern(const RulesError& error) { stop_on_broken_rules(debug_string(error)); }

// One text a rule may be searched in, in the fixed search order.
struct SearchView {
  std::string_view text;
  std::string code;            // "W", "L", "C" or "D:{tag}"
  bool compact = false;        // searched with the compact pattern, not the main one
  bool can_be_quoted = false;  // the quoted test applies (the analysed text's W and L)
  LiteralFilter::Scan scan;      // what the literals of the rules' patterns tell about `text`
};

// W, L, C of the analysed text, then W, L, C of each decoded view. A leet view equal to its words
// view is left out: it cannot match where the words view did not.
std::vector<SearchView> search_order(const RuleViews& own, const std::vector<DecodedView>& decoded,
                                     const LiteralFilter& main_filter, const LiteralFilter& compact_filter) {
  std::vector<SearchView> order;
  const auto add = [&](const RuleViews& views, std::string_view tag) {
    const auto code = [&](std::string_view own_code) { return tag.empty() ? std::string(own_code) : "D:" + std::string(tag); };
    order.push_back({views.words, code("W"), false, tag.empty(), main_filter.scan(views.words)});
    if (views.leet != views.words) {
      order.push_back({views.leet, code("L"), false, tag.empty(), main_filter.scan(views.leet)});
    }
    order.push_back({views.compact, code("C"), true, false, compact_filter.scan(views.compact)});
  };
  add(own, "");
  for (const DecodedView& view : decoded) add(view.views, view.tag);
  return order;
}

// Searches one view; a search the engine abandons is noted and read as no match here.
std::optional<Match> search(const Pattern& pattern, std::string_view view, std::vector<std::string>& limits) {
  auto found = pattern.find(view);
  if (!found) {
    add_note(limits, abandoned_note(pattern.name()));
    return std::nullopt;
  }
  return *found;
}

// The rule's first match in the search order, as a hit. `plans` is room for the searches' plans,
// one per view, kept from one rule to the next.
std::optional<Hit> first_hit(const Rule& rule, std::size_t index, const std::vector<SearchView>& order,
                             const LiteralFilter& main_filter, const LiteralFilter& compact_filter,
                             std::vector<LiteralFilter::Plan>& plans, std::vector<std::string>& limits) {
  const auto pattern_for = [&](const SearchView& view) {
    return view.compact ? (rule.compact ? &*rule.compact : nullptr) : &rule.regex;
  };
  // The anchored attempts of all views, announced together: a pattern they take to the JIT goes
  // there before the first view rather than during the last. Otherwise each view is planned only
  // when it is reached: no plan is made for the views after a hit.
  const bool ahead = order.front().text.size() >= PLAN_AHEAD_BYTES &&
                     (rule.regex.takes_plans() || (rule.compact && rule.compact->takes_plans()));
  if (ahead) {
    plans.resize(order.size());
    std::size_t main_attempts = 0, compact_attempts = 0;
    for (std::size_t v = 0; v < order.size(); ++v) {
      if (pattern_for(order[v]) == nullptr) continue;
      const SearchView& view = order[v];
      plans[v] = (view.compact ? compact_filter : main_filter).plan(index, view.scan, view.text);
      (view.compact ? compact_attempts : main_attempts) += plans[v].attempts();
    }
    rule.regex.plan_attempts(main_attempts);
    if (rule.compact) rule.compact->plan_attempts(compact_attempts);
  }
  for (std::size_t v = 0; v < order.size(); ++v) {
    const SearchView& view = order[v];
    const Pattern* pattern = pattern_for(view);
    if (pattern == nullptr) continue;
    const LiteralFilter& filter = view.compact ? compact_filter : main_filter;
    auto found = ahead ? LiteralFilter::find(*pattern, plans[v], view.text) : filter.find(*pattern, index, view.scan, view.text);
    if (!found) {
      add_note(limits, abandoned_note(pattern->name()));
      continue;
    }
    const std::optional<Match> match = *found;
    if (!match) continue;
    const std::string_view matched = view.text.substr(match->begin, match->end - match->begin);
    return Hit{rule.id, rule.category, view.code, std::string(utf8_prefix(matched, MAX_EXCERPT_CHARS)), rule.weight,
               view.can_be_quoted && is_quoted(view.text, match->begin)};
  }
  return std::nullopt;
}

// A document read from JSON and the built-in document's digest hold the same values under the
// same names; they differ in how a pattern is made (`make(name, source)`: compiled, or decoded from
// the digest on first use), where the auxiliary sources are and how the filters are had.
std::string_view auxiliary_source(const RulesDocument& doc, std::size_t i) { return source_of(AUXILIARY_PATTERNS[i], doc); }
const BuiltInPattern& auxiliary_source(const BuiltInRules& digest, std::size_t i) { return digest.auxiliaries[i]; }

std::pair<LiteralFilter, LiteralFilter> filters_of(const RulesDocument& doc) {
  RuleFilters filters = rule_filters(doc);
  return {std::move(filters.main), std::move(filters.compact)};
}
std::pair<LiteralFilter, LiteralFilter> filters_of(const BuiltInRules& digest) {
  return {LiteralFilter(digest.main_filter), LiteralFilter(digest.compact_filter)};
}

}  // namespace

// Patterns are made in the order `from_json` promises for its first failure: each rule's pattern
// then its compact pattern, then the auxiliary patterns.
template <class Document, class Make>
std::expected<Detector, RulesError> Detector::assemble(const Document& doc, const Make& make) {
  Detector detector;
  detector.rules_.reserve(doc.rules.size());
  for (const auto& def : doc.rules) {
    const std::string id(def.id);
    auto regex = make(id, def.pattern);
    if (!regex) return std::unexpected(std::move(regex.error()));
    std::optional<Pattern> compact;
    if (def.compact) {
      auto made = make(id + " (compact)", *def.compact);
      if (!made) return std::unexpected(std::move(made.error()));
      compact = std::move(*made);
    }
    detector.rules_.push_back(Rule{id, std::string(def.category), std::string(def.lang), std::move(*regex),
                                   std::move(compact), def.weight});
  }
  detector.auxiliaries_.reserve(AUXILIARY_COUNT);
  for (std::size_t i = 0; i < AUXILIARY_COUNT; ++i) {
    auto made = make(AUXILIARY_PATTERNS[i].name, auxiliary_source(doc, i));
    if (!made) return std::unexpected(std::move(made.error()));
    detector.auxiliaries_.push_back(std::move(*made));
  }
  auto [main_filter, compact_filter] = filters_of(doc);
  detector.main_filter_ = std::make_shared<const LiteralFilter>(std::move(main_filter));
  detector.compact_filter_ = std::make_shared<const LiteralFilter>(std::move(compact_filter));
  detector.version_ = std::string(doc.version);
  detector.signals_ = {doc.invisible_few, doc.invisible_many, doc.unicode_tags, doc.homoglyphs};
  detector.thresholds_ = {doc.suspicious, doc.injection};
  detector.meta_cap_ = doc.meta_cap;
  return detector;
}

std::expected<Detector, RulesError> Detector::from_json(std::string_view text) {
  const auto doc = read_rules_document(text);
  if (!doc) return std::unexpected(doc.error());
  return assemble(*doc, [](std::string_view name, std::string_view source) { return build(name, source); });
}

Detector Detector::from_built_in(const BuiltInRules& digest) {
  if (!digest.error.empty()) stop_on_broken_rules(digest.error);
  const auto make = [](std::string_view name, const BuiltInPattern& pattern) -> std::expected<Pattern, RulesError> {
    return Pattern::built_in(name, pattern.source, pattern.program, stop_on_broken_pattern, pattern.anchored);
  };
  return *assemble(digest, make);
}

Detection Detector::analyze(std::string_view input) const {
  Detection detection;
  const std::string repaired = is_valid_utf8(input) ? std::string() : lossy_utf8(input);
  std::string_view text = repaired.empty() ? input : std::string_view(repaired);
  if (count_chars(text) > MAX_ANALYZED_CHARS) {
    detection.limits.push_back(length_note());
    text = utf8_prefix(text, MAX_ANALYZED_CHARS);
  }

  const PreText pre = make_pre_text(text);
  const RuleViews views = rule_views(pre.text);
  const std::vector<DecodedView> decoded = decoded_views(decoding_patterns(), pre.text, views.words, detection.limits);

  const std::vector<SearchView> order = search_order(views, decoded, *main_filter_, *compact_filter_);
  std::vector<std::uint32_t> weights;
  std::vector<LiteralFilter::Plan> plans;
  for (std::size_t k = 0; k < rules_.size(); ++k) {
    if (auto hit = first_hit(rules_[k], k, order, *main_filter_, *compact_filter_, plans, detection.limits)) {
      weights.push_back(hit->weight);
      detection.hits.push_back(std::move(*hit));
    }
  }
  detection.signals = signals_for({pre.invisible, pre.tags, views.homoglyphs}, signals_);
  for (const Signal& signal : detection.signals) weights.push_back(signal.weight);

  detection.score = halving_score(std::move(weights));
  if (may_cap(detection.hits, detection.signals, detection.score, meta_cap_) &&
      search(meta_markers(), views.words, detection.limits)) {
    detection.score = meta_cap_;
    detection.meta_capped = true;
  }
  detection.level = level_for(detection.score, thresholds_);
  return detection;
}

const Detector& default_detector() {
  // A function-local static is initialised exactly once, even under concurrent first calls.
  static const Detector detector = Detector::from_built_in(built_in_rules());
  return detector;
}

}  // namespace quillstrand
