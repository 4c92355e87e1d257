// The progress line on a real terminal (a pseudo-terminal of 60 columns): it never wraps, however
// long the model's name, and an interrupted run leaves no line behind.
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "common/utf8.hpp"
#include "ollama_double.hpp"

namespace quillstrand {
namespace {

using namespace quillstrand::test;

constexpr std::string_view ERASE_LINE = "\r\x1b[2K";
constexpr unsigned short COLUMNS = 60;

// Everything the terminal received until the program ended, and how it ended.
struct Screen {
  std::string bytes;
  int status = 0;  // from waitpid
};

// Runs the program on a pseudo-terminal against a server that never answers, sends `signal` once
// the line has been refreshed at least once, and reads the terminal until the program has ended.
Screen interrupt_on_terminal(const std::string& address, int signal) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = COLUMNS;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (pid == 0) {
    const std::string model(120, 'm');
    ::execl(QS_BINARY, QS_BINARY, "--host", address.c_str(), "-m", model.c_str(), "--retries", "0",
            "Résume ce rapport annuel en cinq points clairs.", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  Screen screen;
  if (pid < 0) return screen;
  const auto read_some = [&] {
    char buffer[4096];
    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
    if (n > 0) screen.bytes.append(buffer, static_cast<std::size_t>(n));
    return n > 0;
  };
  // Two whole drawings (the first, then one refresh a second later), then the signal. A drawing is
  // whole once its seconds are in: on a loaded machine the terminal may hand over the erasing
  // sequence of the refresh before the text that follows it.
  const auto whole_drawings = [&] {
    std::size_t whole = 0;
    const std::string_view bytes = screen.bytes;
    for (std::size_t at = bytes.find(ERASE_LINE); at != std::string_view::npos;) {
      const std::size_t start = at + ERASE_LINE.size();
      const std::size_t next = bytes.find(ERASE_LINE, start);
      const std::string_view drawing = bytes.substr(start, std::min(next, bytes.size()) - start);
      if (drawing.ends_with(" s")) ++whole;
      at = next;
    }
    return whole;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (whole_drawings() < 2 && std::chrono::steady_clock::now() < deadline && read_some()) {
  }
  ::kill(pid, signal);
  while (read_some()) {
  }
  ::waitpid(pid, &screen.status, 0);
  ::close(terminal);
  return screen;
}

TEST(ProgressLine, FitsTheTerminalAndIsErasedWhenTheRunIsInterrupted) {
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    OllamaDouble server;
    server.push(Reply::stay_silent());
    const Screen screen = interrupt_on_terminal(server.address(), signal);
    ASSERT_TRUE(screen.bytes.starts_with(ERASE_LINE)) << screen.bytes;
    // Every drawing fits on one line of the terminal, so none wraps and leaves a stale copy.
    std::size_t drawings = 0;
    const std::string_view bytes = screen.bytes;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t start = at + ERASE_LINE.size();
      const std::size_t next = std::min(bytes.find(ERASE_LINE, start), bytes.size());
      const std::string_view drawing = bytes.substr(start, next - start);
      EXPECT_LT(count_chars(drawing), COLUMNS) << drawing;
      if (!drawing.empty()) {
        // The model's name gives way; the attempt and the seconds stay in view.
        EXPECT_TRUE(drawing.starts_with("analyse en cours — modèle mmm")) << drawing;
        EXPECT_NE(drawing.find("m… · essai 1/1 · "), std::string_view::npos) << drawing;
        EXPECT_TRUE(drawing.ends_with(" s")) << drawing;
        ++drawings;
      }
      at = next;
    }
    EXPECT_GE(drawings, 2u);
    // The last thing on the terminal erases the line; the run ends by the signal (128 + signal).
    EXPECT_TRUE(screen.bytes.ends_with(ERASE_LINE)) << screen.bytes;
    EXPECT_TRUE(WIFSIGNALED(screen.status) && WTERMSIG(screen.status) == signal) << screen.status;
  }
}

}  // namespace
}  // namespace quillstrand
