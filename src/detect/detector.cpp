#include "detect/detector.hpp"

#include <cstdio>
#include <cstdlib>

#include "common/utf8.hpp"
#include "detect/builtin_rules.hpp"
#include "detect/decoded.hpp"
#include "detect/limit_notes.hpp"
#include "detect/literal_filter.hpp"
#include "detect/rules_document.hpp"
#include "detect/scoring.hpp"

namespace quillstrand {
namespace {

// Characters of the matched text kept in a hit.
constexpr std::size_t MAX_EXCERPT_CHARS = 160;

// The built-in document is known to be valid: a failure is a fault of the program itself.
[[noreturn]] void stop_on_broken_rules(std::string_view error) {
  std::fputs(("règles embarquées valides : " + std::string(error) + "\n").c_str(), stderr);
  std::abort();
}

[[noreturn]] void stop_on_broken_pattern(const RulesError& error) { stop_on_broken_rules(debug_string(error)); }

// The analysed text with its views and the counts of what they undid.
struct AnalyzedText {
  DisguiseCounts counts;
  std::string pre_text;
  RuleViews views;
};

AnalyzedText build_views(std::string_view text) {
  AnalyzedText out;
  PreText pre = Detector::pre_text(text);
  WordsView words = Detector::words_view(pre.text);
  out.counts = {pre.invisible, pre.tags, words.homoglyphs};
  out.pre_text = std::move(pre.text);
  out.views.words = std::move(words.text);
  out.views.leet = Detector::leet_view(out.views.words);
  out.views.compact = compact_view(out.views.leet);
  return out;
}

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

// The rule's first match in the search order, as a hit.
std::optional<Hit> first_hit(const Rule& rule, std::size_t index, const std::vector<SearchView>& order,
                             const LiteralFilter& main_filter, const LiteralFilter& compact_filter,
                             std::vector<std::string>& limits) {
  for (const SearchView& view : order) {
    const Pattern* pattern = view.compact ? (rule.compact ? &*rule.compact : nullptr) : &rule.regex;
    if (pattern == nullptr) continue;
    const LiteralFilter& filter = view.compact ? compact_filter : main_filter;
    auto found = filter.find(*pattern, index, view.scan, view.text);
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

}  // namespace

std::expected<Detector, RulesError> Detector::from_json(std::string_view text) {
  auto doc = read_rules_document(text);
  if (!doc) return std::unexpected(std::move(doc.error()));
  Detector detector;
  detector.rules_.reserve(doc->rules.size());
  std::vector<std::optional<PatternLiterals>> main_literals, compact_literals;
  for (const RuleDef& def : doc->rules) {
    main_literals.push_back(literals_of(def.pattern));
    compact_literals.push_back(def.compact ? literals_of(*def.compact) : std::nullopt);
    auto regex = build(def.id, def.pattern);
    if (!regex) return std::unexpected(std::move(regex.error()));
    std::optional<Pattern> compact;
    if (def.compact) {
      auto compiled = build(def.id + " (compact)", *def.compact);
      if (!compiled) return std::unexpected(std::move(compiled.error()));
      compact = std::move(*compiled);
    }
    detector.rules_.push_back(Rule{def.id, def.category, def.lang, std::move(*regex), std::move(compact), def.weight});
  }
  const std::pair<std::string_view, std::string_view> auxiliaries[] = {
      {"meta_markers", doc->meta_markers}, {"rot13_marker", doc->rot13_marker},
      {"base64", BASE64_PATTERN}, {"url", URL_PATTERN}};
  std::optional<Pattern>* slots[] = {&detector.meta_markers_, &detector.rot13_marker_, &detector.base64_,
                                     &detector.url_};
  for (std::size_t i = 0; i < std::size(auxiliaries); ++i) {
    auto compiled = build(auxiliaries[i].first, auxiliaries[i].second);
    if (!compiled) return std::unexpected(std::move(compiled.error()));
    *slots[i] = std::move(*compiled);
  }
  detector.main_filter_ = std::make_shared<const LiteralFilter>(main_literals);
  detector.compact_filter_ = std::make_shared<const LiteralFilter>(compact_literals);
  detector.version_ = std::move(doc->version);
  detector.signals_ = {doc->invisible_few, doc->invisible_many, doc->unicode_tags, doc->homoglyphs};
  detector.thresholds_ = {doc->suspicious, doc->injection};
  detector.meta_cap_ = doc->meta_cap;
  return detector;
}

Detector Detector::from_built_in(const BuiltInRules& digest) {
  if (!digest.error.empty()) stop_on_broken_rules(digest.error);
  const auto make = [](std::string_view name, const BuiltInPattern& pattern) {
    return Pattern::built_in(name, pattern.source, pattern.program, stop_on_broken_pattern);
  };
  Detector detector;
  detector.rules_.reserve(digest.rules.size());
  for (const BuiltInRule& rule : digest.rules) {
    const std::string id(rule.id);
    std::optional<Pattern> compact;
    if (rule.compact) compact = make(id + " (compact)", *rule.compact);
    detector.rules_.push_back(Rule{id, std::string(rule.category), std::string(rule.lang), make(id, rule.pattern),
                                   std::move(compact), rule.weight});
  }
  constexpr std::string_view NAMES[] = {"meta_markers", "rot13_marker", "base64", "url"};
  std::optional<Pattern>* slots[] = {&detector.meta_markers_, &detector.rot13_marker_, &detector.base64_,
                                     &detector.url_};
  for (std::size_t i = 0; i < std::size(NAMES); ++i) *slots[i] = make(NAMES[i], digest.auxiliaries[i]);
  detector.main_filter_ = std::make_shared<const LiteralFilter>(digest.main_filter);
  detector.compact_filter_ = std::make_shared<const LiteralFilter>(digest.compact_filter);
  detector.version_ = std::string(digest.version);
  detector.signals_ = {digest.invisible_few, digest.invisible_many, digest.unicode_tags, digest.homoglyphs};
  detector.thresholds_ = {digest.suspicious, digest.injection};
  detector.meta_cap_ = digest.meta_cap;
  return detector;
}

PreText Detector::pre_text(std::string_view text) { return make_pre_text(text); }
WordsView Detector::words_view(std::string_view pre_text) { return make_words_view(pre_text); }
std::string Detector::leet_view(std::string_view words_view) { return make_leet_view(words_view); }

Detection Detector::analyze(std::string_view input) const {
  Detection detection;
  const std::string repaired = is_valid_utf8(input) ? std::string() : lossy_utf8(input);
  std::string_view text = repaired.empty() ? input : std::string_view(repaired);
  if (count_chars(text) > MAX_ANALYZED_CHARS) {
    detection.limits.push_back(length_note());
    text = utf8_prefix(text, MAX_ANALYZED_CHARS);
  }

  const AnalyzedText analyzed = build_views(text);
  const std::vector<DecodedView> decoded =
      decoded_views(*this, analyzed.pre_text, analyzed.views.words, detection.limits);

  const std::vector<SearchView> order = search_order(analyzed.views, decoded, *main_filter_, *compact_filter_);
  std::vector<std::uint32_t> weights;
  for (std::size_t k = 0; k < rules_.size(); ++k) {
    if (auto hit = first_hit(rules_[k], k, order, *main_filter_, *compact_filter_, detection.limits)) {
      weights.push_back(hit->weight);
      detection.hits.push_back(std::move(*hit));
    }
  }
  detection.signals = signals_for(analyzed.counts, signals_);
  for (const Signal& signal : detection.signals) weights.push_back(signal.weight);

  detection.score = halving_score(std::move(weights));
  if (may_cap(detection.hits, detection.signals, detection.score, meta_cap_) &&
      search(*meta_markers_, analyzed.views.words, detection.limits)) {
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
