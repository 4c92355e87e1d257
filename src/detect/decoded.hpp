#pragma once
// Decoded views: instructions hidden in Base64 blocks, ROT13 or percent escapes, decoded under
// strict acceptance tests and given the same views as the input so that every rule can run on them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detect/pattern.hpp"
#include "detect/views.hpp"

namespace quillstrand {

// The patterns that find what to decode.
struct DecodingPatterns {
  const Pattern& base64;        // a candidate Base64 block
  const Pattern& rot13_marker;  // a mention of ROT13, searched in the words view
  const Pattern& url;           // one percent escape
};

struct DecodedView {
  std::string tag;  // "base64", "rot13" or "url"
  RuleViews views;
};

// From the pre-text and words view of the analysed text: at most 8 Base64 blocks in text order,
// then at most one ROT13 text, then at most one percent-decoded text. Pushes the Base64 note onto
// `limits` when a ninth block is met, and a note for any search the regex engine gave up on.
std::vector<DecodedView> decoded_views(const DecodingPatterns& patterns, std::string_view pre_text,
                                       std::string_view words, std::vector<std::string>& limits);

// The individual decoders, exposed for testing. Each gives nothing when the fragment is refused.
std::optional<std::string> decode_base64_block(std::string_view block);
std::string rot13(std::string_view text);
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace quillstrand
