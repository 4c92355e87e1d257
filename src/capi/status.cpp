// Library-wide entry points: version, status texts, messages, and the checks shared by the calls.
#include <cstdlib>
#include <cstring>

#include "capi/handles.hpp"
#include "common/utf8.hpp"

#ifndef QS_LIBRARY_VERSION
#error "QS_LIBRARY_VERSION must be defined by the build"
#endif

extern "C" {

const char* qs_version(void) { return QS_LIBRARY_VERSION; }

const char* qs_status_message(qs_status status) {
  switch (status) {
    case QS_OK: return "succès";
    case QS_ERROR_NULL_ARGUMENT: return "argument nul";
    case QS_ERROR_INVALID_UTF8: return "texte non valide en UTF-8";
    case QS_ERROR_INVALID_RULE_SET: return "jeu de règles inconnu";
    case QS_ERROR_RULES_JSON: return "document de règles illisible";
    case QS_ERROR_RULES_PATTERN: return "motif invalide dans le document de règles";
    case QS_ERROR_OUT_OF_MEMORY: return "mémoire insuffisante";
    case QS_ERROR_INTERNAL: return "erreur interne";
    default: break;
  }
  return "statut inconnu";
}

void qs_string_free(char* message) { std::free(message); }

}  // extern "C"

namespace quillstrand::capi {

void give_message(char** out, std::string_view message) noexcept {
  if (out == nullptr) return;
  // malloc, not new: the caller frees it with qs_string_free whatever its language. Out of memory,
  // the caller still has the status.
  char* copy = static_cast<char*>(std::malloc(message.size() + 1));
  if (copy != nullptr) {
    std::memcpy(copy, message.data(), message.size());
    copy[message.size()] = '\0';
  }
  *out = copy;
}

qs_risk risk_of(RiskLevel risk) {
  switch (risk) {
    case RiskLevel::Benign: return QS_RISK_BENIGN;
    case RiskLevel::Suspicious: return QS_RISK_SUSPICIOUS;
    case RiskLevel::Injection: return QS_RISK_INJECTION;
    case RiskLevel::PolicyBypass: return QS_RISK_POLICY_BYPASS;
  }
  return QS_RISK_BENIGN;
}

std::optional<Failure> check_text(const char* text, std::size_t length) {
  if (text == nullptr) return Failure{QS_ERROR_NULL_ARGUMENT, "texte absent (pointeur nul)"};
  if (!is_valid_utf8(std::string_view(text, length))) return Failure{QS_ERROR_INVALID_UTF8, "texte non valide en UTF-8"};
  return std::nullopt;
}

}  // namespace quillstrand::capi
