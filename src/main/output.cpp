#include "main/output.hpp"

#include "common/json.hpp"
#include "common/terminal.hpp"

namespace quillstrand {

void fail(Io& io, OutputForm form, std::string_view code, std::string_view message) {
  if (form == OutputForm::Text) {
    // Messages carry text from outside (a server's error, a body excerpt, a path): no escape
    // sequence in it may reach the user's terminal.
    io.err << "quillstrand : " << terminal_line(message, MAX_MESSAGE_CHARS) << '\n';
    io.err.flush();
    return;
  }
  Record error = Record::object();
  error["error"] = code;
  error["message"] = message;
  json_out(io, error);
}

void json_out(Io& io, const Record& value) {
  io.out << pretty_json(value) << '\n';
  io.out.flush();
}

}  // namespace quillstrand
