#include "scan/bounded_text.hpp"

namespace quillstrand {

void BoundedText::append(std::string_view bytes) {
  utf8_.feed(bytes, [this](std::string_view whole) {
    // Past the kept part, or ill-formed (the text is then refused whole): checked, not kept.
    if (cut_ || !utf8_.valid()) return;
    const std::string_view kept = utf8_prefix(whole, KEPT_CHARS - chars_);
    text_.append(kept);
    chars_ += count_chars(kept);
    cut_ = kept.size() < whole.size();
  });
}

}  // namespace quillstrand
