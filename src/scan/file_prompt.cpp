/*
 * Reads a descriptor to its end through a ByteReader into a BoundedText. For a named file it also
 * checks that the file did not change while it was read.
 */
#include "scan/file_prompt.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "scan/byte_reader.hpp"

namespace quillstrand {
namespace {

std::string failure(const std::string& name, std::string_view what) { return "lecture de " + name + " : " + std::string(what); }

bool same_file_state(const struct stat& before, const struct stat& after) {
  return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
         before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

}  // namespace

std::expected<FilePrompt, std::string> read_descriptor_prompt(int fd, const std::string& name) {
  ByteReader in(fd);
  BoundedText text;
  while (in.read_some([&](std::string_view piece) { text.append(piece); })) {
  }
  if (in.error()) return std::unexpected(failure(name, *in.error()));
  if (!text.valid()) return std::unexpected(failure(name, "contenu non valide en UTF-8"));
  return FilePrompt{std::move(text.text()), text.cut()};
}

std::expected<FilePrompt, std::string> read_file_prompt(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(failure(path, std::strerror(errno)));
  struct stat before {};
  if (::fstat(fd, &before) != 0 || S_ISDIR(before.st_mode)) {
    // When fstat succeeded on a folder, errno holds no relevant value, so EISDIR is reported
    // instead.
    const int error = S_ISDIR(before.st_mode) ? EISDIR : errno;
    ::close(fd);
    return std::unexpected(failure(path, std::strerror(error)));
  }
  auto prompt = read_descriptor_prompt(fd, path);
  struct stat after {};
  // Only regular files are compared, so a pipe or device opened by path is never reported as
  // changed.
  const bool changed = S_ISREG(before.st_mode) && (::fstat(fd, &after) != 0 || !same_file_state(before, after));
  ::close(fd);
  // A read or UTF-8 error takes precedence: the change is reported only when the read itself
  // succeeded.
  if (prompt && changed) return std::unexpected(failure(path, "fichier modifié pendant la lecture"));
  return prompt;
}

}  // namespace quillstrand
