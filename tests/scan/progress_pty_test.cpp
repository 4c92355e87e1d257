// The progress line under a pseudo-terminal: drawn while inputs are pending, cut to the
// terminal's width, erased at the end and on SIGINT / SIGTERM (status 130 / 143); and nothing of
// it when standard error is not a terminal.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>

#include "common/utf8.hpp"
#include "scan/run_program.hpp"

namespace quillstrand {
namespace {

constexpr std::string_view ERASE = "\r\x1b[2K";
constexpr unsigned short COLUMNS = 40;
const std::string LINE = "{\"text\": \"Résume ce rapport en cinq points.\"}\n";

// The program with standard error on a terminal COLUMNS wide, standard input from a pipe the
// test writes to, standard output to a file.
class PtyScan {
 public:
  explicit PtyScan(test::TempDir& dir) {
    int feed[2];
    if (::pipe(feed) != 0) return;
    const std::string out = (dir.path() / "out").string();
    struct winsize size {};
    size.ws_col = COLUMNS;
    size.ws_row = 24;
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      ::dup2(feed[0], STDIN_FILENO);
      const int sink = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(sink, STDOUT_FILENO);
      ::close(feed[1]);
      ::execl(QS_SCAN_BINARY, QS_SCAN_BINARY, "--jsonl", "--jobs", "2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(feed[0]);
    input_ = feed[1];
  }
  ~PtyScan() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0 && status_ < -1) ::kill(pid_, SIGKILL), ::waitpid(pid_, nullptr, 0);
    if (master_ >= 0) ::close(master_);
  }

  bool started() const { return pid_ > 0 && input_ >= 0; }
  void send(const std::string& text) { (void)!::write(input_, text.data(), text.size()); }
  void close_input() {
    ::close(input_);
    input_ = -1;
  }

  // What the terminal received within `duration` (or until the program closed it).
  std::string read_for(std::chrono::milliseconds duration) {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + duration;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd poll_fd{master_, POLLIN, 0};
      if (::poll(&poll_fd, 1, static_cast<int>(left.count())) <= 0) break;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Exit status, or -1 when killed by a signal.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return status_;
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  int input_ = -1;
  int status_ = -2;
};

std::vector<std::string> drawn_lines(const std::string& terminal);

// Reads the terminal until a progress line starting with `prefix` was drawn (at most 20 s: the
// program may be slow to start on a busy machine or under the sanitizers).
std::string read_until_drawn(PtyScan& scan, const std::string& prefix) {
  std::string got;
  for (int i = 0; i < 80; ++i) {
    got += scan.read_for(std::chrono::milliseconds(250));
    for (const std::string& line : drawn_lines(got)) {
      if (line.starts_with(prefix)) return got;
    }
  }
  return got;
}

// The drawn lines: what follows each erase, up to the next control or line end.
std::vector<std::string> drawn_lines(const std::string& terminal) {
  std::vector<std::string> lines;
  for (std::size_t at = terminal.find(ERASE); at != std::string::npos; at = terminal.find(ERASE, at + 1)) {
    const std::size_t start = at + ERASE.size();
    const std::size_t end = terminal.find_first_of("\r\n\x1b", start);
    const std::string line = terminal.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.starts_with("quillstrand-scan :")) lines.push_back(line);
  }
  return lines;
}

TEST(ProgressLine, DrawnWhileRunningCutToWidthAndErasedAtTheEnd) {
  test::TempDir dir;
  PtyScan scan(dir);
  ASSERT_TRUE(scan.started());
  scan.send(LINE + LINE + LINE);
  const std::string running = read_until_drawn(scan, "quillstrand-scan : 3 ");
  // The records are out while the input is still open: results stream, they do not wait for the end.
  EXPECT_EQ(test::lines_of(test::slurp(dir.path() / "out")).size(), 3u);
  scan.close_input();
  const std::string rest = scan.read_for(std::chrono::seconds(20));
  EXPECT_EQ(scan.wait(), 0);
  const std::string terminal = running + rest;

  const auto lines = drawn_lines(terminal);
  ASSERT_FALSE(lines.empty()) << terminal;
  EXPECT_TRUE(lines.back().starts_with("quillstrand-scan : 3 ")) << lines.back();
  for (const std::string& line : lines) EXPECT_LT(count_chars(line), COLUMNS) << line;
  // The summary comes after the line was erased, never on top of it.
  EXPECT_NE(terminal.find(std::string(ERASE) + "résumé : 3 entrée(s)"), std::string::npos) << terminal;
  EXPECT_EQ(test::lines_of(test::slurp(dir.path() / "out")).size(), 3u);
}

TEST(ProgressLine, ErasedOnInterruption) {
  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    test::TempDir dir;
    PtyScan scan(dir);
    ASSERT_TRUE(scan.started());
    scan.send(LINE);
    const std::string running = read_until_drawn(scan, "quillstrand-scan : 1 ");
    ASSERT_FALSE(drawn_lines(running).empty()) << running;
    ::kill(scan.pid(), signal);
    const std::string rest = scan.read_for(std::chrono::seconds(10));
    EXPECT_EQ(scan.wait(), status);
    EXPECT_TRUE((running + rest).ends_with(ERASE)) << running + rest;
  }
}

TEST(ProgressLine, NothingWhenStandardErrorIsNotATerminal) {
  const auto run = test::run_program(QS_SCAN_BINARY, {"--jsonl"}, LINE + LINE);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.err.find('\r'), std::string::npos);
  EXPECT_TRUE(run.err.starts_with("résumé : 2 entrée(s)")) << run.err;
}

}  // namespace
}  // namespace quillstrand
