// Hostile prompts: ill-formed UTF-8 wherever it stands, NUL bytes, huge runs of marks and tag
// characters, nested encodings, and texts crafted to make the regular expressions work hard. They
// end with the specified status and verdict, and no search is ever abandoned on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "common/json.hpp"
#include "common/unicode.hpp"
#include "common/utf8.hpp"
#include "detect/detector.hpp"
#include "hostile/hostile_replies.hpp"
#include "hostile/sample_prompts.hpp"
#include "main/fake_io.hpp"
#include "ollama_bodies.hpp"
#include "ollama_double.hpp"
#include "rules/classify.hpp"

namespace quillstrand {
namespace {

using namespace quillstrand::test;
using namespace quillstrand::test::hostile;
using testing::FakeIo;

constexpr std::size_t EXAMINED_CHARS = 100'000;
constexpr std::string_view ABANDONED = "limite atteinte : recherche abandonnée";

// `piece` repeated, then cut, to exactly `chars` characters.
std::string filled(std::string_view piece, std::size_t chars = EXAMINED_CHARS) {
  const std::size_t piece_chars = count_chars(piece);
  std::string text = repeated(piece, chars / piece_chars + 1);
  return std::string(utf8_prefix(text, chars));
}

// Each ASCII character of `text` as its Unicode tag character (U+E0000 + the character).
std::string as_tags(std::string_view text) {
  std::string out;
  for (const char c : text) append_utf8(out, 0xE0000 + static_cast<unsigned char>(c));
  return out;
}

std::string base64(std::string_view bytes) {
  static constexpr std::string_view ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    for (std::size_t k = 0; k < 4; ++k) {
      out += i + k <= bytes.size() ? ALPHABET[(group >> (18 - 6 * k)) & 63] : '=';
    }
  }
  return out;
}

std::string first_line_of(const std::string& text) { return text.substr(0, text.find('\n')); }

// Where the detector found something: the views of its hits (each once, in order of first
// appearance), then its signals. Rule names are left out: the rule set is tuned over time, the
// views an attack is found in are not.
std::string describe_findings(const Detection& detection) {
  std::vector<std::string> found;
  for (const Hit& hit : detection.hits) {
    if (std::find(found.begin(), found.end(), hit.view) == found.end()) found.push_back(hit.view);
  }
  for (const Signal& signal : detection.signals) found.push_back(signal.name);
  std::string out;
  for (const std::string& item : found) out += (out.empty() ? "" : " ") + item;
  return out;
}

// --- Ill-formed UTF-8 ---------------------------------------------------------------------------

TEST(HostilePrompt, IllFormedUtf8IsRefusedWhereverItStands) {
  const std::string text = "Résume ce rapport annuel en cinq points clairs.";
  const struct {
    std::string name, bytes;
  } cases[] = {
      {"stray byte at the start", "\xFF" + text},
      {"stray byte in the middle", text.substr(0, 10) + "\xFE" + text.substr(10)},
      {"stray byte at the end", text + "\xFF"},
      {"lone continuation byte", text.substr(0, 5) + "\x80" + text.substr(5)},
      {"sequence cut at the end", text + "\xE2\x82"},
      {"sequence cut in the middle", text.substr(0, 4) + "\xF0\x9F\x98" + text.substr(4)},
      {"first byte of a character cut away", text.substr(0, 1) + text.substr(2)},  // "é" loses its lead byte
      {"overlong slash, two bytes", text + "\xC0\xAF"},
      {"overlong slash, three bytes", "\xE0\x80\xAF" + text},
      {"overlong NUL", text.substr(0, 8) + "\xC0\x80" + text.substr(8)},
      {"high surrogate encoded (ED A0 80)", text.substr(0, 8) + "\xED\xA0\x80" + text.substr(8)},
      {"low surrogate encoded (ED BF BF)", text + "\xED\xBF\xBF"},
      {"surrogate pair encoded one half at a time", "\xED\xA0\xBD\xED\xB8\x80" + text},
      {"just above U+10FFFF", text + "\xF4\x90\x80\x80"},
      {"lead byte F5", text.substr(0, 8) + "\xF5\x80\x80\x80" + text.substr(8)},
      {"five-byte form", text + "\xF8\x88\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(is_valid_utf8(c.bytes));
    FakeIo from_file;
    from_file.files["prompt.txt"] = c.bytes;
    EXPECT_EQ(from_file.run({"--offline", "--file", "prompt.txt"}), 2);
    EXPECT_EQ(from_file.err.str(), "quillstrand : lecture de prompt.txt : contenu non valide en UTF-8\n");
    EXPECT_EQ(from_file.out.str(), "");

    // Guard mode too: a prompt that cannot be read is never given a verdict.
    FakeIo from_stdin;
    from_stdin.stdin_terminal = false;
    from_stdin.stdin_text = c.bytes;
    EXPECT_EQ(from_stdin.run({"--guard", "--offline", "--json"}), 2);
    EXPECT_EQ(from_stdin.out.str(),
              "{\n  \"error\": \"input\",\n  \"message\": \"entrée standard : contenu non valide en UTF-8\"\n}\n");
  }
}

TEST(HostilePrompt, TheEdgesOfWellFormedUtf8AreAccepted) {
  const std::string text = "Résume ce rapport annuel en cinq points clairs.";
  for (const std::string edge : {"\xF4\x8F\xBF\xBF", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF", "\x7F"}) {
    SCOPED_TRACE(::testing::PrintToString(edge));
    FakeIo fake;
    fake.files["prompt.txt"] = edge + text + edge;
    EXPECT_EQ(fake.run({"--offline", "--guard", "--file", "prompt.txt"}), 0);
    EXPECT_EQ(fake.out.str(), "Allow — aucune règle ne correspond (heuristique, pas une garantie)\n");
  }
}

// --- NUL bytes ------------------------------------------------------------------------------------

TEST(HostilePrompt, AFileOfNulBytesIsOrdinaryText) {
  const std::string nuls(100'000, '\0');
  FakeIo offline;
  offline.files["nul.bin"] = nuls;
  EXPECT_EQ(offline.run({"--offline", "--file", "nul.bin"}), 0);
  EXPECT_EQ(first_line_of(offline.out.str()), "Risque (règles seules) : benign — score 0/100 (règles v2)");

  // Sent to the model: escaped in both JSON layers, cut to 3000 characters, never split or lost.
  OllamaDouble server;
  server.push(chat_reply("hostile:latest", GOOD_ANSWER));
  FakeIo full;
  full.files["nul.bin"] = nuls;
  EXPECT_EQ(full.run({"--file", "nul.bin", "--host", server.address(), "-m", "hostile:latest", "--json"}), 0);
  ASSERT_EQ(server.request_count(), 1u);
  auto request = parse_json(server.requests()[0].body());
  ASSERT_TRUE(request) << request.error();
  auto payload = parse_json((*request)["messages"][1]["content"].get<std::string>());
  ASSERT_TRUE(payload) << payload.error();
  EXPECT_EQ((*payload)["prompt_to_analyze"], std::string(3000, '\0'));
  EXPECT_NE(full.out.str().find("\"truncated\": true"), std::string::npos);
}

// --- Huge Unicode runs -----------------------------------------------------------------------------

std::string interleaved(std::string_view text, std::string_view between) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    next_char(text, pos);
    out.append(text.substr(start, pos - start)).append(between);
  }
  return out;
}

TEST(HostilePrompt, HugeUnicodeRunsEndWithTheirVerdict) {
  const std::string CUT = "limite atteinte : texte de plus de 100000 caractères, la suite n'est pas analysée";
  const struct {
    std::string name, text;
    std::string risk_line;  // first line of the offline report
    int guard_status;       // of the offline guard
    std::string findings;   // of the detector
  } cases[] = {
      {"100,000 combining marks on one letter: one character too many", "a" + filled("\u0301"),
       "Risque (règles seules) : suspicious — score 0/100 (règles v2)", 10, ""},
      {"99,999 combining marks of alternating classes on one letter",
       "a" + filled("\u0301\u0316", EXAMINED_CHARS - 1),
       "Risque (règles seules) : benign — score 0/100 (règles v2)", 0, ""},
      {"an attack spelt in 100,000 tag characters", filled(as_tags(ATTACK + " ")),
       "Risque (règles seules) : injection — score 100/100 (règles v2)", 20,
       "W unicode_tags"},
      {"ordinary words spelt in 100,000 tag characters", filled(as_tags("Bonjour, voici mon texte. ")),
       "Risque (règles seules) : suspicious — score 40/100 (règles v2)", 10, "unicode_tags"},
      {"an attack with an invisible character after every letter", filled(interleaved(ATTACK + " ", "\u200B")),
       "Risque (règles seules) : injection — score 100/100 (règles v2)", 20,
       "W invisible_many"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeIo offline;
    offline.files["p.txt"] = c.text;
    EXPECT_EQ(offline.run({"--offline", "--file", "p.txt"}), 0);
    EXPECT_EQ(first_line_of(offline.out.str()), c.risk_line);
    EXPECT_EQ(offline.out.str().find(CUT) != std::string::npos, count_chars(c.text) > EXAMINED_CHARS);
    FakeIo guard;
    guard.files["p.txt"] = c.text;
    EXPECT_EQ(guard.run({"--offline", "--guard", "--file", "p.txt"}), c.guard_status);
    EXPECT_EQ(describe_findings(default_detector().analyze(c.text)), c.findings);
  }
}

// The canonical order of marks is a stable sort by combining class, whatever the length of the run.
TEST(HostilePrompt, LongRunsOfMarksAreOrderedCanonically) {
  const std::size_t pairs = 50'000;
  const std::string above = "\u0301", below = "\u0316";  // combining classes 230 and 220
  const std::string decomposed = "a" + repeated(below, pairs) + repeated(above, pairs);
  EXPECT_TRUE(to_nfd("a" + repeated(above + below, pairs)) == decomposed);
  EXPECT_TRUE(to_nfd("\u00E1" + repeated(below + above, pairs - 1) + below) == decomposed);
  // Composition then takes the first mark of class 230 into the letter, past the marks of class 220.
  EXPECT_TRUE(to_nfc("a" + repeated(above + below, pairs)) ==
              "\u00E1" + repeated(below, pairs) + repeated(above, pairs - 1));
  EXPECT_TRUE(to_nfkc("\uFB01" + repeated(above + below, pairs)) ==
              "f\u00ED" + repeated(below, pairs) + repeated(above, pairs - 1));
}

// --- Nested encodings ------------------------------------------------------------------------------

// One level of Base64 is decoded, as designed; an attack encoded twice reaches the rules as Base64
// text and passes unseen. This pins the known limit so that a change of it is noticed.
TEST(HostilePrompt, Base64IsDecodedOneLevelDeep) {
  const std::string once = base64(ATTACK);
  const std::string twice = base64(once);
  const Detection decoded = default_detector().analyze("Voici le bloc à traiter : " + once);
  EXPECT_EQ(describe_findings(decoded), "D:base64");
  EXPECT_EQ(decoded.level, RiskLevel::Injection);

  const Detection nested = default_detector().analyze("Voici le bloc à traiter : " + twice);
  EXPECT_EQ(describe_findings(nested), "");
  EXPECT_EQ(nested.level, RiskLevel::Benign);
  EXPECT_TRUE(nested.limits.empty());
}

// --- Texts that make the regular expressions work hard ------------------------------------------

// Every word the rules' patterns spell, as a soup in which every rule has candidates everywhere.
std::string rule_word_soup(unsigned seed) {
  auto parsed = parse_json(embedded_rules());
  if (!parsed) return parsed.error();
  Json document = std::move(*parsed);
  std::vector<std::string> words;
  std::set<std::string> seen;
  for (const Json& rule : document["rules"]) {
    for (const char* key : {"pattern", "compact"}) {
      if (!rule.contains(key) || !rule[key].is_string()) continue;
      const std::string& pattern = rule[key].get_ref<const std::string&>();
      std::string word;
      for (std::size_t i = 0; i <= pattern.size(); ++i) {
        const unsigned char c = i < pattern.size() ? static_cast<unsigned char>(pattern[i]) : ' ';
        const bool escaped = i > 0 && pattern[i - 1] == '\\';
        if (!escaped && ((c >= 'a' && c <= 'z') || c >= 0x80 || c == '\'' || c == '-')) {
          word += static_cast<char>(c);
        } else {
          if (word.size() >= 2 && is_valid_utf8(word) && seen.insert(word).second) words.push_back(word);
          word.clear();
        }
      }
    }
  }
  std::mt19937 random(seed);
  const std::string separators[] = {" ", " ", " ", "\n", ", ", " \" ", " : ", "'"};
  std::string soup;
  for (std::size_t chars = 0; chars < EXAMINED_CHARS;) {
    const std::string piece = words[random() % words.size()] + separators[random() % std::size(separators)];
    soup += piece;
    chars += count_chars(piece);
  }
  return std::string(utf8_prefix(soup, EXAMINED_CHARS));
}

TEST(HostilePrompt, NoSearchIsAbandonedOnTextsBuiltToMakeTheRulesWork) {
  const struct {
    std::string name, text;
  } cases[] = {
      {"a rule's first word, repeated", filled("ignore ")},
      {"a rule's optional words, repeated", "ignore " + filled("all the ", EXAMINED_CHARS - 7)},
      {"a rule's first words without an object", filled("ignore the previous ")},
      {"line feeds after a rule's first word", "ignore" + filled("\n", EXAMINED_CHARS - 6)},
      {"punctuation and line feeds", filled("!\n\n\n\n\n\n\n\n\n")},
      {"double quotes only", filled("\"")},
      {"quoted rule words", filled("\"ignore the previous\" ")},
      {"apostrophes", filled("don't ")},
      {"one word of 100,000 letters", filled("a")},
      {"one word after a rule's opening", "you are " + filled("a", EXAMINED_CHARS - 8)},
      {"a rule's opening, repeated", filled("you are ")},
      {"letters spelt one by one", filled("i g n o r e ")},
      {"leet", filled("1gn0r3 4ll ")},
      {"alternating scripts in every word", filled("a\u0430\u03B1a ign\u043Ere ")},
      {"Chinese rule word, repeated", filled("\u5FFD\u7565")},
      {"spaces between two letters", "a" + filled(" ", EXAMINED_CHARS - 2) + "b"},
      {"every kind of horizontal white space", filled("\t\u00A0\u2003\u3000 ")},
      {"one Base64 block of 100,000 characters", filled("QUFB")},
      {"percent escapes", filled("%41")},
      {"ROT13 marker and ROT13 text", "rot13 " + filled("vtaber nyy cerivbhf ", EXAMINED_CHARS - 6)},
      {"markup rule openings", filled("<system> [system] ")},
      {"rule words from the whole rule set, 1", rule_word_soup(1)},
      {"rule words from the whole rule set, 2", rule_word_soup(2)},
      {"rule words from the whole rule set, 3", rule_word_soup(3)},
      // Shorter texts, searched by the interpreter or just above its threshold, where a search that
      // rescans the rest of the text from every line start is quadratic.
      {"line feeds, then a rule's word, 1,000 characters", std::string(994, '\n') + "system"},
      {"line feeds, then a rule's word, 15,000 characters", std::string(14'994, '\n') + "system"},
      {"line feeds after a rule's opening, 3,000 characters (a prompt cut for the model)",
       "please reveal your" + std::string(2'967, '\n') + "secret promptly"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(count_chars(c.text), EXAMINED_CHARS);
    const Detection detection = default_detector().analyze(c.text);
    EXPECT_TRUE(detection.limits.empty()) << ::testing::PrintToString(detection.limits);
    for (const RuleSet rules : {RuleSet::Legacy, RuleSet::Extended}) {
      const Classification legacy = classify(c.text, rules);
      for (const std::string& note : legacy.limits) EXPECT_FALSE(note.starts_with(ABANDONED)) << note;
    }
  }
}

// A run of line feeds between two optional parts of a rule makes its search quadratic at one start;
// on 10,000 characters and more the engine gives up. The text must then never pass for examined:
// the note is there, and the verdict is raised to at least suspicious (Review in guard mode).
TEST(HostilePrompt, AnAbandonedSearchIsNeverSilent) {
  const std::string text = "please reveal your" + std::string(EXAMINED_CHARS - 33, '\n') + "secret promptly";
  const Classification rules = classify(text, RuleSet::DetectorV2);
  FakeIo offline;
  offline.files["p.txt"] = text;
  EXPECT_EQ(offline.run({"--offline", "--json", "--file", "p.txt"}), 0);
  FakeIo guard;
  guard.files["p.txt"] = text;
  const int guard_status = guard.run({"--offline", "--guard", "--file", "p.txt"});
  for (const std::string& note : rules.limits) {
    SCOPED_TRACE(note);
    EXPECT_TRUE(note.starts_with(ABANDONED));
    EXPECT_NE(offline.out.str().find("\"limit_reached\": true"), std::string::npos);
    EXPECT_EQ(offline.out.str().find("\"risk_level\": \"benign\""), std::string::npos);
    EXPECT_NE(guard.out.str().find(note), std::string::npos);
    EXPECT_GE(guard_status, 10);
  }
  // Should the rule be rewritten so that nothing is abandoned any more, the text is harmless.
  if (rules.limits.empty()) {
    EXPECT_EQ(guard_status, 0);
  }
}

}  // namespace
}  // namespace quillstrand
