#pragma once
// A scripted process environment for front-end tests: string streams for output, and standard
// input and files served from memory.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "main/app.hpp"
#include "main/io.hpp"

namespace quillstrand::testing {

struct FakeIo {
  std::ostringstream out;
  std::ostringstream err;
  bool stdin_terminal = true;
  std::expected<std::string, std::string> stdin_text = std::string();
  std::map<std::string, std::expected<std::string, std::string>> files;
  int stdin_reads = 0;

  Io io() {
    return Io{out,
              err,
              [this] { return stdin_terminal; },
              [this](std::size_t max_bytes) -> std::expected<std::string, std::string> {
                ++stdin_reads;
                if (!stdin_text) return stdin_text;
                return stdin_text->substr(0, max_bytes);
              },
              [this](const std::string& path, std::size_t max_bytes) -> std::expected<std::string, std::string> {
                const auto found = files.find(path);
                if (found == files.end()) return std::unexpected(std::string("No such file or directory"));
                if (!found->second) return found->second;
                return found->second->substr(0, max_bytes);
              },
              false,
              {}};
  }

  // Runs the whole program with `arguments` and returns its exit status.
  int run(std::vector<std::string_view> arguments, std::optional<std::string_view> env_model = std::nullopt) {
    Io handle = io();
    return quillstrand::run(arguments, env_model, handle);
  }
};

}  // namespace quillstrand::testing
