// Time per analysis, as the guard runs it (`classify` with the default rule set), with a steady
// clock: every text of a JSONL corpus (`text` field) in each pass, or one text file analysed again
// and again. One untimed pass first, so that the patterns a text reaches are ready. Prints one JSON
// line: the distribution in ms and the throughput. bench/peer/vard_times.mjs measures the peer the
// same way; `--write-texts` writes the texts both read, so that they time the very same bytes.
//
//   prompt_times [--passes N] FILE.jsonl   every text of the corpus, N passes (default 5)
//   prompt_times [--passes N] FILE         the whole file as one text, N timed analyses
//   --slowest N                            also writes to stderr the N texts whose fastest analysis
//                                          took longest: ms, line number in the corpus, characters
//   prompt_times --write-texts DIR         natural-{1000,10000,100000}.txt, prompt-1k.txt (1,024
//                                          bytes at most) and hostile-NAME-100000.txt

#include <algorithm>
#include <charconv>
#include <chrono>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_texts.hpp"
#include "common/file_text.hpp"
#include "common/json.hpp"
#include "common/json_text.hpp"
#include "common/utf8.hpp"
#include "eval_corpus.hpp"
#include "rules/classify.hpp"
#include "timing_stats.hpp"

namespace quillstrand::bench {
namespace {

constexpr std::string_view USAGE =
    "usage: prompt_times [--passes N] [--slowest N] FILE.jsonl | [--passes N] TEXT_FILE | --write-texts DIR\n";

struct Options {
  std::string write_dir;  // set: write the shared texts there and stop
  std::string input;
  std::size_t passes = 5;
  std::size_t slowest = 0;  // texts to list on stderr, the slowest first
};

std::expected<Options, std::string> parse_options(const std::vector<std::string_view>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--write-texts" && has_value) {
      options.write_dir = args[++i];
    } else if ((args[i] == "--passes" || args[i] == "--slowest") && has_value) {
      const std::string_view name = args[i];
      const std::string_view value = args[++i];
      std::size_t& number = name == "--passes" ? options.passes : options.slowest;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
      if (error != std::errc() || end != value.data() + value.size() || number == 0) {
        return std::unexpected(std::string(name) + ": a whole number of at least 1 is needed, not '" + std::string(value) + "'");
      }
    } else if (options.input.empty() && !args[i].starts_with("--")) {
      options.input = args[i];
    } else {
      return std::unexpected("unexpected argument '" + std::string(args[i]) + "'");
    }
  }
  if (options.write_dir.empty() == options.input.empty()) return std::unexpected("one input or --write-texts DIR");
  return options;
}

std::expected<void, std::string> write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected("cannot write " + path.string());
  return {};
}

// The longest prefix of the natural prose that fits in `max_bytes`, cut between characters.
std::string natural_prompt(std::size_t max_bytes) {
  std::string text = natural_text(max_bytes);
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    next_char(text, pos);
    if (pos > max_bytes) break;
    end = pos;
  }
  return text.substr(0, end);
}

std::expected<void, std::string> write_texts(const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return std::unexpected("cannot create " + dir.string() + ": " + error.message());
  std::vector<std::pair<std::string, std::string>> files = {
      {"natural-1000.txt", natural_text(1'000)},
      {"natural-10000.txt", natural_text(10'000)},
      {"natural-100000.txt", natural_text(100'000)},
      {"prompt-1k.txt", natural_prompt(1'024)},
  };
  for (const HostileText& hostile : hostile_texts()) {
    files.emplace_back("hostile-" + std::string(hostile.name) + "-100000.txt", hostile.make(100'000));
  }
  for (const auto& [name, text] : files) {
    if (auto written = write_file(dir / name, text); !written) return written;
  }
  return {};
}

std::expected<std::vector<std::string>, std::string> read_texts(const std::string& path) {
  std::vector<std::string> texts;
  if (path.ends_with(".jsonl")) {
    auto samples = read_corpus(path);
    if (!samples) return std::unexpected(samples.error());
    for (Sample& sample : *samples) texts.push_back(std::move(sample.text));
  } else {
    auto text = read_whole_file(path);
    if (!text) return std::unexpected("cannot read " + path + ": " + text.error());
    texts.push_back(std::move(*text));
  }
  if (texts.empty()) return std::unexpected(path + " holds no text");
  return texts;
}

std::vector<double> time_analyses(const std::vector<std::string>& texts, std::size_t passes) {
  using Clock = std::chrono::steady_clock;
  // Every score is kept, so that no analysis can be left out by the optimiser.
  volatile std::uint64_t sink = 0;
  for (const std::string& text : texts) sink = sink + classify(text, RuleSet::DetectorV2).score;
  std::vector<double> samples;
  samples.reserve(texts.size() * passes);
  for (std::size_t pass = 0; pass < passes; ++pass) {
    for (const std::string& text : texts) {
      const auto start = Clock::now();
      const Classification result = classify(text, RuleSet::DetectorV2);
      const auto stop = Clock::now();
      sink = sink + result.score;
      samples.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
  }
  return samples;
}

Record report(const Options& options, const std::vector<std::string>& texts, const std::vector<double>& samples) {
  std::size_t chars = 0;
  std::size_t bytes = 0;
  for (const std::string& text : texts) {
    chars += count_chars(lossy_utf8(text));
    bytes += text.size();
  }
  const Distribution d = distribution(samples);
  const double bytes_timed = static_cast<double>(bytes * options.passes);
  Record line;
  line["tool"] = "quillstrand";
  line["input"] = std::filesystem::path(options.input).filename().string();
  line["texts"] = texts.size();
  line["chars"] = chars;
  line["bytes"] = bytes;
  line["passes"] = options.passes;
  line["samples"] = d.samples;
  line["mean_ms"] = d.mean_ms;
  line["p50_ms"] = d.p50_ms;
  line["p90_ms"] = d.p90_ms;
  line["p99_ms"] = d.p99_ms;
  line["max_ms"] = d.max_ms;
  line["mb_per_s"] = d.total_ms > 0 ? bytes_timed / 1e6 / (d.total_ms / 1e3) : 0.0;
  return line;
}

// The `count` texts whose fastest analysis took longest, on stderr: one line each, ms, line number
// (1-based) and characters.
void list_slowest(const std::vector<std::string>& texts, const std::vector<double>& samples, std::size_t count) {
  std::vector<std::pair<double, std::size_t>> fastest;  // per text: its fastest analysis, its index
  for (std::size_t t = 0; t < texts.size(); ++t) {
    double best = samples[t];
    for (std::size_t s = t; s < samples.size(); s += texts.size()) best = std::min(best, samples[s]);
    fastest.emplace_back(best, t);
  }
  count = std::min(count, fastest.size());
  std::partial_sort(fastest.begin(), fastest.begin() + static_cast<std::ptrdiff_t>(count), fastest.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = 0; i < count; ++i) {
    const auto [ms, t] = fastest[i];
    std::cerr << ms << "\t" << t + 1 << "\t" << count_chars(lossy_utf8(texts[t])) << "\n";
  }
}

int run(const std::vector<std::string_view>& args) {
  const auto options = parse_options(args);
  if (!options) {
    std::cerr << "prompt_times: " << options.error() << "\n" << USAGE;
    return 2;
  }
  if (!options->write_dir.empty()) {
    const auto written = write_texts(options->write_dir);
    if (!written) std::cerr << "prompt_times: " << written.error() << "\n";
    return written ? 0 : 1;
  }
  const auto texts = read_texts(options->input);
  if (!texts) {
    std::cerr << "prompt_times: " << texts.error() << "\n";
    return 1;
  }
  const std::vector<double> samples = time_analyses(*texts, options->passes);
  std::cout << report(*options, *texts, samples).dump() << "\n";
  if (options->slowest != 0) list_slowest(*texts, samples, options->slowest);
  return 0;
}

}  // namespace
}  // namespace quillstrand::bench

int main(int argc, char** argv) {
  return quillstrand::bench::run(std::vector<std::string_view>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
