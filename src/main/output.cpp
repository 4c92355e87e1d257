#include "main/output.hpp"

namespace quillstrand {

void fail(Io& io, bool json, std::string_view code, std::string_view message) {
  if (!json) {
    io.err << "quillstrand : " << message << '\n';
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
