#pragma once
// How a target reports a broken invariant, and the checks several targets share.

#include <initializer_list>
#include <string_view>

namespace quillstrand {
class Detector;
struct Detection;
}  // namespace quillstrand

namespace quillstrand::fuzz {

// Called with the target's name and a description of the broken invariant. The default prints
// both on standard error and aborts, which libFuzzer records as a crash with its input; the
// regression test installs a handler that fails the current test and carries on.
using FailureHandler = void (*)(std::string_view target, std::string_view what);
void set_failure_handler(FailureHandler handler);

// Reports `what` through the handler when `holds` is false.
void expect(bool holds, std::string_view target, std::string_view what);

// Reports unless `text` is valid UTF-8 and one of the error texts a function may return: one of
// `exact`, or a text opening with one of `prefixes`.
void expect_known_error(std::string_view text, std::initializer_list<std::string_view> exact,
                        std::initializer_list<std::string_view> prefixes, std::string_view target);

// The contract of `Detector::analyze` for `detection`, a result of `detector`: score, level,
// cap, hits in rule order, excerpts, views, signals, notes and reason lines.
void check_detection(const Detector& detector, const Detection& detection, std::string_view target);

// No C0 control other than line feed and tab, no U+007F, no C1 control: nothing that could drive
// a terminal. `text` must be valid UTF-8.
bool is_terminal_safe(std::string_view text);

}  // namespace quillstrand::fuzz
