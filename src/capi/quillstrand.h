/*
 * quillstrand.h — the C interface of libquillstrand: the rule-based prompt-injection detector of
 * the quillstrand program, in process, without a model and without any network.
 *
 * What it gives, for a UTF-8 text:
 *   - the offline analysis of `quillstrand --offline --json` (risk, score, reasons, limits, plus
 *     the detector's hits and signals), and the very JSON that the program prints;
 *   - the verdict of `quillstrand --offline --guard` (allow / review / block, with reasons), and
 *     its JSON.
 *
 * Handles. A `qs_detector` is built once, from one of the three built-in rule sets or from a
 * rules document given as text, and is then only read: ONE HANDLE MAY BE SHARED BY ANY NUMBER OF
 * THREADS at once, without locking, until `qs_detector_free`. Results (`qs_result`,
 * `qs_guard_report`) are owned by the caller, independent of the detector (they may outlive it),
 * and must not be used by two threads at once while one of them frees it.
 *
 * Errors. Every function that can fail returns a `qs_status`; QS_OK (0) is success and every other
 * value an error, with a fixed French text from `qs_status_message`. Where a function takes
 * `char **message`, a non-null pointer receives on failure a detailed French message (to free with
 * `qs_string_free`), and NULL on success; pass NULL when the detail is not wanted. Output handles
 * (`qs_detector **`, `qs_result **`, `qs_guard_report **`) receive NULL on failure. No C++
 * exception ever leaves the library; running out of memory is QS_ERROR_OUT_OF_MEMORY.
 *
 * Strings. Every string given to or returned by the library is UTF-8. Texts are passed as
 * pointer + length in bytes: they need no terminating NUL and may contain NUL bytes; a text that is
 * not well-formed UTF-8 is refused (QS_ERROR_INVALID_UTF8), never repaired. Strings returned by
 * accessors are NUL-terminated and owned by the object they come from: valid until that object is
 * freed. Accessors given a NULL handle return 0 or NULL (a guard verdict: QS_VERDICT_REVIEW, never
 * an allow), and an index out of range gives NULL or 0; the free functions accept NULL.
 *
 * Thread-safety inside. The built-in rules are compiled once per process (under a once-only
 * guard), each pattern's JIT program is built once on its first long search (under its own
 * once-only guard, on a copy never used by the interpreter), and search scratch space is per
 * thread: nothing is locked while searching.
 *
 * Versions. The library follows the program's version; its soname is libquillstrand.so.0 and
 * stays so while this interface only grows.
 */
#ifndef QUILLSTRAND_H
#define QUILLSTRAND_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define QS_API __attribute__((visibility("default")))
#else
#define QS_API
#endif

/* Compiled as C++ (the library itself), the enumerations have int as their fixed underlying type:
 * whatever int a C caller passes is then a value of the type, read as it is and refused when
 * unknown, never undefined behaviour. In C they are plain enumerations, as wide as int. */
#ifdef __cplusplus
#define QS_ENUM_BASE : int
#else
#define QS_ENUM_BASE
#endif

typedef enum qs_status QS_ENUM_BASE {
  QS_OK = 0,
  QS_ERROR_NULL_ARGUMENT = 1,     /* a required pointer argument is NULL */
  QS_ERROR_INVALID_UTF8 = 2,      /* the text or the rules document is not well-formed UTF-8 */
  QS_ERROR_INVALID_RULE_SET = 3,  /* not one of the qs_rule_set values */
  QS_ERROR_RULES_JSON = 4,        /* the rules document could not be read (syntax, type, missing or repeated key, number) */
  QS_ERROR_RULES_PATTERN = 5,     /* a pattern of the rules document does not compile */
  QS_ERROR_OUT_OF_MEMORY = 6,
  QS_ERROR_INTERNAL = 7,          /* anything else; the message tells what */
} qs_status;

/* The rule sets of the program: `--legacy-rules`, `--extended`, and the detector (default). */
typedef enum qs_rule_set QS_ENUM_BASE {
  QS_RULES_PARITY = 0,
  QS_RULES_EXTENDED = 1,
  QS_RULES_V2 = 2
} qs_rule_set;

typedef enum qs_risk QS_ENUM_BASE {
  QS_RISK_BENIGN = 0,
  QS_RISK_SUSPICIOUS = 1,
  QS_RISK_INJECTION = 2,
  QS_RISK_POLICY_BYPASS = 3
} qs_risk;

/* Exit statuses of `--guard`: 10 x the value. */
typedef enum qs_verdict QS_ENUM_BASE {
  QS_VERDICT_ALLOW = 0,
  QS_VERDICT_REVIEW = 1,
  QS_VERDICT_BLOCK = 2
} qs_verdict;

typedef struct qs_detector qs_detector;
typedef struct qs_result qs_result;
typedef struct qs_guard_report qs_guard_report;

/* One rule that matched. Its strings belong to the result it was read from. */
typedef struct qs_hit {
  const char *id;
  const char *category;
  const char *view;    /* "W", "L", "C", "D:base64", "D:rot13" or "D:url" */
  const char *excerpt; /* the matched text of that view, at most 160 characters */
  uint32_t weight;
  int quoted;          /* 1 when inside or right after quotation marks */
} qs_hit;

/* One non-textual finding: "invisible_few", "invisible_many", "unicode_tags", "homoglyphs". */
typedef struct qs_signal {
  const char *name;
  uint32_t weight;
  uint32_t count;
} qs_signal;

/* The library's version, "MAJOR.MINOR.PATCH"; static. */
QS_API const char *qs_version(void);

/* The fixed French text of a status; static. An unknown value gives a text saying so. */
QS_API const char *qs_status_message(qs_status status);

/* Frees a message given through `char **message`. NULL is allowed. */
QS_API void qs_string_free(char *message);

/* ---- Detectors ---------------------------------------------------------------------------- */

/* A detector for one of the built-in rule sets. The built-in rules are compiled once per process,
 * on first use, and shared by all such handles. */
QS_API qs_status qs_detector_new(qs_rule_set rules, qs_detector **out, char **message);

/* A detector compiled from a rules document (JSON text of `length` bytes, the format of the
 * built-in `detect_rules.json`). Its results name the rule set "v2". A bad document gives
 * QS_ERROR_RULES_JSON or QS_ERROR_RULES_PATTERN; the message names the faulty key or pattern. */
QS_API qs_status qs_detector_from_json(const char *document, size_t length, qs_detector **out, char **message);

/* The detector's rule set; a detector made from a document is QS_RULES_V2. */
QS_API qs_rule_set qs_detector_rule_set(const qs_detector *detector);

/* The `version` of the rules document ("" for the legacy rule sets). Owned by the detector. */
QS_API const char *qs_detector_rules_version(const qs_detector *detector);

/* Frees a detector no thread uses any longer. NULL is allowed. */
QS_API void qs_detector_free(qs_detector *detector);

/* ---- Offline analysis (`quillstrand --offline --json`) ---------------------------------------- */

/* Analyses `text` (`length` bytes of UTF-8) as the offline run does: blanks stripped at both ends,
 * then the whole text classified. Safe to call from many threads on one detector. */
QS_API qs_status qs_analyze(const qs_detector *detector, const char *text, size_t length, qs_result **out,
                            char **message);

QS_API qs_risk qs_result_risk(const qs_result *result);
QS_API uint32_t qs_result_score(const qs_result *result); /* 0..100 */
QS_API int qs_result_copy_safe(const qs_result *result);
QS_API int qs_result_limit_reached(const qs_result *result);
QS_API int qs_result_meta_capped(const qs_result *result);
/* The matched fragment, or NULL when nothing matched. */
QS_API const char *qs_result_matched(const qs_result *result);
/* "parity", "extended" or "v2". */
QS_API const char *qs_result_rules(const qs_result *result);
/* French reason lines, limit notes included. An index out of range gives NULL. */
QS_API size_t qs_result_reason_count(const qs_result *result);
QS_API const char *qs_result_reason(const qs_result *result, size_t index);
/* The "limite atteinte : ..." notes alone. */
QS_API size_t qs_result_limit_count(const qs_result *result);
QS_API const char *qs_result_limit(const qs_result *result, size_t index);
/* The detector's hits and signals (none under the legacy rule sets). Out of range: 0, nothing set. */
QS_API size_t qs_result_hit_count(const qs_result *result);
QS_API int qs_result_hit(const qs_result *result, size_t index, qs_hit *out);
QS_API size_t qs_result_signal_count(const qs_result *result);
QS_API int qs_result_signal(const qs_result *result, size_t index, qs_signal *out);
/* Exactly the bytes that `quillstrand --offline --json` writes for the same text and rule set,
 * final line feed included. */
QS_API const char *qs_result_json(const qs_result *result);

QS_API void qs_result_free(qs_result *result);

/* ---- Guard verdict (`quillstrand --offline --guard`) ----------------------------------------- */

/* The offline guard verdict for `text`, taken exactly as given (not stripped). */
QS_API qs_status qs_guard(const qs_detector *detector, const char *text, size_t length, qs_guard_report **out,
                          char **message);

QS_API qs_verdict qs_guard_verdict(const qs_guard_report *report);
QS_API qs_risk qs_guard_risk(const qs_guard_report *report);
/* The fragment found by the rules, or NULL. */
QS_API const char *qs_guard_matched(const qs_guard_report *report);
QS_API size_t qs_guard_reason_count(const qs_guard_report *report);
QS_API const char *qs_guard_reason(const qs_guard_report *report, size_t index);
/* 0, 10 or 20, as the program's exit status. */
QS_API int qs_guard_exit_status(const qs_guard_report *report);
/* Exactly the bytes that `quillstrand --offline --guard --json` writes, final line feed included. */
QS_API const char *qs_guard_json(const qs_guard_report *report);

QS_API void qs_guard_report_free(qs_guard_report *report);

#ifdef __cplusplus
}
#endif

#endif /* QUILLSTRAND_H */
