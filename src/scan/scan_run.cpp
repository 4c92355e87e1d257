/*
 * Runs one scan from the parsed arguments to the exit status. read_inputs feeds ScanItems to an
 * OrderedPool. Its workers render each item into a result and its formatted output, possibly out
 * of order. deliver then receives the results one at a time in input order, adds each to the
 * summary and buffers the output, which is flushed in chunks. For SARIF, the results sit between a
 * head and a tail, with separating commas added at delivery. On a terminal, a progress line
 * samples the atomic counters. conclude writes the remaining output and picks the status.
 */
#include "scan/scan_run.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "common/terminal.hpp"
#include "common/utf8.hpp"
#include "scan/ordered_pool.hpp"
#include "scan/progress_line.hpp"
#include "scan/records.hpp"
#include "scan/sarif.hpp"
#include "scan/scan_args.hpp"

namespace quillstrand {
namespace {

// Shared by argument errors and failed output. run_scan returns 0 directly for help and version,
// and the summary gives the other statuses.
constexpr int STATUS_INVALID = 2;
// Output is written out in pieces of about this size, or as soon as no further result is ready.
constexpr std::size_t OUTPUT_CHUNK_BYTES = 64 * 1024;
// Inputs in flight per job: enough to keep every worker busy while the writer waits for a slow one.
constexpr std::size_t WINDOW_PER_JOB = 16;

// Buffered writes to a descriptor; the first failure is kept and later writes are dropped.
class FdOutput {
 public:
  explicit FdOutput(int fd) : fd_(fd) {}
  void add(std::string_view bytes) { buffer_ += bytes; }
  std::size_t buffered() const { return buffer_.size(); }
  // Retries partial writes and EINTR. After the first failure the remaining bytes are dropped, and
  // the buffer is cleared either way so it cannot grow. Every later flush then returns false
  // without writing.
  bool flush() {
    std::string_view rest = buffer_;
    while (!rest.empty() && error_ == 0) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n > 0) {
        rest.remove_prefix(static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EINTR) {
        error_ = errno;
      }
    }
    buffer_.clear();
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  int fd_;
  std::string buffer_;
  int error_ = 0;
};

// A one-shot unbuffered write; a failure is ignored, because this is only used for messages to
// standard error and for the help text.
void write_line(int fd, std::string_view text) {
  FdOutput out(fd);
  out.add(text);
  out.flush();
}

int argument_error(const ScanIo& io, std::string_view message) {
  // The message can contain an argument typed by the user, such as an unknown option, so it goes
  // through lossy_utf8 and terminal_safe before it is printed.
  write_line(io.err, "quillstrand-scan : " + terminal_safe(lossy_utf8(message)) + "\n");
  return STATUS_INVALID;
}

// The result travels with its rendered output because deliver needs the result for the summary and
// for the SARIF error notes.
struct Rendered {
  ScanResult result;
  std::string output;
};

class Scan {
 public:
  Scan(const ScanArgs& args, const ScanIo& io, OutputFormat format)
      : args_(args), io_(io), format_(format), out_(io.out),
        sarif_(rule_set_from(args.legacy_rules, args.extended), args.excerpts) {
    settings_.rules = rule_set_from(args.legacy_rules, args.extended);
    // Placements are computed only for SARIF, the only format that uses them; columns are given
    // only with --lines.
    settings_.place_hits = format == OutputFormat::Sarif;
    settings_.line_columns = args.input.mode == InputMode::Lines;
  }

  int run() {
    start_ = std::chrono::steady_clock::now();
    if (format_ == OutputFormat::Sarif) out_.add(sarif_.head());
    if (io_.stderr_is_terminal && !args_.quiet) {
      progress_ = std::make_unique<ProgressLine>(io_.err, [this] { return sample(); });
    }
    // A jobs value of 0 means one job per core, and at least one even if cores is reported as 0.
    const unsigned jobs = args_.jobs > 0 ? args_.jobs : std::max(1u, io_.cores);
    {
      // The window is jobs × 16, so 4 jobs keep up to 64 items in flight. The block ends the
      // pool's lifetime before the progress line stops and before conclude reads summary_ and
      // out_.
      OrderedPool<ScanItem, Rendered> pool(
          jobs, jobs * WINDOW_PER_JOB, [this](ScanItem&& item) { return render(std::move(item)); },
          [this](Rendered&& rendered, bool more_ready) { return deliver(std::move(rendered), more_ready); });
      read_inputs(args_.paths, args_.input, io_.in, [&pool](ScanItem&& item) { return pool.submit(std::move(item)); },
                  reading_);
      pool.finish();
    }
    if (progress_) progress_->stop();
    return conclude();
  }

 private:
  // Runs on the workers and touches only const members; sarif_.results is the writer's call that
  // is documented as callable from several threads.
  Rendered render(ScanItem&& item) const {
    Rendered rendered{scan_item(std::move(item), settings_), {}};
    switch (format_) {
      case OutputFormat::Jsonl: rendered.output = jsonl_record(rendered.result, args_.excerpts); break;
      case OutputFormat::Text: rendered.output = text_line(rendered.result, args_.excerpts); break;
      case OutputFormat::Sarif: rendered.output = sarif_.results(rendered.result); break;
    }
    return rendered;
  }

  // Called for one result at a time, in input order.
  bool deliver(Rendered&& rendered, bool more_ready) {
    summary_.add(rendered.result);
    delivered_.fetch_add(1, std::memory_order_relaxed);
    if (format_ == OutputFormat::Sarif) {
      if (rendered.result.error) sarif_.note_error(rendered.result);
      // Empty outputs are not counted, so outputs A, (empty), B give "A,\nB". The counter needs no
      // atomic because deliver is called for one result at a time.
      if (!rendered.output.empty() && sarif_results_written_++ > 0) out_.add(",\n");
    }
    out_.add(rendered.output);
    // Keeps buffering while more results are ready and the buffer holds under 64 KiB; otherwise it
    // flushes and returns the outcome to the pool.
    if (more_ready && out_.buffered() < OUTPUT_CHUNK_BYTES) return true;
    return write_out();
  }

  bool write_out() {
    // When both streams share a terminal, the progress line is erased around the write so that the
    // output and the line do not mix.
    if (progress_ && io_.stdout_is_terminal) {
      bool written = true;
      progress_->with_line_erased([&] { written = out_.flush(); });
      return written;
    }
    return out_.flush();
  }

  ProgressSample sample() const {
    ProgressSample sample;
    sample.done = delivered_.load(std::memory_order_relaxed);
    // The total is reported only once reading is done; the fraction is bytes read over the known
    // total size, left unset when that size is 0.
    if (reading_.done.load()) sample.total = reading_.items.load();
    sample.seconds = elapsed();
    const std::uint64_t size = reading_.size.load(std::memory_order_relaxed);
    if (size > 0) sample.fraction = static_cast<double>(reading_.bytes.load(std::memory_order_relaxed)) / static_cast<double>(size);
    return sample;
  }

  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  int output_failed() {
    // A reader that went away (`… | head`) needs no message; the scan was cut short all the same.
    if (out_.error() != EPIPE) {
      write_line(io_.err, "quillstrand-scan : sortie standard : " + std::string(std::strerror(out_.error())) + "\n");
    }
    return STATUS_INVALID;
  }

  int conclude() {
    // After a failed write, neither the tail nor the summary is attempted on standard output.
    if (out_.error() != 0) return output_failed();
    if (format_ == OutputFormat::Sarif) out_.add(sarif_.tail());
    const std::string summary = summary_.text(elapsed());
    if (format_ == OutputFormat::Text) out_.add(summary);
    if (!out_.flush()) return output_failed();
    // Once only on a screen where both streams show.
    const bool shown = format_ == OutputFormat::Text && io_.stdout_is_terminal && io_.stderr_is_terminal;
    if (!args_.quiet && !shown) write_line(io_.err, summary);
    return summary_.exit_status(args_.fail_on);
  }

  const ScanArgs& args_;
  const ScanIo& io_;
  const OutputFormat format_;
  ScanSettings settings_;
  FdOutput out_;
  SarifWriter sarif_;
  Summary summary_;
  ReadProgress reading_;
  std::atomic<std::uint64_t> delivered_{0};
  std::uint64_t sarif_results_written_ = 0;
  std::unique_ptr<ProgressLine> progress_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

int run_scan(std::span<const std::string_view> arguments, const ScanIo& io) {
  ScanParse parsed = parse_scan_args(arguments);
  // Help and version go to standard output with status 0, before any input is opened.
  if (const auto* stop = std::get_if<ScanStop>(&parsed)) {
    write_line(io.out, stop->text);
    return 0;
  }
  if (const auto* error = std::get_if<ScanArgError>(&parsed)) return argument_error(io, error->message);
  ScanArgs& args = std::get<ScanArgs>(parsed);
  // With no path, the scan reads standard input, but only when it is not a terminal; otherwise it
  // stops with an error instead of waiting for typing.
  if (args.paths.empty()) {
    if (io.stdin_is_terminal) return argument_error(io, "aucune entrée (CHEMIN… ou entrée standard). Voir --help");
    args.paths.push_back("-");
  }
  const OutputFormat format = args.format.value_or(io.stdout_is_terminal ? OutputFormat::Text : OutputFormat::Jsonl);
  return Scan(args, io, format).run();
}

// The status is 128 + signal: 130 for SIGINT (2) and 143 for SIGTERM (15). _exit runs no
// destructors and no atexit handlers, so output still buffered in FdOutput is not written.
void end_on_signal(int signal) {
  ProgressLine::erase_active();
  ::_exit(128 + signal);
}

}  // namespace quillstrand
