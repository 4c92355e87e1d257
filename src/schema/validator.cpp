#include "schema/validator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "common/json.hpp"
#include "common/quoted.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// Wide enough for any 30-digit score string and any float below 1e30, so that the range fault
// can show the number exactly as it was given.
__extension__ using Int128 = __int128;
__extension__ using UInt128 = unsigned __int128;

// A score string keeps at most this many digits (leading zeros included) once underscores are gone.
constexpr std::size_t MAX_SCORE_DIGITS = 30;
// Floats at or above this magnitude are refused as scores rather than converted.
constexpr double MAX_SCORE_FLOAT = 1e30;

const std::vector<std::string_view> ANSWER_KEYS{"score",  "risk_level", "copy_safe",        "summary",
                                                "issues", "optimized",  "unsafe_fragments", "target_model"};
const std::vector<std::string_view> ISSUE_KEYS{"type", "text", "fix"};

std::unexpected<ValidationError> err(std::string path, std::string message) {
  return std::unexpected(ValidationError{std::move(path), std::move(message)});
}

std::string to_decimal(Int128 value) {
  const bool negative = value < 0;
  UInt128 magnitude = negative ? UInt128(0) - static_cast<UInt128>(value) : static_cast<UInt128>(value);
  std::string digits;
  do {
    digits += static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) digits += '-';
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Strings reaching a message are shown in quoted form; text that is not UTF-8 (only possible for a
// value built by hand, never for parsed JSON) is decoded lossily first.
std::string quoted_value(const std::string& text) {
  return is_valid_utf8(text) ? quillstrand::quoted(text) : quillstrand::quoted(lossy_utf8(text));
}

// The score-string rule: optional sign, digits with single inner underscores, and an optional
// fraction made only of zeros. Nothing when the text is not such a whole number.
std::optional<Int128> parse_score_string(std::string_view raw) {
  // White space is well-formed by definition, and so is every accepted character, so an ill-formed
  // string can never pass: refuse it before the Unicode-aware trim looks at it.
  if (!is_valid_utf8(raw)) return std::nullopt;
  std::string_view text = trim_white_space(raw);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+') {
    text.remove_prefix(1);
  } else if (text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (const std::size_t dot = text.find('.'); dot != std::string_view::npos) {
    const std::string_view fraction = text.substr(dot + 1);
    if (fraction.empty() || fraction.find_first_not_of('0') != std::string_view::npos) return std::nullopt;
    text = text.substr(0, dot);
  }
  if (text.empty() || text.front() == '_' || text.back() == '_') return std::nullopt;
  if (text.find("__") != std::string_view::npos) return std::nullopt;
  if (text.find_first_not_of("0123456789_") != std::string_view::npos) return std::nullopt;
  Int128 value = 0;
  std::size_t digits = 0;
  for (const char c : text) {
    if (c == '_') continue;
    if (++digits > MAX_SCORE_DIGITS) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

// The score as a whole number of any JSON type that can carry one, before the range check.
std::expected<Int128, ValidationError> read_score_number(const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Json::value_t::number_unsigned: return static_cast<Int128>(value.get<std::uint64_t>());
    case Json::value_t::number_integer: return static_cast<Int128>(value.get<std::int64_t>());
    case Json::value_t::number_float: {
      const double x = value.get<double>();
      if (!std::isfinite(x) || std::fabs(x) >= MAX_SCORE_FLOAT || std::trunc(x) != x) {
        return err("score", "nombre non entier");
      }
      // Exact: the value is integral and far inside the 128-bit range; -0.0 becomes 0.
      return static_cast<Int128>(x);
    }
    case Json::value_t::string: {
      const std::optional<Int128> parsed = parse_score_string(value.get_ref<const std::string&>());
      if (!parsed) return err("score", "chaîne non entière");
      return *parsed;
    }
    default: return err("score", "entier attendu");
  }
}

std::expected<std::uint8_t, ValidationError> read_score(const Json& value) {
  const auto number = read_score_number(value);
  if (!number) return std::unexpected(number.error());
  if (*number < 0 || *number > 100) return err("score", "hors de 0..=100 (" + to_decimal(*number) + ")");
  return static_cast<std::uint8_t>(*number);
}

// A string equal to one of an enumeration's texts, through that enumeration's exact parser.
template <typename Parse>
auto str_enum(std::string_view path, const Json& value, Parse parse)
    -> std::expected<typename std::invoke_result_t<Parse, std::string_view>::value_type, ValidationError> {
  if (!value.is_string()) return err(std::string(path), "chaîne attendue");
  const std::string& text = value.get_ref<const std::string&>();
  const auto parsed = parse(text);
  if (!parsed) return err(std::string(path), "valeur hors énumération : " + quoted_value(text));
  return *parsed;
}

std::expected<void, ValidationError> list(std::string_view path, const Json& value, std::size_t max_items) {
  if (!value.is_array()) return err(std::string(path), "liste attendue");
  if (value.size() > max_items) {
    return err(std::string(path),
               "trop d'éléments (" + std::to_string(value.size()) + " > " + std::to_string(max_items) + ")");
  }
  return {};
}

// The member `key` of an object, or null when it is absent.
const Json* member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::expected<std::vector<Issue>, ValidationError> read_issues(const Json& value) {
  if (auto listed = list("issues", value, 8); !listed) return std::unexpected(listed.error());
  std::vector<Issue> issues;
  issues.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    auto issue = validate_issue(i, value[i]);
    if (!issue) return std::unexpected(std::move(issue.error()));
    issues.push_back(std::move(*issue));
  }
  return issues;
}

std::expected<std::vector<std::string>, ValidationError> read_fragments(const Json& value) {
  if (auto listed = list("unsafe_fragments", value, 10); !listed) return std::unexpected(listed.error());
  std::vector<std::string> fragments;
  fragments.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // No length check here, unlike the schema's maxLength: a long fragment is still worth showing.
    if (!value[i].is_string()) return err("unsafe_fragments." + std::to_string(i), "chaîne attendue");
    fragments.push_back(value[i].get<std::string>());
  }
  return fragments;
}

}  // namespace

std::expected<void, ValidationError> forbid_extra(std::string_view prefix, const Json& object,
                                                  const std::vector<std::string_view>& allowed) {
  // Object keys iterate in ascending byte order, so the first stranger found is the smallest.
  for (const auto& [key, unused] : object.items()) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      return err(std::string(prefix) + key, "champ non autorisé");
    }
  }
  return {};
}

std::expected<std::string, ValidationError> str_len(std::string_view path, const Json& value, std::size_t min_chars,
                                                    std::size_t max_chars) {
  if (!value.is_string()) return err(std::string(path), "chaîne attendue");
  const std::string& text = value.get_ref<const std::string&>();
  const std::size_t n = count_chars(text);
  if (n < min_chars) {
    return err(std::string(path), "trop court (" + std::to_string(n) + " < " + std::to_string(min_chars) + ")");
  }
  if (n > max_chars) {
    return err(std::string(path), "trop long (" + std::to_string(n) + " > " + std::to_string(max_chars) + ")");
  }
  return text;
}

std::expected<bool, ValidationError> lax_bool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) {
    // Integers and floats alike: only an exact 0 or 1 means something (no other integer converts
    // to exactly 0.0 or 1.0).
    const double x = value.get<double>();
    if (x == 0.0) return false;
    if (x == 1.0) return true;
    return err("copy_safe", "booléen attendu");
  }
  if (value.is_string()) {
    std::string word = value.get<std::string>();
    for (char& c : word) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const char* no : {"0", "f", "n", "no", "off", "false"}) {
      if (word == no) return false;
    }
    for (const char* yes : {"1", "t", "y", "on", "yes", "true"}) {
      if (word == yes) return true;
    }
  }
  return err("copy_safe", "booléen attendu");
}

std::expected<Issue, ValidationError> validate_issue(std::size_t index, const Json& value) {
  const std::string prefix = "issues." + std::to_string(index) + ".";
  if (!value.is_object()) return err(prefix, "objet attendu");
  if (auto extra = forbid_extra(prefix, value, ISSUE_KEYS); !extra) return std::unexpected(extra.error());

  Issue issue;
  const Json* type = member(value, "type");
  if (type == nullptr) return err(prefix + "type", "champ requis");
  auto kind = str_enum(prefix + "type", *type, [](std::string_view t) { return parse_issue_kind(t); });
  if (!kind) return std::unexpected(std::move(kind.error()));
  issue.kind = *kind;

  const Json* text = member(value, "text");
  if (text == nullptr) return err(prefix + "text", "champ requis");
  auto checked_text = str_len(prefix + "text", *text, 3, 220);
  if (!checked_text) return std::unexpected(std::move(checked_text.error()));
  issue.text = std::move(*checked_text);

  const Json* fix = member(value, "fix");
  if (fix == nullptr) return err(prefix + "fix", "champ requis");
  auto checked_fix = str_len(prefix + "fix", *fix, 3, 300);
  if (!checked_fix) return std::unexpected(std::move(checked_fix.error()));
  issue.fix = std::move(*checked_fix);
  return issue;
}

std::expected<Analysis, ValidationError> validate(const Json& value) {
  if (!value.is_object()) return err("", "objet JSON attendu");
  if (auto extra = forbid_extra("", value, ANSWER_KEYS); !extra) return std::unexpected(extra.error());

  Analysis analysis;
  const Json* score = member(value, "score");
  if (score == nullptr) return err("score", "champ requis");
  const auto checked_score = read_score(*score);
  if (!checked_score) return std::unexpected(checked_score.error());
  analysis.score = *checked_score;

  const Json* summary = member(value, "summary");
  if (summary == nullptr) return err("summary", "champ requis");
  auto checked_summary = str_len("summary", *summary, 5, 280);
  if (!checked_summary) return std::unexpected(std::move(checked_summary.error()));
  analysis.summary = std::move(*checked_summary);

  if (const Json* risk = member(value, "risk_level")) {
    const auto level = str_enum("risk_level", *risk, [](std::string_view t) { return parse_risk_level(t); });
    if (!level) return std::unexpected(level.error());
    analysis.risk_level = *level;
  }
  if (const Json* copy_safe = member(value, "copy_safe")) {
    const auto flag = lax_bool(*copy_safe);
    if (!flag) return std::unexpected(flag.error());
    analysis.copy_safe = *flag;
  }
  if (const Json* issues = member(value, "issues")) {
    auto checked = read_issues(*issues);
    if (!checked) return std::unexpected(std::move(checked.error()));
    analysis.issues = std::move(*checked);
  }
  if (const Json* optimized = member(value, "optimized")) {
    auto checked = str_len("optimized", *optimized, 0, 5000);
    if (!checked) return std::unexpected(std::move(checked.error()));
    analysis.optimized = std::move(*checked);
  }
  if (const Json* fragments = member(value, "unsafe_fragments")) {
    auto checked = read_fragments(*fragments);
    if (!checked) return std::unexpected(std::move(checked.error()));
    analysis.unsafe_fragments = std::move(*checked);
  }
  if (const Json* target = member(value, "target_model")) {
    const auto model = str_enum("target_model", *target, [](std::string_view t) { return TargetModels::parse(t); });
    if (!model) return std::unexpected(model.error());
    analysis.target_model = *model;
  }
  return analysis;
}

}  // namespace quillstrand
