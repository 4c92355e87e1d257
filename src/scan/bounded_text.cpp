#include "scan/bounded_text.hpp"

namespace quillstrand {

void BoundedText::append(std::string_view bytes) {
  utf8_.feed(bytes, [this](std::string_view whole) {
    // Ill-formed: the text is refused whole, so nothing more needs keeping.
    if (utf8_.valid()) append_checked(whole);
  });
}

void BoundedText::append_checked(std::string_view whole) {
  if (cut_) return;  // past the kept part
  const std::string_view kept = utf8_prefix(whole, KEPT_CHARS - chars_);
  text_.append(kept);
  chars_ += count_chars(kept);
  cut_ = kept.size() < whole.size();
}

}  // namespace quillstrand
