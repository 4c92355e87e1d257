/*
 * Parses one JSONL line as a JSON object, reading bytes straight off the ByteReader with a
 * recursive-descent LineParser. Members of the top-level object whose key is a prompt field name
 * have their string decoded into a BoundedText, and the id field is kept as a string or a parsed
 * number; every other value is checked for syntax and then dropped. Each decoded string goes
 * through a StringSink that feeds a BoundedText, a size-capped std::string, or nothing. The first
 * error recorded wins. parse always leaves the reader at the start of the next line, whether or
 * not the line was valid.
 */
#include "scan/jsonl_line.hpp"

#include <algorithm>

#include "common/utf8.hpp"
#include "scan/bounded_text.hpp"

namespace quillstrand {
namespace {

// Deeper nesting is refused: the parser recurses once per level.
constexpr int MAX_DEPTH = 512;
// Keys and ids are kept whole up to this size; a longer key matches no field name.
constexpr std::size_t MAX_KEY_BYTES = 4096;
constexpr std::size_t MAX_ID_BYTES = 4096;

// Wraps a field name in guillemets for the error messages.
std::string field_name(std::string_view name) { return "« " + std::string(name) + " »"; }

// Where a decoded string goes.
struct StringSink {
  // Gets every decoded piece; the BoundedText decides how much of it to keep.
  BoundedText* bounded = nullptr;  // the prompt field
  std::string* whole = nullptr;    // a key or an id, up to `limit` bytes
  std::size_t limit = 0;
  // Sticky: once set, callers treat the string as too long whatever `whole` ends up holding, so a
  // key then matches no field and an id is refused.
  bool overflow = false;

  // `bytes` are whole characters, already checked.
  void put(std::string_view bytes) {
    if (bounded) bounded->append_checked(bytes);
    if (!whole) return;
    // With limit 4096 and 4000 bytes already held, a 100-byte piece sets overflow and is not
    // appended.
    if (whole->size() + bytes.size() > limit) {
      overflow = true;
    } else {
      whole->append(bytes);
    }
  }
};

// One instance per line. It records which fields were seen and in which slot their text went, and
// counts in `column_` the bytes consumed so far for the error messages.
class LineParser {
 public:
  LineParser(ByteReader& in, const JsonlFields& fields) : in_(in), fields_(fields) {}

  JsonlLine parse() {
    skip_space();
    if (at_line_end()) {
      line_.blank = true;
    } else if (in_.peek() != '{') {
      fail("objet JSON attendu");
    } else if (object(0, true)) {
      skip_space();
      if (!at_line_end()) syntax("caractère inattendu après l'objet");
    }
    // Fields are only resolved for a well-formed, non-blank line, so a syntax error is never
    // hidden behind a "field absent" error.
    if (!line_.error && !line_.blank) finish_fields();
    // The line feed is never consumed by the parsing itself: only here, with the rest of the line.
    if (line_.error) {
      // Parsing may have stopped anywhere in the line; the rest is dropped so the next call starts
      // on the next line.
      in_.skip_line();
    } else if (in_.peek() == '\n') {
      in_.get();
    }
    // A read error replaces any parse message, since the bytes seen may not be the whole line.
    if (in_.error()) line_.error = "lecture interrompue : " + *in_.error();
    return std::move(line_);
  }

 private:
  // A negative peek is the end of the input.
  bool at_line_end() { return in_.peek() < 0 || in_.peek() == '\n'; }

  // The next byte; the line feed that ends the line is returned but left in the input.
  int get() {
    // The line feed is never consumed here, so every nested rule sees the end of the line without
    // crossing it. `column_` counts consumed bytes only.
    if (in_.peek() == '\n') return '\n';
    const int byte = in_.get();
    if (byte >= 0) ++column_;
    return byte;
  }

  void skip_space() {
    // JSON white space except the line feed, which ends the record.
    for (int c = in_.peek(); c == ' ' || c == '\t' || c == '\r'; c = in_.peek()) get();
  }

  // Keeps only the first message, and returns false so callers can write `return fail(...)`.
  bool fail(std::string message) {
    if (!line_.error) line_.error = std::move(message);
    return false;
  }
  bool syntax(std::string_view what) {
    // column_ counts the bytes consumed before the offending one. After `{"a"` it is 4, so the
    // message names byte 5.
    return fail("ligne JSON invalide : " + std::string(what) + " (octet " + std::to_string(column_ + 1) + ")");
  }
  bool expect(char wanted) {
    skip_space();
    // peek returns 0 to 255 or a negative value, hence the unsigned char comparison.
    if (in_.peek() != static_cast<unsigned char>(wanted)) {
      return syntax(at_line_end() ? "fin de ligne inattendue" : "caractère inattendu");
    }
    get();
    return true;
  }

  // Consumes the opening bracket of an object or array, and its closing one when it follows at once.
  bool opened(int depth, char close, bool& empty) {
    // The top object is at depth 0 and each nested value adds 1, so a value at depth 513 is
    // refused before its recursion starts.
    if (depth > MAX_DEPTH) return syntax("imbrication trop profonde");
    get();
    skip_space();
    empty = in_.peek() == static_cast<unsigned char>(close);
    if (empty) get();
    return true;
  }

  bool object(int depth, bool top) {
    bool empty = false;
    if (!opened(depth, '}', empty)) return false;
    if (empty) return true;
    for (;;) {
      skip_space();
      if (in_.peek() != '"') return syntax(at_line_end() ? "fin de ligne inattendue" : "clé attendue");
      std::string key;
      // Keys are capped at MAX_KEY_BYTES. An overflowing key still has its value parsed, but only
      // as a value to drop.
      StringSink key_sink{nullptr, &key, MAX_KEY_BYTES};
      if (!string(key_sink)) return false;
      if (!expect(':')) return false;
      skip_space();
      // Only members of the top-level object with a whole key can be kept. Nested members are
      // validated with a sink that keeps nothing.
      if (!(top && !key_sink.overflow ? member(key, depth) : value(depth + 1, StringSink{}))) return false;
      skip_space();
      // get returns a line feed without consuming it, which gives the end-of-line message here.
      const int next = get();
      if (next == '}') return true;
      if (next != ',') return syntax(next < 0 || next == '\n' ? "fin de ligne inattendue" : "« , » ou « } » attendu");
    }
  }

  bool array(int depth) {
    bool empty = false;
    if (!opened(depth, ']', empty)) return false;
    if (empty) return true;
    for (;;) {
      if (!value(depth + 1, StringSink{})) return false;
      skip_space();
      const int next = get();
      if (next == ']') return true;
      if (next != ',') return syntax(next < 0 || next == '\n' ? "fin de ligne inattendue" : "« , » ou « ] » attendu");
    }
  }

  // A member of the top-level object: the prompt and id fields are kept.
  bool member(const std::string& key, int depth) {
    // `rank` is the key's position in the prompt list, 0 for the preferred name.
    const auto named = std::find(fields_.prompt.begin(), fields_.prompt.end(), key);
    if (named != fields_.prompt.end()) return prompt_member(static_cast<std::size_t>(named - fields_.prompt.begin()), depth);
    if (key == fields_.id) return id_member(depth);
    return value(depth + 1, StringSink{});
  }

  bool prompt_member(std::size_t rank, int depth) {
    // Only two slots exist: ranks 1 and above share slot 1. With names {"text", "prompt", "body"},
    // a line holding both "prompt" and "body" is refused as a duplicate.
    if (seen_prompt_[std::min<std::size_t>(rank, 1)]) return fail("champ " + field_name(fields_.prompt[rank]) + " en double");
    seen_prompt_[std::min<std::size_t>(rank, 1)] = true;
    skip_space();
    // A value that is not a string is still parsed to its end, but its text is not kept. It
    // becomes an error only if finish_fields picks this slot.
    const bool is_string = in_.peek() == '"';
    BoundedText& target = texts_[std::min<std::size_t>(rank, 1)];
    if (!value(depth + 1, StringSink{is_string ? &target : nullptr})) return false;
    if (!is_string) kinds_wrong_[std::min<std::size_t>(rank, 1)] = true;
    return true;
  }

  bool id_member(int depth) {
    if (seen_id_) return fail("champ " + field_name(fields_.id) + " en double");
    seen_id_ = true;
    skip_space();
    const int first = in_.peek();
    if (first == '"') {
      std::string id;
      StringSink sink{nullptr, &id, MAX_ID_BYTES};
      if (!string(sink)) return false;
      if (sink.overflow) return fail("champ " + field_name(fields_.id) + " : plus de " + std::to_string(MAX_ID_BYTES) + " octets");
      line_.id = std::move(id);
      return true;
    }
    // The number is captured as a token of at most 64 bytes and parsed into a Record, so a numeric
    // id stays a number.
    if (first == '-' || (first >= '0' && first <= '9')) {
      std::string token;
      if (!number(&token)) return false;
      const auto parsed = parse_json(token);
      if (!parsed) return syntax("nombre mal formé");
      line_.id = to_record(*parsed);
      return true;
    }
    // An object, array or boolean is consumed first, so that a syntax error inside it takes
    // precedence over the type error below.
    if (!value(depth + 1, StringSink{})) return false;
    if (first != 'n') return fail("champ " + field_name(fields_.id) + " : chaîne ou nombre attendu");
    return true;  // null: no id, the line number stands in
  }

  // The sink matters only when the value is a string.
  bool value(int depth, StringSink sink) {
    skip_space();
    switch (in_.peek()) {
      case '{': return object(depth, false);
      case '[': return array(depth);
      case '"': return string(sink);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: break;
    }
    const int c = in_.peek();
    if (c == '-' || (c >= '0' && c <= '9')) return number(nullptr);
    return syntax(at_line_end() ? "fin de ligne inattendue" : "valeur attendue");
  }

  bool literal(std::string_view word) {
    for (const char wanted : word) {
      // A line feed returned by get never equals a letter, so a word cut by the end of the line
      // fails here.
      if (get() != static_cast<unsigned char>(wanted)) return syntax("valeur attendue");
    }
    return true;
  }

  // At least one digit is required.
  bool digits(std::string* token) {
    int c = in_.peek();
    if (c < '0' || c > '9') return syntax("nombre mal formé");
    for (; c >= '0' && c <= '9'; c = in_.peek()) take(token);
    return true;
  }
  void take(std::string* token) {
    const int c = get();
    // Only numbers that are kept have a token, and it stops growing at 64 bytes. Numbers that are
    // dropped have no length limit.
    if (token && token->size() < 64) token->push_back(static_cast<char>(c));
  }

  bool number(std::string* token) {
    if (in_.peek() == '-') take(token);
    // A leading 0 takes no more digits. In "012" the '1' is left over and makes the caller report
    // an unexpected character.
    if (in_.peek() == '0') {
      take(token);
    } else if (!digits(token)) {
      return false;
    }
    if (in_.peek() == '.') {
      take(token);
      if (!digits(token)) return false;
    }
    if (in_.peek() == 'e' || in_.peek() == 'E') {
      take(token);
      if (in_.peek() == '+' || in_.peek() == '-') take(token);
      if (!digits(token)) return false;
    }
    if (token && token->size() >= 64) return syntax("nombre trop long");
    return true;
  }

  static int hex(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Four hexadecimal digits after "\u"; -1 when malformed.
  long hex4() {
    long value = 0;
    for (int i = 0; i < 4; ++i) {
      const int digit = hex(get());
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    return value;
  }

  bool escape(StringSink& sink) {
    const int c = get();
    // FROM and TO are aligned by position: 'n' at index 5 maps to the line feed at index 5.
    static constexpr std::string_view FROM = "\"\\/bfnrt", TO = "\"\\/\b\f\n\r\t";
    const std::size_t simple = c >= 0 ? FROM.find(static_cast<char>(c)) : std::string_view::npos;
    if (simple != std::string_view::npos) {
      sink.put(TO.substr(simple, 1));
      return true;
    }
    if (c != 'u') return syntax("échappement invalide");
    long cp = hex4();
    if (cp < 0) return syntax("échappement invalide");
    // A low surrogate may only follow a high one.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return syntax("échappement invalide (demi-paire isolée)");
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (get() != '\\' || get() != 'u') return syntax("échappement invalide (demi-paire isolée)");
      const long low = hex4();
      if (low < 0xDC00 || low > 0xDFFF) return syntax("échappement invalide (demi-paire isolée)");
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    std::string encoded;
    append_utf8(encoded, static_cast<char32_t>(cp));
    sink.put(encoded);
    return true;
  }

  bool string(StringSink& sink) {
    get();  // '"'
    // May hold the start of a character cut at the end of a run. complete() is true when no such
    // start is pending.
    Utf8Pieces utf8;
    std::string run;
    // Raw bytes are handed on in whole characters, checked: ill-formed bytes make the error even
    // where a later byte of the same string is wrong too, as they come first.
    const auto flush = [&] {
      utf8.feed(run, [&](std::string_view whole) {
        if (utf8.valid()) sink.put(whole);
      });
      run.clear();
      return utf8.valid();
    };
    const auto ill_formed = [&] { return fail("contenu non valide en UTF-8"); };
    for (;;) {
      // Ordinary bytes are taken in bulk. The scan stops at a quote, a backslash, any control byte
      // (the line feed among them), or where the reader's buffer ends.
      const std::string_view plain =
          in_.take_until([](unsigned char c) { return c == '"' || c == '\\' || c < 0x20; });
      column_ += plain.size();
      run += plain;
      // Flushing every 4096 bytes keeps `run` bounded however long the string.
      if (run.size() >= 4096 && !flush()) return ill_formed();
      const int c = get();
      if (c < 0 || c == '\n') return flush() ? syntax("fin de ligne dans une chaîne") : ill_formed();
      if (c == '"') break;
      if (c < 0x20) return flush() ? syntax("caractère de contrôle dans une chaîne") : ill_formed();
      if (c == '\\') {
        // A character cut short by a backslash is ill-formed.
        if (!flush() || !utf8.complete()) return ill_formed();
        if (!escape(sink)) return false;
        continue;
      }
      run += static_cast<char>(c);  // the first byte of a refilled buffer
    }
    if (!flush() || !utf8.complete()) return ill_formed();
    return true;
  }

  // Lets callers pass a temporary sink.
  bool string(StringSink&& sink) { return string(sink); }

  // The prompt: the first of the field names present, which must be a string.
  void finish_fields() {
    for (std::size_t rank = 0; rank < 2 && rank < fields_.prompt.size(); ++rank) {
      if (!seen_prompt_[rank]) continue;
      if (kinds_wrong_[rank]) {
        fail("champ " + field_name(fields_.prompt[rank]) + " : chaîne attendue");
        return;
      }
      line_.text = std::move(texts_[rank].text());
      line_.cut = texts_[rank].cut();
      return;
    }
    // No prompt field was present on the line.
    if (fields_.prompt.size() == 1) {
      fail("champ " + field_name(fields_.prompt[0]) + " absent");
    } else {
      fail("champs " + field_name(fields_.prompt[0]) + " et " + field_name(fields_.prompt[1]) + " absents");
    }
  }

  ByteReader& in_;
  const JsonlFields& fields_;
  JsonlLine line_;
  std::uint64_t column_ = 0;
  bool seen_prompt_[2] = {false, false};
  bool kinds_wrong_[2] = {false, false};
  // One buffer per slot; only the chosen one is moved out.
  BoundedText texts_[2];
  bool seen_id_ = false;
};

}  // namespace

// Only an input already at its end gives nullopt. A lone line feed gives a blank line.
std::optional<JsonlLine> read_jsonl_line(ByteReader& in, const JsonlFields& fields) {
  if (in.peek() < 0) return std::nullopt;
  return LineParser(in, fields).parse();
}

}  // namespace quillstrand
