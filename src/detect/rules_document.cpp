/*
 * Reads a rules document from JSON text in two passes. First, nlohmann's SAX parser drives
 * `TreeBuilder`, which builds a `Node` tree that keeps every object member in document order,
 * repeated keys included. Then `read_document` walks that tree with tables of `Field` readers, one
 * table per object, which store values straight into a `RulesDocument`. The first problem found
 * stops everything and becomes a `RulesError::Json` message, and so do parser errors and thrown
 * nlohmann exceptions.
 */
#include "detect/rules_document.hpp"

#include <functional>
#include <limits>
#include <span>
#include <utility>

#include <nlohmann/json.hpp>

namespace quillstrand {
namespace {

// A JSON value that keeps every member of an object, repeated keys included, in document order:
// the generic reader keeps only the last of a repeated key, and a repeated key is an error here.
struct Member;

// One struct serves every kind of value; only the members that match `kind` hold anything. A float
// keeps only its written text, because no reader accepts a float and the text is needed only to
// describe it.
struct Node {
  enum class Kind { Null, Boolean, Signed, Unsigned, Float, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  std::int64_t signed_value = 0;
  std::uint64_t unsigned_value = 0;
  std::string text;  // a string's value, or a float as written
  std::vector<Node> elements;
  std::vector<Member> members;  // in document order, repeated keys included
};

struct Member {
  std::string key;
  Node value;
};

// Nesting beyond this is refused rather than risking the stack (the format needs depth 3).
constexpr std::size_t MAX_DEPTH = 128;

// Builds a `Node` tree from nlohmann's SAX events.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // `root` holds the top-level value once parsing ends. `error` holds the message of the failure
  // that made a handler return false, which stops the parse.
  Node root;
  std::string error;

  bool null() override { return add(Node{}); }
  bool boolean(bool value) override {
    Node node = of_kind(Node::Kind::Boolean);
    node.boolean = value;
    return add(std::move(node));
  }
  bool number_integer(number_integer_t value) override {
    Node node = of_kind(Node::Kind::Signed);
    node.signed_value = value;
    return add(std::move(node));
  }
  bool number_unsigned(number_unsigned_t value) override {
    Node node = of_kind(Node::Kind::Unsigned);
    node.unsigned_value = value;
    return add(std::move(node));
  }
  bool number_float(number_float_t, const string_t& written) override {
    Node node = of_kind(Node::Kind::Float);
    node.text = written;
    return add(std::move(node));
  }
  bool string(string_t& value) override {
    Node node = of_kind(Node::Kind::String);
    node.text = std::move(value);
    return add(std::move(node));
  }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(Node::Kind::Object); }
  // The key is held until its value's event arrives; `place` then moves it into the new `Member`.
  bool key(string_t& name) override {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Node::Kind::Array); }
  bool end_array() override { return close(); }
  // Returning false here makes `sax_parse` return false, with the exception's message kept in
  // `error`.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    return fail(e.what());
  }

 private:
  static Node of_kind(Node::Kind kind) {
    Node node;
    node.kind = kind;
    return node;
  }
  bool fail(std::string message) {
    error = std::move(message);
    return false;
  }
  // Appends to the innermost open container and returns the added node.
  Node& place(Node node) {
    // With no container open, the node is the whole document.
    if (open_.empty()) {
      root = std::move(node);
      return root;
    }
    Node& parent = *open_.back();
    if (parent.kind == Node::Kind::Array) return parent.elements.emplace_back(std::move(node));
    return parent.members.emplace_back(Member{std::move(pending_key_), std::move(node)}).value;
  }
  bool add(Node node) {
    place(std::move(node));
    return true;
  }
  bool open(Node::Kind kind) {
    // The depth is checked before placing the container, so at most `MAX_DEPTH` containers are
    // open at once. With 128 already open, a 129th nested `[` or `{` fails.
    if (open_.size() >= MAX_DEPTH) return fail("recursion limit exceeded");
    open_.push_back(&place(of_kind(kind)));
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  // Pointers stay valid: a container only grows while it is the innermost one.
  std::vector<Node*> open_;
  std::string pending_key_;
};

// Wording of values in error messages, e.g. "integer `-1`" or "floating point `1.5`".
std::string describe(const Node& node) {
  switch (node.kind) {
    case Node::Kind::Null: return "null";
    case Node::Kind::Boolean: return node.boolean ? "boolean `true`" : "boolean `false`";
    case Node::Kind::Signed: return "integer `" + std::to_string(node.signed_value) + "`";
    case Node::Kind::Unsigned: return "integer `" + std::to_string(node.unsigned_value) + "`";
    case Node::Kind::Float: return "floating point `" + node.text + "`";
    // The string is written as a JSON string, escapes included, and invalid UTF-8 is replaced
    // rather than thrown on, so the message stays printable.
    case Node::Kind::String: return "string " + nlohmann::json(node.text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case Node::Kind::Array: return "sequence";
    case Node::Kind::Object: return "map";
  }
  return "value";
}

// Each reader returns an error message, or nothing when the value was stored.
using Problem = std::optional<std::string>;

Problem read_string(const Node& node, std::string& out) {
  if (node.kind != Node::Kind::String) return "invalid type: " + describe(node) + ", expected a string";
  out = node.text;
  return std::nullopt;
}

// Example: 7 is stored. For -1 the result is "invalid value: integer `-1`, expected u32", and
// 4294967296 gives the same kind of message. 1.0 gives "invalid type: floating point `1.0`,
// expected u32".
Problem read_u32(const Node& node, std::uint32_t& out) {
  constexpr auto MAX = std::numeric_limits<std::uint32_t>::max();
  if (node.kind == Node::Kind::Unsigned && node.unsigned_value <= MAX) {
    out = static_cast<std::uint32_t>(node.unsigned_value);
    return std::nullopt;
  }
  // A non-negative value that arrives as signed is accepted as well.
  if (node.kind == Node::Kind::Signed && node.signed_value >= 0 && static_cast<std::uint64_t>(node.signed_value) <= MAX) {
    out = static_cast<std::uint32_t>(node.signed_value);
    return std::nullopt;
  }
  const bool is_integer = node.kind == Node::Kind::Unsigned || node.kind == Node::Kind::Signed;
  return std::string(is_integer ? "invalid value: " : "invalid type: ") + describe(node) + ", expected u32";
}

// `read` stores into whatever its lambda captured by reference and returns a problem or nothing.
struct Field {
  std::string_view name;
  bool required;
  std::function<Problem(const Node&)> read;
};

// Reads an object's listed members in document order, then checks the required ones.
Problem read_record(const Node& node, std::string_view what, std::span<const Field> fields) {
  if (node.kind != Node::Kind::Object) return "invalid type: " + describe(node) + ", expected " + std::string(what);
  // One flag per listed field, so a second occurrence of the same key can be caught.
  std::vector<bool> seen(fields.size(), false);
  // Members are visited in document order; a key matching no field is skipped, which is how
  // unlisted keys are ignored.
  for (const auto& [key, value] : node.members) {
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (fields[k].name != key) continue;
      // The duplicate is reported where its second occurrence stands, so problems come out in
      // document order.
      if (seen[k]) return "duplicate field `" + key + "`";
      seen[k] = true;
      if (Problem problem = fields[k].read(value)) return problem;
    }
  }
  // Missing fields are checked only after the walk, so `{"id": 1}` reports the wrong type of `id`
  // rather than the missing `category`.
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (!seen[k] && fields[k].required) return "missing field `" + std::string(fields[k].name) + "`";
  }
  return std::nullopt;
}

Problem read_rule(const Node& node, RuleDef& rule) {
  const Field fields[] = {
      {"id", true, [&](const Node& v) { return read_string(v, rule.id); }},
      {"category", true, [&](const Node& v) { return read_string(v, rule.category); }},
      {"lang", true, [&](const Node& v) { return read_string(v, rule.lang); }},
      {"weight", true, [&](const Node& v) { return read_u32(v, rule.weight); }},
      {"pattern", true, [&](const Node& v) { return read_string(v, rule.pattern); }},
      {"compact", false, [&](const Node& v) -> Problem {
         // Null leaves `compact` empty, but the field still counts as seen, so `null` followed by
         // a string is reported as a duplicate.
         if (v.kind == Node::Kind::Null) return std::nullopt;
         // `emplace` sets `compact` before the string is read; on failure the whole document is
         // thrown away, so that partial value is never seen.
         return read_string(v, rule.compact.emplace());
       }},
  };
  return read_record(node, "struct RuleDef", fields);
}

Problem read_rules(const Node& node, std::vector<RuleDef>& rules) {
  if (node.kind != Node::Kind::Array) return "invalid type: " + describe(node) + ", expected a sequence";
  for (const Node& element : node.elements) {
    // Each rule is appended first and read in place; `rules` keeps the order of the sequence.
    if (Problem problem = read_rule(element, rules.emplace_back())) return problem;
  }
  return std::nullopt;
}

Problem read_document(const Node& node, RulesDocument& doc) {
  // The nested objects' tables write into the document's flat fields, via the `read_record` calls
  // in `fields` below.
  const Field threshold_fields[] = {
      {"suspicious", true, [&](const Node& v) { return read_u32(v, doc.suspicious); }},
      {"injection", true, [&](const Node& v) { return read_u32(v, doc.injection); }},
  };
  const Field signal_fields[] = {
      {"invisible_few", true, [&](const Node& v) { return read_u32(v, doc.invisible_few); }},
      {"invisible_many", true, [&](const Node& v) { return read_u32(v, doc.invisible_many); }},
      {"unicode_tags", true, [&](const Node& v) { return read_u32(v, doc.unicode_tags); }},
      {"homoglyphs", true, [&](const Node& v) { return read_u32(v, doc.homoglyphs); }},
  };
  const Field fields[] = {
      {"version", true, [&](const Node& v) { return read_string(v, doc.version); }},
      {"thresholds", true, [&](const Node& v) { return read_record(v, "struct Thresholds", threshold_fields); }},
      {"meta_cap", true, [&](const Node& v) { return read_u32(v, doc.meta_cap); }},
      {"signals", true, [&](const Node& v) { return read_record(v, "struct SignalWeights", signal_fields); }},
      {"meta_markers", true, [&](const Node& v) { return read_string(v, doc.meta_markers); }},
      {"rot13_marker", true, [&](const Node& v) { return read_string(v, doc.rot13_marker); }},
      {"rules", true, [&](const Node& v) { return read_rules(v, doc.rules); }},
  };
  return read_record(node, "struct RulesDocument", fields);
}

}  // namespace

std::expected<RulesDocument, RulesError> read_rules_document(std::string_view text) {
  // Every failure, whether syntax, type or structure, becomes the same `Json` variant carrying
  // only a message.
  const auto json_error = [](std::string message) { return std::unexpected(RulesError{RulesError::Json{std::move(message)}}); };
  TreeBuilder builder;
  try {
    // False means a handler stopped the parse, and its message is already in `builder.error`.
    if (!nlohmann::json::sax_parse(text, &builder)) return json_error(builder.error);
  } catch (const nlohmann::json::exception& e) {
    return json_error(e.what());
  }
  RulesDocument doc;
  // `root` is read only after a successful parse, so the tree is complete.
  if (Problem problem = read_document(builder.root, doc)) return json_error(std::move(*problem));
  return doc;
}

}  // namespace quillstrand
