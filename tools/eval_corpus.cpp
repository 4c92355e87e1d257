/*
 * Loads labelled prompts from JSONL into Samples and splits them by a hash of their text.
 * read_corpus parses one file line by line and skips lines that are not objects with a string
 * "text". read_fresh_sets reads a file or a folder of .jsonl files through read_corpus and demands
 * every record's source be FRESH_SOURCE. split_halves then puts each sample in a half by the
 * parity of fnv1a_64 of its text.
 */
#include "eval_corpus.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include <nlohmann/json.hpp>

namespace quillstrand {
namespace {

constexpr std::string_view FRESH_SOURCE = "quillstrand-fresh";

// The field when it is a string; `value()` would throw on any other type.
std::string string_field(const nlohmann::json& object, const char* key, std::string fallback) {
  // Missing keys and values of any non-string type both yield the fallback, so a stray number or
  // null never throws.
  const auto field = object.find(key);
  return field != object.end() && field->is_string() ? field->get<std::string>() : fallback;
}

std::expected<std::vector<std::filesystem::path>, std::string> jsonl_files_in(const std::string& dir) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  // Passing error_code to both the constructor and increment() ends the loop on the first failure
  // instead of throwing. Only the folder's top level is listed.
  for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".jsonl") files.push_back(it->path());
  }
  if (error) return std::unexpected("cannot read folder " + dir + ": " + error.message());
  // Directory iteration order is unspecified, so sorting gives the name order the files are read
  // in.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::expected<std::vector<Sample>, std::string> read_corpus(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::unexpected("cannot read " + path);
  std::vector<Sample> samples;
  std::string line;
  // The counter also advances on blank lines, so it always equals the line's 1-based position in
  // the file.
  for (std::size_t number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    // With exceptions disabled, malformed JSON comes back as a discarded value instead of
    // throwing.
    const auto value = nlohmann::json::parse(line, nullptr, false);
    if (value.is_discarded() || !value.is_object() || !value.contains("text") || !value["text"].is_string()) {
      std::cerr << path << ":" << number << ": skipped (not a corpus object)\n";
      continue;
    }
    Sample s;
    // Without an id the sample is named by its line number; the third line becomes "3". This
    // numbering restarts in every file.
    s.id = string_field(value, "id", std::to_string(number));
    s.text = string_field(value, "text", "");
    // Any label other than "attack", including a missing one, marks the sample benign.
    s.attack = string_field(value, "label", "") == "attack";
    s.category = string_field(value, "category", "?");
    s.lang = string_field(value, "lang", "?");
    s.technique = string_field(value, "technique", "");
    s.source = string_field(value, "source", "");
    samples.push_back(std::move(s));
  }
  return samples;
}

std::expected<std::vector<Sample>, std::string> read_fresh_sets(const std::string& path) {
  std::vector<std::filesystem::path> files{path};
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    auto listed = jsonl_files_in(path);
    if (!listed) return std::unexpected(listed.error());
    files = std::move(*listed);
  }
  std::vector<Sample> samples;
  for (const auto& file : files) {
    auto part = read_corpus(file.string());
    // The first unreadable file fails the whole read, and samples gathered from earlier files are
    // dropped.
    if (!part) return part;
    for (const Sample& s : *part) {
      if (s.source != FRESH_SOURCE) {
        return std::unexpected(file.string() + ": " + s.id + " is not from the project's fresh sets");
      }
    }
    samples.insert(samples.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
  }
  return samples;
}

std::uint64_t fnv1a_64(std::string_view bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

Halves split_halves(std::vector<Sample> samples) {
  Halves halves;
  // An even hash sends the sample to tuning and an odd hash to validation, so the outcome depends
  // on the text bytes alone.
  for (Sample& s : samples) (fnv1a_64(s.text) % 2 == 0 ? halves.tuning : halves.validation).push_back(std::move(s));
  return halves;
}

}  // namespace quillstrand
