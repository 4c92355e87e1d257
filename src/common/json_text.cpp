#include "common/json_text.hpp"

namespace quillstrand {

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

bool parse_json(std::string_view text, Json& value, std::string& error) {
  try {
    value = Json::parse(text);
    return true;
  } catch (const Json::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace quillstrand
