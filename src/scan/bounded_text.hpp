#pragma once
// A prompt taken in pieces, kept only as far as the detector reads it. Inputs of any size then
// cost the same memory: the bytes are all checked as UTF-8, but only the first KEPT_CHARS
// characters are kept.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.hpp"
#include "detect/limit_notes.hpp"

namespace quillstrand {

// One character past what the detector examines: it still sees that the text was longer and
// notes it, exactly as it does for the whole text.
inline constexpr std::size_t KEPT_CHARS = MAX_ANALYZED_CHARS + 1;

// UTF-8 checked a piece at a time: a character cut at the end of a piece is held back and checked
// once the next piece has completed it.
class Utf8Pieces {
 public:
  // Hands the bytes of `piece` that end on a character boundary, with the held-back ones first, to
  // `whole` (in one or two parts), and checks them.
  template <class Whole>
  void feed(std::string_view piece, Whole&& whole) {
    if (!held_.empty()) {
      const std::size_t more = std::min(piece.size(), MAX_SEQUENCE - held_.size());
      const std::string joined = held_ + std::string(piece.substr(0, more));
      const std::string_view completed = without_cut_sequence(joined);
      if (completed.empty()) {  // still cut: the piece was shorter than the rest of the character
        held_ = joined;
        return;
      }
      take(completed, whole);
      piece.remove_prefix(completed.size() - held_.size());
      held_.clear();
    }
    const std::string_view completed = without_cut_sequence(piece);
    take(completed, whole);
    held_ = piece.substr(completed.size());
  }
  // False once ill-formed bytes have been fed (and from then on).
  bool valid() const { return valid_; }
  // True when everything fed so far is well-formed and no character is left cut.
  bool complete() const { return valid_ && held_.empty(); }

 private:
  static constexpr std::size_t MAX_SEQUENCE = 4;

  template <class Whole>
  void take(std::string_view completed, Whole& whole) {
    if (completed.empty()) return;
    if (!is_valid_utf8(completed)) valid_ = false;
    whole(completed);
  }

  std::string held_;
  bool valid_ = true;
};

class BoundedText {
 public:
  void append(std::string_view bytes);
  // Bytes already checked as well-formed UTF-8 and ending on a character boundary (a JSON string
  // checked as it is read): kept as `append` keeps them, without checking them again.
  void append_checked(std::string_view whole);
  // Whether all the bytes appended were well-formed UTF-8, ending on a character boundary.
  bool valid() const { return utf8_.complete(); }
  // More than KEPT_CHARS characters were appended: `text` is only their beginning.
  bool cut() const { return cut_; }
  std::string& text() { return text_; }

 private:
  std::string text_;
  Utf8Pieces utf8_;
  std::size_t chars_ = 0;
  bool cut_ = false;
};

}  // namespace quillstrand
