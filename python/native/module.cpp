// quillstrand._native: the C interface of libquillstrand for Python. The analysis runs without
// the GIL, so that Python threads sharing a detector analyse in parallel.
#include <pybind11/pybind11.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "quillstrand.h"

namespace py = pybind11;

namespace {

// A rules document that does not compile; raised as quillstrand.RulesError (a ValueError).
struct RulesError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Copies the message from the C interface, then frees it before throwing; with no message the
// status's generic text is used. Rules errors become RulesError, out-of-memory becomes
// std::bad_alloc (MemoryError in Python through pybind11), invalid UTF-8 and an invalid rule set
// become ValueError, a null argument TypeError, and any other status RuntimeError.
[[noreturn]] void raise_failure(qs_status status, char* message) {
  const std::string text = message != nullptr ? message : qs_status_message(status);
  qs_string_free(message);
  switch (status) {
    case QS_ERROR_RULES_JSON:
    case QS_ERROR_RULES_PATTERN: throw RulesError(text);
    case QS_ERROR_OUT_OF_MEMORY: throw std::bad_alloc();
    case QS_ERROR_INVALID_UTF8:
    case QS_ERROR_INVALID_RULE_SET: throw py::value_error(text);
    case QS_ERROR_NULL_ARGUMENT: throw py::type_error(text);
    default: throw std::runtime_error(text);
  }
}

// The UTF-8 bytes of a str (cached inside the str object) or of a bytes object, without copying.
// Both are immutable, and the caller's reference keeps them alive while the GIL is released.
std::string_view text_of(const py::handle& text) {
  // The conversion fails on a str holding a lone surrogate; the pending Python error is cleared so
  // that only the ValueError thrown next reaches the caller.
  if (PyUnicode_Check(text.ptr())) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (data == nullptr) {
      PyErr_Clear();
      throw py::value_error("texte non valide en UTF-8 (substitut isolé dans la chaîne)");
    }
    return {data, static_cast<std::size_t>(size)};
  }
  if (PyBytes_Check(text.ptr())) {
    return {PyBytes_AS_STRING(text.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(text.ptr()))};
  }
  // Any other type is a TypeError naming the type received.
  throw py::type_error("texte attendu (str ou bytes), reçu : " + std::string(py::str(py::type::handle_of(text).attr("__name__"))));
}

// An unrecognised value falls back to the mildest name, "benign", instead of raising.
const char* risk_name(qs_risk risk) {
  switch (risk) {
    case QS_RISK_BENIGN: return "benign";
    case QS_RISK_SUSPICIOUS: return "suspicious";
    case QS_RISK_INJECTION: return "injection";
    case QS_RISK_POLICY_BYPASS: return "policy_bypass";
    default: break;
  }
  return "benign";
}

// An unrecognised verdict falls back to "review".
const char* verdict_name(qs_verdict verdict) {
  switch (verdict) {
    case QS_VERDICT_ALLOW: return "allow";
    case QS_VERDICT_REVIEW: return "review";
    case QS_VERDICT_BLOCK: return "block";
    default: break;
  }
  return "review";
}

// Exactly three names are accepted; any other raises ValueError listing them, which
// BuiltIns::named also relies on for its own unknown names.
qs_rule_set rule_set_named(std::string_view name) {
  if (name == "v2") return QS_RULES_V2;
  if (name == "parity") return QS_RULES_PARITY;
  if (name == "extended") return QS_RULES_EXTENDED;
  throw py::value_error("jeu de règles inconnu : '" + std::string(name) + "' (attendu : v2, parity, extended)");
}

// These deleters let unique_ptr release C results through the library's own free functions, also
// when building the Python value throws part way.
struct ResultDeleter {
  void operator()(qs_result* result) const { qs_result_free(result); }
};
struct ReportDeleter {
  void operator()(qs_guard_report* report) const { qs_guard_report_free(report); }
};
using ResultPtr = std::unique_ptr<qs_result, ResultDeleter>;
using ReportPtr = std::unique_ptr<qs_guard_report, ReportDeleter>;

// Owns one qs_detector handle for its whole life and frees it on destruction; copying is deleted
// so that the handle is freed exactly once, and Python holds the object through pybind11's default
// unique_ptr holder.
class Detector {
 public:
  explicit Detector(qs_detector* handle) : handle_(handle) {}
  ~Detector() { qs_detector_free(handle_); }
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  // The name is checked before the C call, so an unknown name raises ValueError without creating
  // anything; unlike from_document, compilation here runs with the GIL held.
  static std::unique_ptr<Detector> built_in(std::string_view rules) {
    const qs_rule_set set = rule_set_named(rules);
    qs_detector* handle = nullptr;
    char* message = nullptr;
    const qs_status status = qs_detector_new(set, &handle, &message);
    if (status != QS_OK) raise_failure(status, message);
    return std::make_unique<Detector>(handle);
  }

  static std::unique_ptr<Detector> from_document(const py::handle& document) {
    // The rules text is read from the Python object while the GIL is held; only compilation runs
    // without it.
    const std::string_view text = text_of(document);
    qs_detector* handle = nullptr;
    char* message = nullptr;
    qs_status status = QS_OK;
    {
      py::gil_scoped_release unlocked;
      status = qs_detector_from_json(text.data(), text.size(), &handle, &message);
    }
    if (status != QS_OK) raise_failure(status, message);
    return std::make_unique<Detector>(handle);
  }

  ResultPtr analyzed(const py::handle& text) const { return ResultPtr(called<qs_result>(text, qs_analyze)); }
  ReportPtr guarded(const py::handle& text) const { return ReportPtr(called<qs_guard_report>(text, qs_guard)); }

  // The members of `quillstrand --offline --json`, in its order.
  py::dict analyze(const py::handle& text) const {
    // result frees the C result when analyze returns or throws; each string is copied into a
    // Python object before that happens.
    const ResultPtr result = analyzed(text);
    const qs_result* r = result.get();
    py::dict out;
    out["risk_level"] = risk_name(qs_result_risk(r));
    out["score"] = qs_result_score(r);
    out["copy_safe"] = py::bool_(qs_result_copy_safe(r) != 0);
    const char* matched = qs_result_matched(r);
    out["matched"] = matched != nullptr ? py::object(py::str(matched)) : py::object(py::none());
    const std::size_t count = qs_result_reason_count(r);
    py::list reasons(count);
    for (std::size_t i = 0; i < count; ++i) reasons[i] = py::str(qs_result_reason(r, i));
    out["reasons"] = std::move(reasons);
    out["rules"] = qs_result_rules(r);
    out["limit_reached"] = py::bool_(qs_result_limit_reached(r) != 0);
    return out;
  }

  py::tuple guard(const py::handle& text) const {
    const ReportPtr report = guarded(text);
    const std::size_t count = qs_guard_reason_count(report.get());
    py::list reasons(count);
    for (std::size_t i = 0; i < count; ++i) reasons[i] = py::str(qs_guard_reason(report.get(), i));
    return py::make_tuple(verdict_name(qs_guard_verdict(report.get())), std::move(reasons));
  }

  // The temporary result lives until the end of the full expression, so the JSON text is copied
  // into the py::str before qs_result_free runs.
  py::str analyze_json(const py::handle& text) const { return py::str(qs_result_json(analyzed(text).get())); }
  py::str guard_json(const py::handle& text) const { return py::str(qs_guard_json(guarded(text).get())); }

  std::string rules() const {
    // An unrecognised rule set is reported as "v2".
    switch (qs_detector_rule_set(handle_)) {
      case QS_RULES_PARITY: return "parity";
      case QS_RULES_EXTENDED: return "extended";
      case QS_RULES_V2: return "v2";
      default: break;
    }
    return "v2";
  }
  std::string version() const { return qs_detector_rules_version(handle_); }

 private:
  // One analysis (qs_analyze or qs_guard) of `text`, with the GIL released while it runs.
  template <class Out, class Call>
  Out* called(const py::handle& text, Call call) const {
    // text_of touches Python objects, so it runs before the GIL is released, and raise_failure
    // runs only after the GIL is taken back.
    const std::string_view bytes = text_of(text);
    Out* out = nullptr;
    char* message = nullptr;
    qs_status status = QS_OK;
    {
      py::gil_scoped_release unlocked;
      status = call(handle_, bytes.data(), bytes.size(), &out, &message);
    }
    if (status != QS_OK) raise_failure(status, message);
    return out;
  }

  qs_detector* handle_;
};

// The three built-in detectors behind the module's functions, made once at import.
struct BuiltIns {
  // Each member compiles one built-in rule set; a failure in any of them raises during the module
  // import.
  std::unique_ptr<Detector> v2 = Detector::built_in("v2");
  std::unique_ptr<Detector> parity = Detector::built_in("parity");
  std::unique_ptr<Detector> extended = Detector::built_in("extended");

  const Detector& named(std::string_view name) const {
    if (name == "v2") return *v2;
    if (name == "parity") return *parity;
    if (name == "extended") return *extended;
    // rule_set_named throws for every name not matched above, so the return after it is never
    // reached.
    rule_set_named(name);  // raises
    return *v2;
  }
};

}  // namespace

// The module's free functions share one BuiltIns built at import and reuse its compiled detectors,
// while Detector.builtin compiles a fresh detector on each call.
PYBIND11_MODULE(_native, module) {
  module.doc() = "Détecteur d'injections de prompt de quillstrand (règles seules, hors ligne).";
  module.attr("__version__") = qs_version();
  // On the Python side RulesError derives from ValueError, so callers catching ValueError also
  // catch a rules document that fails to compile.
  py::register_exception<RulesError>(module, "RulesError", PyExc_ValueError);

  py::class_<Detector>(module, "Detector",
                       "Détecteur compilé une fois, partageable entre threads (l'analyse relâche le GIL).")
      .def(py::init(&Detector::from_document), py::arg("rules_document"),
           "Compile un document de règles (JSON, str ou bytes) ; RulesError s'il est invalide.")
      .def_static("builtin", &Detector::built_in, py::arg("rules") = "v2",
                  "Détecteur des règles embarquées : 'v2', 'parity' ou 'extended'.")
      .def("analyze", &Detector::analyze, py::arg("text"),
           "Analyse hors ligne : dict aux clés de `quillstrand --offline --json`.")
      .def("guard", &Detector::guard, py::arg("text"), "Verdict hors ligne : (verdict, raisons).")
      .def("analyze_json", &Detector::analyze_json, py::arg("text"),
           "Le JSON exact de `quillstrand --offline --json`.")
      .def("guard_json", &Detector::guard_json, py::arg("text"),
           "Le JSON exact de `quillstrand --offline --guard --json`.")
      .def_property_readonly("rules", &Detector::rules)
      .def_property_readonly("version", &Detector::version);

  // Leaked on purpose: module functions may run until the interpreter's very end.
  auto* built_ins = new BuiltIns();
  // The lambda captures only the raw pointer; each call picks the shared detector by name and
  // analyses with it.
  module.def(
      "analyze", [built_ins](const py::handle& text, std::string_view rules) { return built_ins->named(rules).analyze(text); },
      py::arg("text"), py::arg("rules") = "v2",
      "Analyse hors ligne avec les règles embarquées ('v2', 'parity', 'extended').");
  module.def(
      "guard", [built_ins](const py::handle& text, std::string_view rules) { return built_ins->named(rules).guard(text); },
      py::arg("text"), py::arg("rules") = "v2", "Verdict hors ligne avec les règles embarquées : (verdict, raisons).");
}
