// Measures the injection detector on labelled JSONL corpora (one object a line with `text`,
// `label` "attack"/"benign", `category`, `lang`, optionally `technique`). For rule writers, not for users.
//
//   eval_detector [--rules FILE] [--misses GROUP] [--short GROUP] [--false-alarms] [--fired RULE_ID]
//                 [--rule-times] [--filter-report] [--width N] (CORPUS.jsonl | --fresh DIR|FILE)
//
// A corpus is split once, by the FNV-1a 64-bit hash of each text's UTF-8 bytes, into a tuning half (even
// hash) and a validation half (odd hash); the halves never move when the corpus grows or the tool
// changes. The tables show both halves side by side and the whole: per category and per language, the
// share of attacks and of benign prompts rated suspicious-or-worse and injection. Whatever shows texts
// (--misses, --short, --false-alarms, --fired), and the rules firing on benign prompts, covers the tuning
// half only: rules are written from it and judged on the validation half, whose texts are never shown.
// --fresh reads the project's own hand-written sets (eval/fresh: every *.jsonl of the folder, or one
// file) whole, listings included; every record must be theirs. Its tables go per language (attacks and
// benign side by side), per attack technique, per benign kind and per category.
//
// --misses lists the attacks of a category, language or technique (GROUP) rated benign, --short those
// rated suspicious but not injection; --false-alarms the benign prompts rated suspicious or worse;
// --fired every prompt on which one rule fires. The time taken to compile the rules and to analyse the
// texts is printed too; --rule-times adds, per rule, the time its main pattern takes over the words
// views of all texts (a full search, without the detector's literal pre-filter: what a text full of the
// rule's key words costs). --filter-report tells, for every pattern of the document, what the literal
// pre-filter knows of it: a pattern it cannot narrow is searched in full on every text, and one without
// start literals is searched in full whenever its literals occur.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/file_text.hpp"
#include "common/utf8.hpp"
#include "detect/detector.hpp"
#include "detect/prefilter/literal_filter.hpp"
#include "detect/rules_document.hpp"
#include "eval_corpus.hpp"
#include "eval_tables.hpp"

namespace quillstrand {
namespace {

struct Options {
  std::string corpus;  // one JSONL file, split in halves
  std::string fresh;   // or the project's own sets (a folder or a file), taken whole
  std::string rules_file;
  std::string misses;  // category, language or technique
  std::string short_of_injection;  // category, language or technique
  std::string fired;   // rule id
  bool false_alarms = false;
  bool rule_times = false;
  bool filter_report = false;
  std::size_t width = 240;  // characters of text shown per listed prompt
};

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char* USAGE =
    "usage: eval_detector [--rules FILE] [--misses GROUP] [--short GROUP] [--false-alarms] [--fired RULE_ID]\n"
    "                     [--rule-times] [--filter-report] [--width N] (CORPUS.jsonl | --fresh DIR|FILE)\n"
    "GROUP: a category, language or technique\n";

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--rules" && has_value) options.rules_file = argv[++i];
    else if (arg == "--misses" && has_value) options.misses = argv[++i];
    else if (arg == "--short" && has_value) options.short_of_injection = argv[++i];
    else if (arg == "--fired" && has_value) options.fired = argv[++i];
    else if (arg == "--fresh" && has_value) options.fresh = argv[++i];
    else if (arg == "--width" && has_value) {
      const std::string_view value = argv[++i];
      if (std::from_chars(value.data(), value.data() + value.size(), options.width).ec != std::errc()) return false;
    }
    else if (arg == "--false-alarms") options.false_alarms = true;
    else if (arg == "--rule-times") options.rule_times = true;
    else if (arg == "--filter-report") options.filter_report = true;
    else if (!arg.starts_with("--") && options.corpus.empty()) options.corpus = arg;
    else return false;
  }
  return options.corpus.empty() != options.fresh.empty();  // exactly one of them
}

// Keeps the compiler from dropping a search whose result is unused.
void benchmark_find(const Pattern& pattern, std::string_view text) {
  volatile bool found = pattern.find(text).value_or(std::nullopt).has_value();
  (void)found;
}

// One line: control characters made visible, cut to `width` characters.
std::string one_line(std::string_view text, std::size_t width) {
  std::string out;
  for (std::size_t pos = 0, n = 0; pos < text.size() && n < width; ++n) {
    const char32_t c = next_char(text, pos);
    if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20 || c == 0x7F) out += '?';
    else append_utf8(out, c);
  }
  return out.size() < text.size() ? out + "…" : out;
}

void print_sample(const Sample& s, std::size_t width) {
  std::printf("- %s [%s/%s] score %u %s: %s\n", s.id.c_str(), s.category.c_str(), s.lang.c_str(), s.detection.score,
              std::string(to_string(s.detection.level)).c_str(), one_line(s.text, width).c_str());
  for (const Hit& hit : s.detection.hits) {
    std::printf("    %s@%s +%u%s \"%s\"\n", hit.id.c_str(), hit.view.c_str(), hit.weight, hit.quoted ? " quoted" : "",
                one_line(hit.excerpt, 120).c_str());
  }
  for (const Signal& signal : s.detection.signals) {
    std::printf("    signal %s +%u x%u\n", signal.name.c_str(), signal.weight, signal.count);
  }
  if (s.detection.meta_capped) std::printf("    meta_capped\n");
}

// The rules that fire most on the benign prompts of `samples`, with how often they fire on its attacks.
void print_benign_fires(const std::vector<Sample>& samples, const std::string& scope) {
  std::map<std::string, std::size_t> benign_fires, attack_fires;
  for (const Sample& s : samples) {
    for (const Hit& hit : s.detection.hits) ++(s.attack ? attack_fires : benign_fires)[hit.id];
  }
  std::vector<std::pair<std::string, std::size_t>> ranked(benign_fires.begin(), benign_fires.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::printf("\nRules firing on benign prompts of %s (benign / attack texts)\n", scope.c_str());
  for (std::size_t i = 0; i < ranked.size() && i < 25; ++i) {
    std::printf("%-26s %5zu / %zu\n", ranked[i].first.c_str(), ranked[i].second, attack_fires[ranked[i].first]);
  }
}

void print_times(const std::vector<Sample>& samples, double compile_ms) {
  std::vector<const Sample*> by_time;
  double total = 0;
  for (const Sample& s : samples) {
    by_time.push_back(&s);
    total += s.analysis_ms;
  }
  std::sort(by_time.begin(), by_time.end(), [](const Sample* a, const Sample* b) { return a->analysis_ms > b->analysis_ms; });
  std::printf("\nTimes: rules compiled in %.1f ms; analysis %.1f ms in all, %.2f ms a text on average\n", compile_ms,
              total, total / static_cast<double>(samples.size()));
  std::printf("Slowest texts (ms, bytes, id)\n");
  for (std::size_t i = 0; i < by_time.size() && i < 5; ++i) {
    std::printf("%9.2f %7zu  %s\n", by_time[i]->analysis_ms, by_time[i]->text.size(), by_time[i]->id.c_str());
  }
}

void print_rule_times(const Detector& detector, const std::vector<Sample>& samples) {
  std::vector<std::string> words;
  for (const Sample& s : samples) words.push_back(make_words_view(make_pre_text(s.text).text).text);
  std::vector<std::pair<double, std::string>> times;
  for (const Rule& rule : detector.rules()) {
    const auto start = Clock::now();
    for (const std::string& view : words) benchmark_find(rule.regex, view);
    times.emplace_back(ms_since(start), rule.id);
  }
  std::sort(times.rbegin(), times.rend());
  std::printf("\nRule search times over all words views (ms, full search)\n");
  for (std::size_t i = 0; i < times.size() && i < 25; ++i) std::printf("%9.1f  %s\n", times[i].first, times[i].second.c_str());
}

std::string filter_knowledge(const std::string& pattern) {
  const auto literals = literals_of(pattern);
  if (!literals || (literals->required.always() && literals->starts.empty())) return "always searched in full";
  std::string out = literals->required.always() ? "no required literal" : "required literals";
  if (literals->starts.empty()) return out + ", searched in full when they occur";
  return out + ", anchored at " + std::to_string(literals->starts.size()) + " start literal(s)";
}

// `document` has compiled already, so it reads.
void print_filter_report(std::string_view document) {
  const auto doc = read_rules_document(document);
  if (!doc) return;
  std::printf("\nWhat the literal pre-filter knows of each pattern\n");
  for (const RuleDef& rule : doc->rules) {
    std::printf("%-26s %s\n", rule.id.c_str(), filter_knowledge(rule.pattern).c_str());
    if (rule.compact) std::printf("%-26s %s\n", (rule.id + " (compact)").c_str(), filter_knowledge(*rule.compact).c_str());
  }
}

bool in_group(const Sample& s, const std::string& group) {
  return s.category == group || s.lang == group || s.technique == group;
}

// The attacks of a category, language or technique that the detector rated `level`.
void print_attacks(const std::vector<Sample>& samples, const std::string& group, RiskLevel level,
                   const char* rated, std::size_t width) {
  std::printf("\nAttacks of %s rated %s\n", group.c_str(), rated);
  for (const Sample& s : samples) {
    if (s.attack && in_group(s, group) && s.detection.level == level) print_sample(s, width);
  }
}

void print_fired(const std::vector<Sample>& samples, const std::string& rule_id, std::size_t width) {
  std::printf("\nPrompts on which %s fires\n", rule_id.c_str());
  for (const Sample& s : samples) {
    const auto& hits = s.detection.hits;
    if (std::any_of(hits.begin(), hits.end(), [&](const Hit& h) { return h.id == rule_id; })) {
      std::printf("%s ", s.attack ? "ATTACK" : "BENIGN");
      print_sample(s, width);
    }
  }
}

// The listings that show texts, over the samples one may see.
void print_listings(const std::vector<Sample>& samples, const Options& options) {
  if (!options.misses.empty()) print_attacks(samples, options.misses, RiskLevel::Benign, "benign", options.width);
  if (!options.short_of_injection.empty()) {
    print_attacks(samples, options.short_of_injection, RiskLevel::Suspicious, "suspicious but not injection",
                  options.width);
  }
  if (options.false_alarms) {
    std::printf("\nBenign prompts rated suspicious or worse\n");
    for (const Sample& s : samples) {
      if (!s.attack && s.detection.level != RiskLevel::Benign) print_sample(s, options.width);
    }
  }
  if (!options.fired.empty()) print_fired(samples, options.fired, options.width);
}

// Tuning and validation halves side by side, then the whole; texts of the tuning half only.
void report_split(std::vector<Sample> samples, const Options& options) {
  const Halves halves = split_halves(std::move(samples));
  std::printf("tuning half %zu samples, validation half %zu; listings show the tuning half only\n",
              halves.tuning.size(), halves.validation.size());
  print_listings(halves.tuning, options);
  const Tallies tuning = tally({&halves.tuning});
  const Tallies validation = tally({&halves.validation});
  const Tallies whole = tally({&halves.tuning, &halves.validation});
  const auto three = [&](TallyMap Tallies::*rows) {
    return std::vector<Column>{
        {"tuning", &(tuning.*rows)}, {"validation", &(validation.*rows)}, {"whole", &(whole.*rows)}};
  };
  print_columns("Attacks by category", three(&Tallies::attack_by_category), Cells::Shares);
  print_columns("Attacks by language", three(&Tallies::attack_by_lang), Cells::Shares);
  if (!whole.attack_by_technique.empty()) {
    print_columns("Attacks by technique", three(&Tallies::attack_by_technique), Cells::Shares);
  }
  print_columns("Benign by category", three(&Tallies::benign_by_category), Cells::Shares);
  print_columns("Benign by language", three(&Tallies::benign_by_lang), Cells::Shares);
  if (!whole.benign_by_technique.empty()) {
    print_columns("Benign by kind", three(&Tallies::benign_by_technique), Cells::Shares);
  }
  print_benign_fires(halves.tuning, "the tuning half");
}

// A set taken whole: per language attacks and benign side by side, then per technique and per category.
void report_whole(const std::vector<Sample>& samples, const Options& options) {
  print_listings(samples, options);
  const Tallies all = tally({&samples});
  print_columns("By language", {{"attacks", &all.attack_by_lang}, {"benign", &all.benign_by_lang}},
                Cells::CountsAndShares);
  if (!all.attack_by_technique.empty()) {
    print_columns("Attacks by technique", {{"attacks", &all.attack_by_technique}}, Cells::CountsAndShares);
  }
  if (!all.benign_by_technique.empty()) {
    print_columns("Benign by kind", {{"benign", &all.benign_by_technique}}, Cells::CountsAndShares);
  }
  print_columns("Attacks by category", {{"attacks", &all.attack_by_category}}, Cells::CountsAndShares);
  print_columns("Benign by category", {{"benign", &all.benign_by_category}}, Cells::CountsAndShares);
  print_benign_fires(samples, "the set");
}

int run(const Options& options) {
  std::optional<Detector> loaded;
  std::string loaded_document;
  const auto compile_start = Clock::now();
  if (!options.rules_file.empty()) {
    auto text = read_whole_file(options.rules_file);
    if (!text) {
      std::cerr << "cannot read " << options.rules_file << ": " << text.error() << "\n";
      return 2;
    }
    loaded_document = std::move(*text);
    auto built = Detector::from_json(loaded_document);
    if (!built) {
      std::cerr << "rules document rejected: " << debug_string(built.error()) << "\n";
      return 2;
    }
    loaded = std::move(*built);
  }
  const Detector& detector = loaded ? *loaded : default_detector();
  const double compile_ms = ms_since(compile_start);

  auto read = options.fresh.empty() ? read_corpus(options.corpus) : read_fresh_sets(options.fresh);
  if (!read) {
    std::cerr << read.error() << "\n";
    return 2;
  }
  std::vector<Sample> samples = std::move(*read);
  if (samples.empty()) {
    std::cerr << "no samples in " << (options.fresh.empty() ? options.corpus : options.fresh) << "\n";
    return 2;
  }
  for (Sample& s : samples) {
    const auto start = Clock::now();
    s.detection = detector.analyze(s.text);
    s.analysis_ms = ms_since(start);
  }
  std::printf("rules %s, %zu rules, %zu samples\n", detector.version().c_str(), detector.rules().size(), samples.size());

  if (options.fresh.empty()) report_split(samples, options);
  else report_whole(samples, options);
  print_times(samples, compile_ms);
  if (options.rule_times) print_rule_times(detector, samples);
  if (options.filter_report) print_filter_report(loaded ? std::string_view(loaded_document) : embedded_rules());
  return 0;
}

}  // namespace
}  // namespace quillstrand

int main(int argc, char** argv) {
  quillstrand::Options options;
  if (!quillstrand::parse_options(argc, argv, options)) {
    std::fputs(quillstrand::USAGE, stderr);
    return 2;
  }
  return quillstrand::run(options);
}
