/*
 * Walks the given paths in order and turns them into ScanItems handed to the emit callback, each
 * numbered by a running sequence. A folder is walked depth first in sorted name order. A file is
 * either left for a worker to read (Files mode) or streamed. A stream becomes one item per line or
 * record, or a single item for the whole of it in Files mode. Progress counters are shared through
 * relaxed atomic stores, and done is set once the walk ends, early or not. Whenever emit returns
 * false, the whole walk stops.
 */
#include "scan/inputs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "scan/byte_reader.hpp"
#include "scan/file_prompt.hpp"

namespace quillstrand {
namespace {

enum class EntryKind : std::uint8_t { File, Folder, Unreadable };

class Reader {
 public:
  Reader(const InputOptions& options, int stdin_fd, const Emit& emit, ReadProgress& progress)
      : options_(options), stdin_fd_(stdin_fd), emit_(emit), progress_(progress) {}

  // False once `emit` has asked to stop.
  bool path(const std::string& path) {
    if (path == "-") return stream(stdin_fd_, path);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return failed(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return folder(path);
    return file(path);
  }

 private:
  bool send(ScanItem&& item) {
    item.seq = next_seq_++;
    // items counts the items sent so far, the one being sent included.
    progress_.items.store(next_seq_, std::memory_order_relaxed);
    return emit_(std::move(item));
  }

  bool failed(const std::string& path, std::string_view what) {
    ScanItem item;
    item.source.path = path;
    item.id = path;
    item.error = "lecture de " + path + " : " + std::string(what);
    return send(std::move(item));
  }

  bool file(const std::string& path) {
    if (options_.mode != InputMode::Files) {
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return failed(path, std::strerror(errno));
      const bool going = stream(fd, path);
      ::close(fd);
      return going;
    }
    // Read by the worker: the reading of many small files is spread over the workers too.
    ScanItem item;
    item.source.path = path;
    item.id = path;
    item.read_later = true;
    return send(std::move(item));
  }

  bool folder(const std::string& path) {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return failed(path, std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    const int dir_fd = ::dirfd(dir);
    // Sorting makes the walk order, and so the sequence numbers, independent of the order in which
    // the system lists entries.
    std::sort(names.begin(), names.end());
    const std::string prefix = path.ends_with('/') ? path : path + "/";
    // Kinds first, while the folder is open; the walk itself follows with it closed.
    std::vector<std::pair<std::string, EntryKind>> entries;
    for (std::string& name : names) {
      struct stat info {};
      // Entries are examined without following links. Sockets, FIFOs, devices and links to
      // anything but a regular file add no entry, so they give neither an item nor an error.
      if (::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        entries.emplace_back(prefix + name, EntryKind::Unreadable);
      } else if (S_ISDIR(info.st_mode)) {
        // Dot-named folders are skipped unless hidden is set; dot-named files are always kept.
        if (options_.hidden || !name.starts_with('.')) entries.emplace_back(prefix + name, EntryKind::Folder);
      } else if (S_ISREG(info.st_mode)) {
        entries.emplace_back(prefix + name, EntryKind::File);
      } else if (S_ISLNK(info.st_mode)) {
        // A link is followed to a file, never to a folder (no cycles, no walks out of the tree).
        struct stat target {};
        if (::fstatat(dir_fd, name.c_str(), &target, 0) != 0) {
          entries.emplace_back(prefix + name, EntryKind::Unreadable);
        } else if (S_ISREG(target.st_mode)) {
          entries.emplace_back(prefix + name, EntryKind::File);
        }
      }
    }
    ::closedir(dir);
    for (const auto& [entry, kind] : entries) {
      const bool going = kind == EntryKind::Folder ? folder(entry)
                         : kind == EntryKind::File ? file(entry)
                                                   : path_error(entry);
      if (!going) return false;
    }
    return true;
  }

  bool path_error(const std::string& path) {
    struct stat info {};
    // The failure is looked up again by path to get an error text; should that stat now succeed,
    // ENOENT is reported.
    const int error = ::stat(path.c_str(), &info) != 0 ? errno : ENOENT;
    return failed(path, std::strerror(error));
  }

  // A stream of lines or records: the whole of it is one input in Files mode.
  bool stream(int fd, const std::string& path) {
    struct stat info {};
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Only a regular file has a known size; for a pipe or terminal, size is set to 0.
    progress_.size.store(sized ? static_cast<std::uint64_t>(info.st_size) : 0, std::memory_order_relaxed);
    progress_.bytes.store(0, std::memory_order_relaxed);
    if (options_.mode == InputMode::Files) return whole(fd, path);
    ByteReader in(fd);
    std::uint64_t line = 0;
    for (;;) {
      ScanItem item;
      item.source.path = path;
      item.source.line = ++line;
      item.id = line;
      if (options_.mode == InputMode::Lines) {
        BoundedText text;
        if (!in.read_line([&](std::string_view piece) { text.append(piece); })) break;
        // A line that ends in CR LF is the same line as with LF alone.
        if (text.text().ends_with('\r') && !text.cut()) text.text().pop_back();
        if (!text.valid()) item.error = "ligne " + std::to_string(line) + " : contenu non valide en UTF-8";
        item.text = std::move(text.text());
        item.cut = text.cut();
      } else {
        auto record = read_jsonl_line(in, options_.fields);
        if (!record) break;
        if (record->blank && !record->error) continue;
        if (record->error) item.error = "ligne " + std::to_string(line) + " : " + *record->error;
        // A record's own id replaces the line number when it is not null.
        if (!record->id.is_null()) item.id = std::move(record->id);
        item.text = std::move(record->text);
        item.cut = record->cut;
      }
      if (in.error() && !item.error) item.error = "lecture de " + path + " : " + *in.error();
      progress_.bytes.store(in.consumed(), std::memory_order_relaxed);
      if (!send(std::move(item))) return false;
      // After a read error the item already carries the error, so the stream ends here without a
      // second item and the walk moves on to the next path.
      if (in.error()) return true;
    }
    // Reached when the input ended, or when the read failed at the start of a line; only the
    // failure produces an item.
    if (in.error()) return failed(path, *in.error());
    return true;
  }

  bool whole(int fd, const std::string& path) {
    ScanItem item;
    item.source.path = path;
    item.id = path;
    auto prompt = read_descriptor_prompt(fd, path == "-" ? "l'entrée standard" : path);
    if (prompt) {
      item.text = std::move(prompt->text);
      item.cut = prompt->cut;
    } else {
      item.error = std::move(prompt.error());
    }
    return send(std::move(item));
  }

  const InputOptions& options_;
  int stdin_fd_;
  const Emit& emit_;
  ReadProgress& progress_;
  std::uint64_t next_seq_ = 0;
};

}  // namespace

void read_inputs(const std::vector<std::string>& paths, const InputOptions& options, int stdin_fd, const Emit& emit,
                 ReadProgress& progress) {
  Reader reader(options, stdin_fd, emit, progress);
  for (const std::string& path : paths) {
    if (!reader.path(path)) break;
  }
  progress.done.store(true);
}

}  // namespace quillstrand
