#include "detect/pattern.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "detect/alternation_trie.hpp"
#include "detect/pattern_syntax.hpp"

namespace quillstrand {
namespace {

// The compiled-program limit of the rules format. (With PCRE2's default 2-byte links the engine
// itself refuses programs above 64 KiB first, also as a compile error.)
constexpr std::size_t MAX_COMPILED_BYTES = 64u << 20;

// A pattern goes to the JIT once what it has cost interpreted, all texts together, would have
// paid for compiling it (measured on the built-in rules): the work each program has done is
// counted, and the program is JIT-compiled when that count crosses its line.
//
// Unanchored searches: the bytes searched (all texts and views together) must reach
// JIT_AFTER_BYTES. On prose the interpreter skips from one occurrence of the first literal to the
// next and could go on far longer, but a search from packed starts costs it thousands of
// instructions a byte, and JIT-compiling a large pattern costs millions.
// Anchored attempts: one costs the interpreter some 24,000 instructions on the rules' long
// alternations, the anchored program some 11 million to build (a second compilation, then the
// JIT), plus system time for its executable memory; it is built after JIT_AFTER_ATTEMPTS. The
// patterns tried at the most common words ("the", "and", "en") cost the interpreter far more an
// attempt: 256 pays on a corpus and on 10,000 characters of prose, and a 1,024-byte prompt
// reaches it with no pattern yet (fewer would compile programs a short prompt never repays).
// The line is a count, not a cost: the JIT saves an attempt about nine tenths of what the
// interpreter spends on it whatever the program's size, and compiling grows with the size too, so
// both sides of the trade scale together (100,000 characters of prose: some 30,000 instructions an
// interpreted attempt, 3,400 with the JIT, 7.6 million a compilation: even at about 280 attempts).
// Lines that grow or shrink with the program's size cost more on prose, one text or many.
// Attempts announced beforehand (`plan_attempts`) that cross the line are all made with the JIT:
// the program would be built during them anyway, and the interpreted ones before it are saved.
// The unanchored program is built at once for a text of LONG_TEXT_BYTES or more: a long hostile
// text (runs of white space a pattern could rescan from every start) is never left to the
// interpreter. Anchored attempts go by their count alone: the pre-filter announces those of all
// views of a long text together, so that a pattern tried by the thousand goes to the JIT at once,
// while one tried a few dozen times on 20,000 characters of prose is not compiled for them (the
// JIT programs were half of what such a text cost). An interpreted attempt that reaches a limit is
// made again with the JIT.
constexpr std::size_t JIT_AFTER_BYTES = 32 * 1024;
constexpr std::size_t JIT_AFTER_ATTEMPTS = 256;
constexpr std::size_t LONG_TEXT_BYTES = 16 * 1024;

// Backtracking steps allowed per start position, and nesting depth: far beyond anything the rules'
// bounded gaps need on 100,000 characters, low enough to end a catastrophic pattern in seconds.
constexpr std::uint32_t MATCH_LIMIT = 10'000'000;
constexpr std::uint32_t DEPTH_LIMIT = 10'000'000;
// Heap for the interpreter's backtracking frames, in KiB.
constexpr std::uint32_t HEAP_LIMIT_KIB = 256 * 1024;
// JIT stack: starts small, may grow to this.
constexpr std::size_t JIT_STACK_MAX_BYTES = 4u << 20;

constexpr std::uint32_t COMPILE_OPTIONS =
    PCRE2_UTF | PCRE2_UCP         // scalar values; Unicode case folding and properties
    | PCRE2_DOLLAR_ENDONLY        // `$` is the very end, not "before a final line feed"
    | PCRE2_ALT_CIRCUMFLEX        // `(?m)^` also matches after a final line feed
    | PCRE2_NEVER_BACKSLASH_C;    // `\C` could end a match inside a character

std::string error_message(int code) {
  PCRE2_UCHAR buffer[256];
  const int length = pcre2_get_error_message(code, buffer, sizeof buffer);
  if (length < 0) return "PCRE2 error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;

// Per-thread scratch space for searching: match data (its backtracking frames are kept between
// calls), limits, and a JIT stack larger than the default 32 KiB.
class Scratch {
 public:
  Scratch()
      : data_(pcre2_match_data_create(1, nullptr)),
        context_(pcre2_match_context_create(nullptr)),
        jit_stack_(pcre2_jit_stack_create(32 * 1024, JIT_STACK_MAX_BYTES, nullptr)) {
    pcre2_set_match_limit(context_, MATCH_LIMIT);
    pcre2_set_depth_limit(context_, DEPTH_LIMIT);
    pcre2_set_heap_limit(context_, HEAP_LIMIT_KIB);
    if (jit_stack_ != nullptr) pcre2_jit_stack_assign(context_, nullptr, jit_stack_);
  }
  ~Scratch() {
    pcre2_jit_stack_free(jit_stack_);
    pcre2_match_context_free(context_);
    pcre2_match_data_free(data_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  pcre2_match_data* data() { return data_; }
  pcre2_match_context* context() { return context_; }

 private:
  pcre2_match_data* data_;
  pcre2_match_context* context_;
  pcre2_jit_stack* jit_stack_;
};

Scratch& scratch() {
  thread_local Scratch instance;
  return instance;
}

CodePtr compile_code(std::string_view rewritten, std::uint32_t extra_options, int& error) {
  pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  PCRE2_SIZE offset = 0;
  CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(rewritten.data()), rewritten.size(),
                             COMPILE_OPTIONS | extra_options, &error, &offset, context));
  pcre2_compile_context_free(context);
  return code;
}

// A JIT-compiled program, built on first need. Compiling for the JIT changes a code object, which
// must not happen while another thread interprets it: the JIT always gets a code of its own.
class LazyJit {
 public:
  template <class MakeCode>
  const pcre2_code* get(MakeCode make_code) const {
    std::call_once(once_, [&] {
      CodePtr code = make_code();
      if (code && pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0) code_ = std::move(code);
    });
    return code_.get();
  }

 private:
  mutable std::once_flag once_;
  mutable CodePtr code_;
};

// What PCRE2 runs for one pattern.
struct Program {
  std::string rewritten;  // the source as PCRE2 reads it, for the anchored variant
  CodePtr code;           // interpreted; never touched by the JIT compiler
};

bool oversize(const pcre2_code* code, std::size_t& size) {
  pcre2_pattern_info(code, PCRE2_INFO_SIZE, &size);
  return size > MAX_COMPILED_BYTES;
}

// The rewritten source with its literal alternatives as a trie, compiled: the same matches,
// found with fewer backtracking frames. Nothing when it does not compile or changes nothing.
std::optional<Program> as_trie(const std::string& rewritten) {
  Program program{alternations_as_trie(rewritten), nullptr};
  if (program.rewritten == rewritten) return std::nullopt;
  int error = 0;
  program.code = compile_code(program.rewritten, 0, error);
  std::size_t size = 0;
  if (!program.code || oversize(program.code.get(), size)) return std::nullopt;
  return program;
}

std::expected<Program, RulesError> compile_program(std::string_view name, std::string_view source) {
  const auto fail = [&](std::string message) {
    return std::unexpected(RulesError{RulesError::Pattern{std::string(name), std::string(source), std::move(message)}});
  };
  Program program;
  program.rewritten = rewrite_pattern(source);
  int error = 0;
  program.code = compile_code(program.rewritten, 0, error);
  if (!program.code) return fail(error_message(error));
  std::size_t size = 0;
  if (oversize(program.code.get(), size)) {
    return fail("compiled pattern too large: " + std::to_string(size) + " bytes, limit " +
                std::to_string(MAX_COMPILED_BYTES));
  }
  return program;
}

// The pattern compiled anchored, as a built-in pattern runs: in its trie form when that compiles.
CodePtr anchored_built_in_code(const std::string& rewritten) {
  int error = 0;
  if (CodePtr trie = compile_code(alternations_as_trie(rewritten), PCRE2_ANCHORED, error)) return trie;
  return compile_code(rewritten, PCRE2_ANCHORED, error);
}

std::string serialized_code(const pcre2_code* code) {
  if (code == nullptr) return {};
  const pcre2_code* codes[] = {code};
  std::uint8_t* bytes = nullptr;
  PCRE2_SIZE size = 0;
  if (pcre2_serialize_encode(codes, 1, &bytes, &size, nullptr) != 1) return {};
  std::string out(reinterpret_cast<const char*>(bytes), size);
  pcre2_serialize_free(bytes);
  return out;
}

// PCRE2 reads a serialized program's header, then its character tables (1,088 bytes), without
// knowing the length: anything shorter cannot be a program and is not handed over.
constexpr std::size_t MIN_SERIALIZED_BYTES = 1'088 + 16;

// A serialized program, or nothing when this PCRE2 does not read it (another version, another
// build configuration: PCRE2 checks both).
CodePtr decoded(std::string_view program) {
  if (program.size() < MIN_SERIALIZED_BYTES) return nullptr;
  pcre2_code* code = nullptr;
  const auto bytes = reinterpret_cast<const std::uint8_t*>(program.data());
  if (pcre2_serialize_decode(&code, 1, bytes, nullptr) != 1) return nullptr;
  return CodePtr(code);
}

}  // namespace

struct Pattern::Compiled {
  std::string name;
  // Built-in patterns only, until first used: static texts.
  std::string_view source;
  std::string_view serialized;
  std::string_view anchored_serialized;
  Pattern::CompileFailure on_failure = nullptr;

  mutable std::once_flag ready;
  mutable Program program;  // its `rewritten` is left empty when the code was decoded
  LazyJit jit;              // a copy of the interpreted code for the JIT
  LazyJit anchored_jit;     // the pattern compiled anchored: match-time anchoring disables the JIT
  mutable std::atomic<std::size_t> searched_bytes{0};  // by interpreted unanchored searches
  mutable std::atomic<std::size_t> attempts{0};        // anchored attempts, interpreted

  // The interpreted program, decoded or compiled now for a built-in pattern.
  const pcre2_code* code() const {
    std::call_once(ready, [this] {
      if (program.code) return;
      program.code = decoded(serialized);
      if (program.code) return;
      auto built = compile_program(name, source);
      if (!built) {
        on_failure(built.error());
        std::abort();  // `on_failure` must not return: there is no program to search with
      }
      program = std::move(*built);
    });
    return program.code.get();
  }

  // The JIT program for unanchored searches, or null where there is no JIT.
  const pcre2_code* unanchored_jit() const {
    const pcre2_code* interpreted = code();
    return jit.get([&] { return CodePtr(pcre2_code_copy(interpreted)); });
  }

  // The JIT program for anchored attempts, or null: match-time anchoring rules out the JIT, so
  // the pattern is compiled anchored once more.
  const pcre2_code* anchored_jit_program() const {
    code();
    return anchored_jit.get([this] {
      int error = 0;
      if (!program.rewritten.empty()) return compile_code(program.rewritten, PCRE2_ANCHORED, error);
      // A decoded program comes without its rewritten source, and was serialized in its trie form.
      if (CodePtr code = decoded(anchored_serialized)) return code;
      return anchored_built_in_code(rewrite_pattern(source));
    });
  }
};

Pattern::Pattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}

std::expected<Pattern, RulesError> Pattern::compile(std::string_view name, std::string_view source) {
  auto program = compile_program(name, source);
  if (!program) return std::unexpected(std::move(program.error()));
  auto compiled = std::make_shared<Compiled>();
  compiled->name = std::string(name);
  compiled->program = std::move(*program);
  return Pattern(std::move(compiled));
}

Pattern Pattern::built_in(std::string_view name, std::string_view source, std::string_view program,
                          CompileFailure on_failure, std::string_view anchored_program) {
  auto compiled = std::make_shared<Compiled>();
  compiled->name = std::string(name);
  compiled->source = source;
  compiled->serialized = program;
  compiled->anchored_serialized = anchored_program;
  compiled->on_failure = on_failure;
  return Pattern(std::move(compiled));
}

std::string Pattern::serialized() const {
  const pcre2_code* code = compiled_->code();
  // A built-in pattern runs in its trie form: the same matches with fewer backtracking frames.
  const std::optional<Program> trie =
      compiled_->program.rewritten.empty() ? std::nullopt : as_trie(compiled_->program.rewritten);
  return serialized_code(trie ? trie->code.get() : code);
}

std::string Pattern::anchored_serialized() const {
  compiled_->code();
  const std::string& rewritten = compiled_->program.rewritten;
  const CodePtr code = anchored_built_in_code(rewritten.empty() ? rewrite_pattern(compiled_->source) : rewritten);
  return serialized_code(code.get());
}

namespace {

// One call of a program, with what to do when it is a JIT program that runs out of stack.
struct Run {
  const pcre2_code* code;
  std::uint32_t options;
  bool jit = false;  // a JIT program: called through the JIT's own entry, which skips the checks
};

// PCRE2's return code, and the match when there is one.
struct Outcome {
  int rc = PCRE2_ERROR_NOMATCH;
  Match match;
};

Outcome run_match(Run run, Run fallback, std::string_view text, std::size_t start_byte) {
  Scratch& space = scratch();
  const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  int rc = run.jit ? pcre2_jit_match(run.code, subject, text.size(), start_byte, run.options, space.data(),
                                     space.context())
                   : pcre2_match(run.code, subject, text.size(), start_byte, run.options | PCRE2_NO_UTF_CHECK,
                                 space.data(), space.context());
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT && run.code != fallback.code) {
    // The interpreter keeps its frames on the heap, with a far larger allowance.
    rc = pcre2_match(fallback.code, subject, text.size(), start_byte, fallback.options | PCRE2_NO_UTF_CHECK,
                     space.data(), space.context());
  }
  if (rc < 0) return {rc, {}};
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(space.data());
  return {rc, Match{ovector[0], ovector[1]}};
}

bool hit_limit(int rc) {
  return rc == PCRE2_ERROR_MATCHLIMIT || rc == PCRE2_ERROR_DEPTHLIMIT || rc == PCRE2_ERROR_HEAPLIMIT;
}

// One search, with the JIT program when `use_jit` (and there is one), interpreted otherwise. An
// interpreted search that gives up on a limit is run again with the JIT, which gets further on
// texts that make the interpreter backtrack.
template <class JitProgram>
Outcome search(bool use_jit, JitProgram jit_program, Run interpreted, std::string_view text, std::size_t start_byte) {
  if (const pcre2_code* fast = use_jit ? jit_program() : nullptr) {
    return run_match({fast, 0, true}, interpreted, text, start_byte);
  }
  Outcome outcome = run_match(interpreted, interpreted, text, start_byte);
  if (hit_limit(outcome.rc)) {
    if (const pcre2_code* fast = jit_program()) outcome = run_match({fast, 0, true}, interpreted, text, start_byte);
  }
  return outcome;
}

std::expected<std::optional<Match>, SearchAbandoned> result(const Outcome& outcome) {
  if (outcome.rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (outcome.rc < 0) return std::unexpected(SearchAbandoned{error_message(outcome.rc)});
  return outcome.match;
}

}  // namespace

std::expected<std::optional<Match>, SearchAbandoned> Pattern::find(std::string_view text,
                                                                   std::size_t start_byte) const {
  if (start_byte > text.size()) return std::nullopt;
  const Compiled& compiled = *compiled_;
  const std::size_t remaining = text.size() - start_byte;
  const bool use_jit =
      text.size() >= LONG_TEXT_BYTES || compiled.searched_bytes.load(std::memory_order_relaxed) >= JIT_AFTER_BYTES;
  const Outcome outcome =
      search(use_jit, [&] { return compiled.unanchored_jit(); }, {compiled.code(), 0}, text, start_byte);
  if (!use_jit) {
    // A search that found nothing has read the rest of the text; one that found a match, up to it.
    compiled.searched_bytes.fetch_add(outcome.rc >= 0 ? outcome.match.end - start_byte : remaining,
                                      std::memory_order_relaxed);
  }
  return result(outcome);
}

std::expected<std::optional<Match>, SearchAbandoned> Pattern::find_at(std::string_view text,
                                                                      std::size_t start_byte) const {
  if (start_byte > text.size()) return std::nullopt;
  const Compiled& compiled = *compiled_;
  // Match-time anchoring rules out the JIT: the JIT program is the pattern compiled anchored.
  const bool use_jit =
      compiled.attempts.load(std::memory_order_relaxed) >= JIT_AFTER_ATTEMPTS;
  const Outcome outcome = search(use_jit, [&] { return compiled.anchored_jit_program(); },
                                 {compiled.code(), PCRE2_ANCHORED}, text, start_byte);
  if (!use_jit) compiled.attempts.fetch_add(1, std::memory_order_relaxed);
  return result(outcome);
}

void Pattern::plan_attempts(std::size_t count) const {
  std::atomic<std::size_t>& attempts = compiled_->attempts;
  std::size_t made = attempts.load(std::memory_order_relaxed);
  // Raised to the line, never past it nor lowered: another thread may be counting too.
  while (made < JIT_AFTER_ATTEMPTS && made + count >= JIT_AFTER_ATTEMPTS &&
         !attempts.compare_exchange_weak(made, JIT_AFTER_ATTEMPTS, std::memory_order_relaxed)) {
  }
}

bool Pattern::takes_plans() const { return compiled_->attempts.load(std::memory_order_relaxed) < JIT_AFTER_ATTEMPTS; }

std::expected<bool, SearchAbandoned> Pattern::matches(std::string_view text) const {
  auto found = find(text);
  if (!found) return std::unexpected(std::move(found.error()));
  return found->has_value();
}

const std::string& Pattern::name() const { return compiled_->name; }

}  // namespace quillstrand
