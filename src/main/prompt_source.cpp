#include "main/prompt_source.hpp"

#include "common/utf8.hpp"

namespace quillstrand {
namespace {

constexpr std::string_view NOT_UTF8 = "contenu non valide en UTF-8";

std::expected<std::string, std::string> read_standard_input(Io& io) {
  auto text = io.read_stdin();
  if (!text) return std::unexpected("entrée standard : " + text.error());
  if (!is_valid_utf8(*text)) return std::unexpected("entrée standard : " + std::string(NOT_UTF8));
  return std::move(*text);
}

}  // namespace

std::expected<std::string, std::string> acquire_prompt(const Args& args, Io& io) {
  if (args.file) {
    auto text = io.read_file(*args.file);
    if (!text) return std::unexpected("lecture de " + *args.file + " : " + text.error());
    if (!is_valid_utf8(*text)) return std::unexpected("lecture de " + *args.file + " : " + std::string(NOT_UTF8));
    return std::move(*text);
  }
  if (args.prompt) {
    if (*args.prompt == "-") return read_standard_input(io);
    return *args.prompt;
  }
  if (!io.stdin_is_terminal()) return read_standard_input(io);
  return std::unexpected(std::string("aucun prompt (argument, --file ou entrée standard). Voir --help"));
}

}  // namespace quillstrand
