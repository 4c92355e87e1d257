// Linked into the test programs whose built-program and data paths are relative to their own
// folder (tests/CMakeLists.txt): before any test runs, that folder becomes the working folder, so
// the paths hold however the program is started. Under ctest it already is.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

const bool IN_OWN_FOLDER = [] {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || ::chdir(self.parent_path().c_str()) != 0) {
    std::fprintf(stderr, "cannot enter the test program's own folder: the paths of the programs under test are relative to it\n");
    std::exit(1);
  }
  return true;
}();

}  // namespace
