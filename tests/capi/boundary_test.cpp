// The boundary every entry point passes through: whatever the C++ inside throws becomes a status
// and a French message, never an exception in a C caller.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "capi/handles.hpp"

namespace quillstrand::capi {
namespace {

// Each row gives guarded a body and the status and message it must produce. A thrown bad_alloc
// maps to its own status. A standard exception adds its what() text after "erreur interne : ". Any
// other thrown value gets the bare internal error text.
TEST(CapiBoundary, ExceptionsBecomeStatuses) {
  const struct {
    const char* name;
    qs_status (*body)(Failure&);
    qs_status status;
    std::string message;
  } rows[] = {
      {"out of memory", [](Failure&) -> qs_status { throw std::bad_alloc(); }, QS_ERROR_OUT_OF_MEMORY,
       "mémoire insuffisante"},
      {"standard exception", [](Failure&) -> qs_status { throw std::length_error("basic_string::_M_create"); },
       QS_ERROR_INTERNAL, "erreur interne : basic_string::_M_create"},
      {"anything else", [](Failure&) -> qs_status { throw 42; }, QS_ERROR_INTERNAL, "erreur interne"},
      {"failure without detail", [](Failure&) { return QS_ERROR_INVALID_UTF8; }, QS_ERROR_INVALID_UTF8,
       "texte non valide en UTF-8"},
      {"failure with detail",
       [](Failure& failure) {
         // A message set in Failure replaces the status's standard text. Without one, as in the
         // previous row, the status text is used.
         failure.message = "détail";
         return QS_ERROR_RULES_JSON;
       },
       QS_ERROR_RULES_JSON, "détail"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // guarded allocates a message for every failure, and the loop releases it with qs_string_free.
    char* message = nullptr;
    EXPECT_EQ(guarded(&message, row.body), row.status);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(std::string(message), row.message);
    qs_string_free(message);
  }
}

TEST(CapiBoundary, SuccessLeavesNoMessage) {
  // message starts as a non-null sentinel, so the check proves that guarded writes null on success
  // rather than leaving the pointer untouched.
  char* message = reinterpret_cast<char*>(0x1);
  EXPECT_EQ(guarded(&message, [](Failure&) { return QS_OK; }), QS_OK);
  EXPECT_EQ(message, nullptr);
}

}  // namespace
}  // namespace quillstrand::capi
