/*
 * Creates a test file in a fresh temporary folder, and removes the file and then the folder when
 * the object is destroyed.
 */
#include "hostile/program.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace quillstrand::test {

TempFile::TempFile(const std::string& content, const std::string& name)
    : folder_(make_temp_folder()), path_(folder_ + "/" + name) {
  std::ofstream(path_, std::ios::binary) << content;
}

TempFile::~TempFile() {
  // The file goes first because rmdir removes only an empty folder.
  std::remove(path_.c_str());
  ::rmdir(folder_.c_str());
}

}  // namespace quillstrand::test
