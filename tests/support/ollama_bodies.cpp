/*
 * Builds response bodies in the server's shape with nlohmann's insertion-ordered JSON, so members
 * come out in the order they are assigned. The compact dump is then rewritten with Go-style
 * escapes. Tag-list entries derive their family, size and digest from the model name, so different
 * names give different but repeatable entries. The reply helpers wrap each body with Reply::json,
 * which chooses the framing.
 */
#include "ollama_bodies.hpp"

#include <cstdio>
#include <functional>

#include <nlohmann/json.hpp>

namespace quillstrand::test {
namespace {

using Ordered = nlohmann::ordered_json;

// Go's encoding/json escapes these even though JSON does not require it.
std::string go_escaped(std::string text) {
  static const std::pair<std::string_view, std::string_view> escapes[] = {
      {"<", "\\u003c"}, {">", "\\u003e"}, {"&", "\\u0026"}, {"\u2028", "\\u2028"}, {"\u2029", "\\u2029"}};
  for (const auto& [from, to] : escapes) {
    // Searching resumes just after the inserted escape, so the text that was just written is never
    // scanned again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

std::string go_json(const Ordered& value) {
  // Indent -1 gives the compact form, and ensure_ascii false keeps non-ASCII as raw UTF-8. The
  // `replace` handler turns invalid UTF-8 into U+FFFD instead of throwing.
  return go_escaped(value.dump(-1, ' ', false, Ordered::error_handler_t::replace));
}

// Takes the part before ':' and cuts it at the first '-' or '.'. For example, "abc-def:7b" gives
// the base "abc-def" and the family "abc"; a name with neither character is kept whole.
std::string family_of(std::string_view name) {
  const std::string_view base = name.substr(0, name.find(':'));
  const std::size_t cut = base.find_first_of("-.");
  return std::string(base.substr(0, cut == std::string_view::npos ? base.size() : cut));
}

// A stable 64-digit hexadecimal digest derived from the name.
std::string digest_of(std::string_view name) {
  std::string digest;
  // Each round appends the seed as 16 zero-padded hex digits, then advances it by a fixed
  // multiply-add. With a 64-bit size_t, four rounds fill the 64 digits, and the result depends
  // only on the name and std::hash.
  std::size_t seed = std::hash<std::string_view>{}(name);
  while (digest.size() < 64) {
    char part[17];
    std::snprintf(part, sizeof part, "%016zx", seed);
    digest += part;
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
  }
  return digest.substr(0, 64);
}

Ordered model_entry(const std::string& name) {
  Ordered details = Ordered::object();
  details["parent_model"] = "";
  details["format"] = "gguf";
  details["family"] = family_of(name);
  details["families"] = Ordered::array({family_of(name)});
  details["parameter_size"] = "7.6B";
  details["quantization_level"] = "Q4_K_M";

  Ordered entry = Ordered::object();
  entry["name"] = name;
  entry["model"] = name;
  entry["modified_at"] = "2025-01-14T10:21:33.418213697+01:00";
  // Adds 1000 bytes per character of the name, so entries for different names differ in size.
  entry["size"] = 4683087332ULL + name.size() * 1000;
  entry["digest"] = digest_of(name);
  entry["details"] = std::move(details);
  return entry;
}

}  // namespace

std::string model_not_found(std::string_view model) { return "model '" + std::string(model) + "' not found"; }

std::string tags_body(std::span<const std::string> names) {
  Ordered models = Ordered::array();
  for (const std::string& name : names) models.push_back(model_entry(name));
  Ordered body = Ordered::object();
  body["models"] = std::move(models);
  return go_json(body);
}

std::string chat_body(std::string_view model, std::string_view content, std::string_view done_reason) {
  Ordered message = Ordered::object();
  message["role"] = "assistant";
  message["content"] = std::string(content);

  Ordered body = Ordered::object();
  body["model"] = std::string(model);
  body["created_at"] = "2025-01-14T09:30:12.503927441Z";
  body["message"] = std::move(message);
  body["done"] = true;
  body["done_reason"] = std::string(done_reason);
  body["total_duration"] = 8204861327ULL;
  body["load_duration"] = 21638792ULL;
  body["prompt_eval_count"] = 1412;
  body["prompt_eval_duration"] = 1360153000ULL;
  body["eval_count"] = 318;
  body["eval_duration"] = 6819527000ULL;
  return go_json(body);
}

std::string error_body(std::string_view message) {
  Ordered body = Ordered::object();
  body["error"] = std::string(message);
  return go_json(body);
}

Reply tags_reply(std::span<const std::string> names) { return Reply::json(200, tags_body(names)); }

Reply chat_reply(std::string_view model, std::string_view content) { return Reply::json(200, chat_body(model, content)); }

Reply error_reply(std::uint16_t status, std::string_view message) { return Reply::json(status, error_body(message)); }

}  // namespace quillstrand::test
