// Temporary: the runs below are being built; until then they say so plainly.
#include "main/output.hpp"
#include "main/runs.hpp"

namespace quillstrand {
namespace {
int pending(const Args& args, Io& io) {
  fail(io, args.json, "input", "mode non disponible dans cette version");
  return 2;
}
}  // namespace
int run_list_models(const Args& args, Io& io) { return pending(args, io); }
int run_offline(const Args& args, std::string_view, Io& io) { return pending(args, io); }
int run_offline_guard(const Args& args, std::string_view, Io& io) { return pending(args, io); }
int run_guard(const Args& args, std::string_view, Io& io) { return pending(args, io); }
int run_full_analysis(const Args& args, std::string_view, Io& io) { return pending(args, io); }
}  // namespace quillstrand
