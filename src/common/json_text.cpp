#include "common/json.hpp"

namespace quillstrand {
namespace {

// A reader that builds nothing and keeps the first fault's message: the library's non-throwing
// parse only says that the text was refused, not why.
struct FaultReader {
  std::string message;

  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number_integer(Json::number_integer_t) { return true; }
  bool number_unsigned(Json::number_unsigned_t) { return true; }
  bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
  bool string(Json::string_t&) { return true; }
  bool binary(Json::binary_t&) { return true; }
  bool start_object(std::size_t) { return true; }
  bool key(Json::string_t&) { return true; }
  bool end_object() { return true; }
  bool start_array(std::size_t) { return true; }
  bool end_array() { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& fault) {
    message = fault.what();
    return false;
  }
};

}  // namespace

std::string json_string(std::string_view text) {
  return Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string compact_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string pretty_json(const Record& value) { return value.dump(2, ' ', false, Record::error_handler_t::replace); }

Record to_record(const Json& value) {
  if (value.is_object()) {
    Record out = Record::object();
    for (const auto& [key, member] : value.items()) out[key] = to_record(member);
    return out;
  }
  if (value.is_array()) {
    Record out = Record::array();
    for (const auto& element : value) out.push_back(to_record(element));
    return out;
  }
  // Scalars carry no key order: their serialised form is the same in both types.
  return Record::parse(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::expected<Json, std::string> parse_json(std::string_view text) {
  Json value = Json::parse(text, nullptr, false);
  if (!value.is_discarded()) return value;
  // Refused: read again, building nothing, for the message. The same reader runs both times, so
  // it stops at the same fault.
  FaultReader reader;
  Json::sax_parse(text, &reader);
  return std::unexpected(std::move(reader.message));
}

}  // namespace quillstrand
