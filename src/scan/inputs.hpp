#pragma once
// Turns the paths of the command line into the scan's inputs, in order and as they are read:
// a file is one prompt (or, with --lines / --jsonl, one prompt per line / record), a folder every
// regular file under it, "-" standard input. Nothing is read ahead of what `emit` accepts.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scan/jsonl_line.hpp"
#include "scan/scan_item.hpp"

namespace quillstrand {

enum class InputMode : std::uint8_t { Files, Lines, Jsonl };

struct InputOptions {
  InputMode mode = InputMode::Files;
  bool hidden = false;  // also walk hidden folders (".git", ".cache", …)
  JsonlFields fields{{"text", "prompt"}, "id"};
};

// How far the reading has gone, for the progress line; written by the reader only.
struct ReadProgress {
  std::atomic<std::uint64_t> items{0};
  std::atomic<bool> done{false};
  // Bytes consumed of the stream being read, and its size when it is a regular file (else 0).
  std::atomic<std::uint64_t> bytes{0};
  std::atomic<std::uint64_t> size{0};
};

// Receives each input; returns false to stop the reading (the scan was cut short).
using Emit = std::function<bool(ScanItem&& item)>;

// Reads every input of `paths` ("-" is standard input, descriptor `stdin_fd`) and hands them to
// `emit` in order, numbered from 0. Inputs that cannot be read are handed over too, with their
// error. Folders are walked in byte order of the names, without following links to folders.
void read_inputs(const std::vector<std::string>& paths, const InputOptions& options, int stdin_fd, const Emit& emit,
                 ReadProgress& progress);

}  // namespace quillstrand
