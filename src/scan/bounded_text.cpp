#include "scan/bounded_text.hpp"

namespace quillstrand {

bool Utf8Validator::feed(unsigned char byte) {
  if (!valid_) return false;
  if (pending_ > 0) {
    if (byte < low_ || byte > high_) return valid_ = false;
    --pending_;
    low_ = 0x80;
    high_ = 0xBF;
    return true;
  }
  if (byte < 0x80) return true;
  // The second byte's range excludes overlong forms, surrogates and code points past U+10FFFF.
  if (byte >= 0xC2 && byte <= 0xDF) {
    pending_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    pending_ = 2;
    if (byte == 0xE0) low_ = 0xA0;
    if (byte == 0xED) high_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    pending_ = 3;
    if (byte == 0xF0) low_ = 0x90;
    if (byte == 0xF4) high_ = 0x8F;
  } else {
    valid_ = false;
  }
  return valid_;
}

void BoundedText::append(std::string_view bytes) {
  std::size_t kept = cut_ ? 0 : bytes.size();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    validator_.feed(byte);
    if (cut_ || (byte & 0xC0) == 0x80) continue;
    if (chars_ == KEPT_CHARS) {
      cut_ = true;
      kept = i;
    } else {
      ++chars_;
    }
  }
  text_.append(bytes.substr(0, kept));
}

}  // namespace quillstrand
