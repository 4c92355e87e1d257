#pragma once
// A prompt taken in pieces, kept only as far as the detector reads it. Inputs of any size then
// cost the same memory: the bytes are all checked as UTF-8, but only the first KEPT_CHARS
// characters are kept.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "detect/limit_notes.hpp"

namespace quillstrand {

// One character past what the detector examines: it still sees that the text was longer and
// notes it, exactly as it does for the whole text.
inline constexpr std::size_t KEPT_CHARS = MAX_ANALYZED_CHARS + 1;

// Checks UTF-8 one byte at a time: no overlong forms, no surrogates, nothing above U+10FFFF.
class Utf8Validator {
 public:
  // False once an ill-formed sequence has been seen (and from then on).
  bool feed(unsigned char byte);
  // True when everything fed so far is well-formed and no sequence is left open.
  bool complete() const { return valid_ && pending_ == 0; }

 private:
  bool valid_ = true;
  int pending_ = 0;          // continuation bytes still expected
  unsigned char low_ = 0x80;  // bounds of the next continuation byte
  unsigned char high_ = 0xBF;
};

class BoundedText {
 public:
  void append(std::string_view bytes);
  // Whether all the bytes appended were well-formed UTF-8, ending on a character boundary.
  bool valid() const { return validator_.complete(); }
  // More than KEPT_CHARS characters were appended: `text` is only their beginning.
  bool cut() const { return cut_; }
  std::string& text() { return text_; }

 private:
  std::string text_;
  Utf8Validator validator_;
  std::size_t chars_ = 0;
  bool cut_ = false;
};

}  // namespace quillstrand
