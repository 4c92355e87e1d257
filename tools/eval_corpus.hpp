#pragma once

// Labelled prompts read from JSONL for eval_detector, and the fixed split of a corpus into a tuning
// half and a validation half.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "detect/detection.hpp"

namespace quillstrand {

struct Sample {
  std::string id;
  std::string text;
  bool attack = false;
  std::string category;
  std::string lang;
  std::string technique;  // attack technique or benign kind; empty where the corpus has none
  std::string source;
  Detection detection;
  double analysis_ms = 0;
};

// One object a line (`text`, `label` "attack"/"benign", `category`, `lang`, optional `id`,
// `technique`, `source`). A line without a string `text` is skipped with a note on stderr, so that one
// stray line does not stop a run over thousands. The error is the file that cannot be read.
std::expected<std::vector<Sample>, std::string> read_corpus(const std::string& path);

// The project's own sets: one JSONL file, or every *.jsonl of a folder in name order. Every record must
// carry `source` "quillstrand-fresh": another corpus taken whole would show its validation half.
std::expected<std::vector<Sample>, std::string> read_fresh_sets(const std::string& path);

// FNV-1a, 64 bits (offset basis 0xcbf29ce484222325, prime 0x100000001b3).
std::uint64_t fnv1a_64(std::string_view bytes);

struct Halves {
  std::vector<Sample> tuning;      // even hash of the text
  std::vector<Sample> validation;  // odd hash
};

// By the hash of each text's UTF-8 bytes alone: a text keeps its half whatever else the corpus holds,
// whichever tool or version splits it.
Halves split_halves(std::vector<Sample> samples);

}  // namespace quillstrand
