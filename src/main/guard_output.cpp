#include "main/guard_output.hpp"

#include "common/terminal.hpp"
#include "guard/guard_json.hpp"

namespace quillstrand {

ExitStatus guard_out(Io& io, OutputForm form, const GuardReport& report) {
  if (form == OutputForm::Json) {
    json_out(io, guard_report_json(report));
  } else {
    std::string line(text_name(report.verdict));
    line += " — ";
    for (std::size_t i = 0; i < report.reasons.size(); ++i) {
      if (i > 0) line += " ; ";
      // Reasons quote the prompt and the model: keep their control characters off the terminal.
      line += terminal_line(report.reasons[i], MAX_MESSAGE_CHARS);
    }
    io.out << line << '\n';
    io.out.flush();
  }
  return status_of(report.verdict);
}

}  // namespace quillstrand
