// Everything the built-in detector says of each text of a JSONL corpus, one line a text, so that
// two builds can be compared byte for byte with `diff`: the risk, the score, the signals, the
// limits and every hit (rule, view, excerpt, quoted, and the span of the match in its view).
//
// The span is found again by a full search of the rule's pattern over the views in the detector's
// order, without the literal pre-filter; the same search tells whether a rule without a hit
// matches anywhere. Either disagreement is printed as "FILTER-DISAGREES": the pre-filter skipped
// a match, or its first match is not the full search's.
//
//   detection_dump CORPUS.jsonl > dump.txt

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "detect/decoded.hpp"
#include "detect/detector.hpp"
#include "detect/limit_notes.hpp"
#include "detect/views.hpp"
#include "eval_corpus.hpp"
#include "schema/risk.hpp"

namespace quillstrand::bench {
namespace {

struct View {
  std::string code;
  std::string text;
  bool compact = false;
};

// The views of `text` in the detector's search order (the analysed text cut as it cuts it).
std::vector<View> search_order(const Detector& detector, std::string_view text) {
  const PreText pre = make_pre_text(text);
  const RuleViews own = rule_views(pre.text);
  std::vector<std::string> limits;
  const std::vector<DecodedView> decoded = decoded_views(detector.decoding_patterns(), pre.text, own.words, limits);
  std::vector<View> order;
  const auto add = [&](const RuleViews& views, const std::string& tag) {
    const auto code = [&](const char* own_code) { return tag.empty() ? std::string(own_code) : "D:" + tag; };
    order.push_back({code("W"), views.words, false});
    if (views.leet != views.words) order.push_back({code("L"), views.leet, false});
    order.push_back({code("C"), views.compact, true});
  };
  add(own, "");
  for (const DecodedView& view : decoded) add(view.views, view.tag);
  return order;
}

struct FullMatch {
  std::string code;
  Match match;
};

std::optional<FullMatch> full_search(const Rule& rule, const std::vector<View>& order) {
  for (const View& view : order) {
    const Pattern* pattern = view.compact ? (rule.compact ? &*rule.compact : nullptr) : &rule.regex;
    if (pattern == nullptr) continue;
    const auto found = pattern->find(view.text);
    if (found && *found) return FullMatch{view.code, **found};
  }
  return std::nullopt;
}

std::string json_string(std::string_view text) { return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace); }

void dump(const Detector& detector, const Sample& sample) {
  const Detection d = detector.analyze(sample.text);
  std::string line = json_string(sample.id) + " " + std::string(to_string(d.level)) + " " + std::to_string(d.score) +
                     (d.meta_capped ? " capped" : "");
  for (const Signal& s : d.signals) line += " signal:" + s.name + "/" + std::to_string(s.weight) + "/" + std::to_string(s.count);
  for (const std::string& limit : d.limits) line += " limit:" + json_string(limit);
  const std::string repaired = is_valid_utf8(sample.text) ? sample.text : lossy_utf8(sample.text);
  const std::vector<View> order = search_order(detector, utf8_prefix(repaired, MAX_ANALYZED_CHARS));
  std::size_t h = 0;
  for (const Rule& rule : detector.rules()) {
    const std::optional<FullMatch> full = full_search(rule, order);
    const Hit* hit = h < d.hits.size() && d.hits[h].id == rule.id ? &d.hits[h] : nullptr;
    if (hit != nullptr) ++h;
    if (hit == nullptr) {
      if (full) line += " FILTER-DISAGREES:" + rule.id + "@" + full->code;
      continue;
    }
    line += " hit:" + hit->id + "/" + hit->view + "/" + std::to_string(hit->weight) + (hit->quoted ? "/quoted" : "") +
            "/" + json_string(hit->excerpt);
    if (!full || full->code != hit->view) {
      line += "/FILTER-DISAGREES";
    } else {
      line += "/" + std::to_string(full->match.begin) + "-" + std::to_string(full->match.end);
    }
  }
  std::puts(line.c_str());
}

}  // namespace
}  // namespace quillstrand::bench

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: detection_dump CORPUS.jsonl\n", stderr);
    return 2;
  }
  const auto samples = quillstrand::read_corpus(argv[1]);
  if (!samples) {
    std::fprintf(stderr, "detection_dump: %s\n", samples.error().c_str());
    return 1;
  }
  const quillstrand::Detector& detector = quillstrand::default_detector();
  for (const quillstrand::Sample& sample : *samples) quillstrand::bench::dump(detector, sample);
  return 0;
}
