#include "common/file_text.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillstrand {
namespace {

class FileText : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qs_file_text_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::string dir_;
};

// Bytes come back untouched, across several reads of the internal buffer: NUL, CR LF, invalid UTF-8.
TEST_F(FileText, ReadsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 200'000; ++i) bytes += static_cast<char>(i * 7 % 256);
  bytes += std::string("\0\r\n\xFF", 4);
  const auto text = read_whole_file(write("data.bin", bytes));
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text, bytes);
}

TEST_F(FileText, EmptyFileIsEmptyText) {
  const auto text = read_whole_file(write("empty.txt", ""));
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_TRUE(text->empty());
}

// A missing file or a directory is an error with the system's words, never an empty text.
TEST_F(FileText, UnreadablePathsAreErrors) {
  const auto missing = read_whole_file(dir_ + "/nope.txt");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "No such file or directory");

  const auto directory = read_whole_file(dir_);
  ASSERT_FALSE(directory.has_value());
  EXPECT_EQ(directory.error(), "Is a directory");
}

}  // namespace
}  // namespace quillstrand
