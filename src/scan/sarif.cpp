/*
 * Writes a SARIF 2.1.0 log in three parts so that results can be streamed. head opens the
 * document, lists the rules and opens the results array. results returns the result objects of one
 * input, joined by commas; the caller adds separators between inputs. tail closes the array and
 * adds one invocation with the input errors gathered by note_error, so every note_error call must
 * come before tail. The constructor builds the rule table once, and rule_index scans it by id to
 * give each result its ruleIndex.
 */
#include "scan/sarif.hpp"

#include "common/quoted.hpp"
#include "common/utf8.hpp"
#include "detect/detector.hpp"

namespace quillstrand {
namespace {

// Input errors listed in the tail; more are counted in one last notification.
constexpr std::size_t MAX_NOTIFICATIONS = 1000;
constexpr std::string_view LIMIT_RULE = "limit_reached";

// Compact, single-line JSON, with invalid UTF-8 replaced.
std::string dump(const Record& value) { return value.dump(-1, ' ', false, Record::error_handler_t::replace); }

std::string_view level_of(Verdict verdict) {
  switch (verdict) {
    case Verdict::Block: return "error";
    case Verdict::Review: return "warning";
    case Verdict::Allow: return "note";
  }
  // Reached only for a value outside the three enumerators.
  return "warning";
}

Record location(const Source& source, const std::optional<Placement>& place) {
  Record physical = Record::object();
  Record artifact = Record::object();
  artifact["uri"] = uri_reference(source.path);
  physical["artifactLocation"] = std::move(artifact);
  if (place) {
    Record region = Record::object();
    region["startLine"] = place->line;
    // The column is given only when it is known.
    if (place->column) region["startColumn"] = *place->column;
    physical["region"] = std::move(region);
  }
  Record out = Record::object();
  out["physicalLocation"] = std::move(physical);
  return out;
}

}  // namespace

// Every byte outside letters, digits, "-._~" and "/" is written as %XX. "a b.txt" becomes
// a%20b.txt, and each byte of a multibyte character is escaped on its own.
std::string uri_reference(std::string_view path) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    }
  }
  return out;
}

SarifWriter::SarifWriter(RuleSet rules, bool excerpts) : excerpts_(excerpts) {
  if (rules == RuleSet::DetectorV2) {
    const Detector& detector = default_detector();
    for (const quillstrand::Rule& rule : detector.rules()) {
      // Rule ids need not be unique in a rules document; SARIF's must be.
      if (rule_index(rule.id) == rules_.size()) rules_.push_back({rule.id, rule.category, rule.lang, rule.weight});
    }
    const SignalWeights& signals = detector.signals();
    // The detector's signals are listed as rules too, so each signal result has a ruleIndex.
    rules_.push_back({"invisible_few", "signal", "", signals.invisible_few});
    rules_.push_back({"invisible_many", "signal", "", signals.invisible_many});
    rules_.push_back({"unicode_tags", "signal", "", signals.unicode_tags});
    rules_.push_back({"homoglyphs", "signal", "", signals.homoglyphs});
  } else {
    rules_.push_back({"parity", "injection", "en", 100});
    if (rules == RuleSet::Extended) rules_.push_back({"extended", "injection", "en,fr", 100});
  }
  // The limit rule closes every rule set.
  rules_.push_back({std::string(LIMIT_RULE), "limit", "", 0});
}

// A linear scan that returns rules_.size() when the id is not found.
std::size_t SarifWriter::rule_index(std::string_view id) const {
  for (std::size_t i = 0; i < rules_.size(); ++i) {
    if (rules_[i].id == id) return i;
  }
  return rules_.size();
}

std::string SarifWriter::head() const {
  Record rules = Record::array();
  for (const Rule& rule : rules_) {
    Record entry = Record::object();
    entry["id"] = rule.id;
    Record description = Record::object();
    // The limit rule gets a fixed text. Any other rule gets its category, its language when set,
    // and its weight.
    description["text"] = rule.id == LIMIT_RULE ? std::string("texte non examiné en entier")
                                               : rule.category + (rule.lang.empty() ? "" : ", " + rule.lang) + ", poids " +
                                                     std::to_string(rule.weight);
    entry["shortDescription"] = std::move(description);
    Record properties = Record::object();
    properties["category"] = rule.category;
    properties["language"] = rule.lang;
    properties["weight"] = rule.weight;
    entry["properties"] = std::move(properties);
    rules.push_back(std::move(entry));
  }
  std::string out = "{\n\"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n\"version\": \"2.1.0\",\n";
  out += "\"runs\": [{\n\"tool\": {\"driver\": {\"name\": \"quillstrand-scan\", \"version\": \"0.1.0\", \"rules\": ";
  // The document is left open inside "results": tail closes it.
  out += dump(rules) + "}},\n\"columnKind\": \"unicodeCodePoints\",\n\"results\": [\n";
  return out;
}

std::string SarifWriter::results(const ScanResult& result) const {
  // Inputs in error give no result; they go to note_error instead.
  if (!result.finding) return {};
  const ScanFinding& finding = *result.finding;
  std::string out;
  const auto add = [&](std::string_view rule, std::string message, const std::optional<Placement>& place) {
    Record entry = Record::object();
    entry["ruleId"] = rule;
    const std::size_t index = rule_index(rule);
    // ruleIndex is left out when the id is not in the table.
    if (index < rules_.size()) entry["ruleIndex"] = index;
    // Every result of an input takes the level of that input's verdict.
    entry["level"] = level_of(finding.report.verdict);
    Record text = Record::object();
    text["text"] = std::move(message);
    entry["message"] = std::move(text);
    entry["locations"] = Record::array({location(result.source, place)});
    Record properties = Record::object();
    properties["id"] = result.id;
    properties["verdict"] = json_name(finding.report.verdict);
    properties["risk_level"] = to_string(finding.report.risk_level);
    properties["score"] = finding.score;
    entry["properties"] = std::move(properties);
    out += (out.empty() ? "" : ",\n") + dump(entry);
  };
  for (std::size_t i = 0; i < finding.hits.size(); ++i) {
    const Hit& hit = finding.hits[i];
    // Places run parallel to hits. A hit without a place gets no region.
    const std::optional<Placement> place = i < finding.places.size() ? finding.places[i] : std::nullopt;
    std::string message;
    if (hit.view == "T") {
      message = "motif d'injection" + (excerpts_ ? " : " + quillstrand::quoted(hit.excerpt) : "");
    } else {
      message = "règle " + hit.id + " (" + hit.category + ", +" + std::to_string(hit.weight) + ", " +
                std::string(view_label(hit.view)) + ")" + (excerpts_ ? " : « " + hit.excerpt + " »" : "");
    }
    add(hit.id, std::move(message), place);
  }
  for (const Signal& signal : finding.signals) {
    add(signal.name, "signal " + signal.name + " (+" + std::to_string(signal.weight) + ", " +
                         std::to_string(signal.count) + " occurrence(s))", std::nullopt);
  }
  for (const std::string& limit : finding.limits) add(LIMIT_RULE, limit, std::nullopt);
  return out;
}

void SarifWriter::note_error(const ScanResult& result) {
  ++errors_;
  // Errors are still counted past the cap. With 1003 errors, 1000 are listed and tail adds one
  // notification for the other 3.
  if (notifications_.size() >= MAX_NOTIFICATIONS) return;
  Record entry = Record::object();
  entry["level"] = "error";
  Record text = Record::object();
  text["text"] = lossy_utf8(result.error.value_or(""));
  entry["message"] = std::move(text);
  // Only the line is known for an input error, never a column.
  entry["locations"] = Record::array({location(result.source, result.source.line ? std::optional<Placement>(Placement{*result.source.line, std::nullopt}) : std::nullopt)});
  notifications_.push_back(std::move(entry));
}

std::string SarifWriter::tail() const {
  Record notifications = notifications_;
  if (errors_ > notifications_.size()) {
    Record entry = Record::object();
    entry["level"] = "error";
    Record text = Record::object();
    text["text"] = std::to_string(errors_ - notifications_.size()) + " autre(s) erreur(s) d'entrée non listée(s)";
    entry["message"] = std::move(text);
    notifications.push_back(std::move(entry));
  }
  Record invocation = Record::object();
  // A single input error marks the whole run as unsuccessful.
  invocation["executionSuccessful"] = errors_ == 0;
  invocation["toolExecutionNotifications"] = std::move(notifications);
  // Closes the results array, then the run and the document.
  return "\n],\n\"invocations\": [" + dump(invocation) + "]\n}]\n}\n";
}

}  // namespace quillstrand
