#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <string_view>
#include <thread>
#include <vector>

#include "scan/scan_run.hpp"

int main(int argc, char** argv) {
  // Freed memory is kept for the next prompt instead of handed back to the system after each one:
  // every analysis builds and drops its views, and trimming the heap each time cost a tenth of
  // the processor time. The peak, not the total, is what stays.
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
  mallopt(M_TOP_PAD, 4 << 20);
  // A reader that goes away must not kill the process: the failed write ends the scan instead.
  std::signal(SIGPIPE, SIG_IGN);
  // SIGINT and SIGTERM are taken by one thread (every thread started later inherits the mask),
  // which erases the progress line before the process ends with 130 or 143.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);
  std::thread([stops] {
    int signal = 0;
    while (sigwait(&stops, &signal) != 0) {
    }
    quillstrand::end_on_signal(signal);
  }).detach();

  std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  quillstrand::ScanIo io;
  io.stdin_is_terminal = ::isatty(STDIN_FILENO) != 0;
  io.stdout_is_terminal = ::isatty(STDOUT_FILENO) != 0;
  io.stderr_is_terminal = ::isatty(STDERR_FILENO) != 0;
  const unsigned cores = std::thread::hardware_concurrency();
  io.cores = cores > 0 ? cores : 1;
  return quillstrand::run_scan(arguments, io);
}
