/*
 * Builds the per-input output strings from a ScanResult with the Record JSON type. jsonl_record
 * fills a fixed set of keys, using nulls and empty lists when the input failed. text_line formats
 * one line for a person, passed through terminal_safe with its line feeds escaped. Paths and
 * string ids go through lossy_utf8 before entering JSON, and dump uses the replace handler, so
 * bytes that are not UTF-8 are replaced instead of raising an error.
 */
#include "scan/records.hpp"

#include "common/terminal.hpp"
#include "common/utf8.hpp"

namespace quillstrand {
namespace {

// A JSON array of `items`, each made a member by `entry`.
template <class Item, class Entry>
Record array_of(const std::vector<Item>& items, Entry entry) {
  Record out = Record::array();
  for (const Item& item : items) out.push_back(entry(item));
  return out;
}

Record strings(const std::vector<std::string>& lines) {
  return array_of(lines, [](const std::string& line) { return Record(line); });
}

// The "excerpt" key is left out entirely when excerpts are off.
Record hits_json(const std::vector<Hit>& hits, bool excerpts) {
  return array_of(hits, [excerpts](const Hit& hit) {
    Record entry = Record::object();
    entry["rule"] = hit.id;
    entry["category"] = hit.category;
    entry["weight"] = hit.weight;
    entry["view"] = hit.view;
    if (excerpts) entry["excerpt"] = hit.excerpt;
    return entry;
  });
}

Record signals_json(const std::vector<Signal>& signals) {
  return array_of(signals, [](const Signal& signal) {
    Record entry = Record::object();
    entry["name"] = signal.name;
    entry["weight"] = signal.weight;
    entry["count"] = signal.count;
    return entry;
  });
}

// One line per input: line feeds inside (a file name, a reason) are shown as escapes too.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : terminal_safe(text)) {
    if (c == '\n') {
      out += "\\u{a}";
    } else {
      out += c;
    }
  }
  return out + "\n";
}

}  // namespace

std::string display_source(const Source& source) {
  std::string out = lossy_utf8(source.path);
  if (source.line) out += ":" + std::to_string(*source.line);
  return out;
}

std::string jsonl_record(const ScanResult& result, bool excerpts) {
  Record out = Record::object();
  Record source = Record::object();
  source["path"] = lossy_utf8(result.source.path);
  // null when the source has no line, as for a whole-file input.
  source["line"] = result.source.line ? Record(*result.source.line) : Record(nullptr);
  out["source"] = std::move(source);
  // Text ids are made valid UTF-8; number and null ids are kept as they are.
  out["id"] = result.id.is_string() ? Record(lossy_utf8(result.id.get<std::string>())) : result.id;
  // A result holds either a finding or an error; the else branch reads the error unchecked.
  if (const ScanFinding* finding = result.finding ? &*result.finding : nullptr) {
    out["verdict"] = json_name(finding->report.verdict);
    out["risk_level"] = to_string(finding->report.risk_level);
    out["score"] = finding->score;
    out["reasons"] = strings(excerpts ? finding->report.reasons : reasons_without_excerpts(*finding));
    out["hits"] = hits_json(finding->hits, excerpts);
    out["signals"] = signals_json(finding->signals);
    out["limits"] = strings(finding->limits);
    out["error"] = nullptr;
  } else {
    out["verdict"] = nullptr;
    out["risk_level"] = nullptr;
    out["score"] = nullptr;
    out["reasons"] = Record::array();
    out["hits"] = Record::array();
    out["signals"] = Record::array();
    out["limits"] = Record::array();
    out["error"] = lossy_utf8(*result.error);
  }
  // An indent of -1 gives one compact line, which JSONL requires.
  return out.dump(-1, ' ', false, Record::error_handler_t::replace) + "\n";
}

std::string text_line(const ScanResult& result, bool excerpts) {
  const std::string source = display_source(result.source);
  if (!result.finding) return one_line(source + " : erreur — " + lossy_utf8(*result.error));
  const ScanFinding& finding = *result.finding;
  // Allowed inputs produce no text, so the report lists only flagged inputs and errors.
  if (finding.report.verdict == Verdict::Allow) return {};
  std::string line = source + " : " + std::string(text_name(finding.report.verdict)) + " — ";
  const std::vector<std::string> reasons = excerpts ? finding.report.reasons : reasons_without_excerpts(finding);
  for (std::size_t i = 0; i < reasons.size(); ++i) line += (i > 0 ? " ; " : "") + reasons[i];
  // Reasons quote the prompt: keep its control characters off the terminal.
  return one_line(line);
}

}  // namespace quillstrand
