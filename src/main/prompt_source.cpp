/*
 * Picks the prompt source in a fixed order: --file, then a positional argument other than "-",
 * then standard input. A file or standard-input read is bounded to MAX_SOURCE_BYTES and checked as
 * UTF-8, and each failure comes back as a French message prefixed with the source's name.
 */
#include "main/prompt_source.hpp"

#include "common/utf8.hpp"

namespace quillstrand {
namespace {

constexpr std::string_view NOT_UTF8 = "contenu non valide en UTF-8";

// `read` asked for one byte more than MAX_SOURCE_BYTES: getting it tells that the source goes on.
// `source` names the source in messages.
std::expected<PromptText, std::string> bounded(std::expected<std::string, std::string> read,
                                               const std::string& source) {
  if (!read) return std::unexpected(source + " : " + read.error());
  PromptText prompt;
  prompt.rest_unread = read->size() > MAX_SOURCE_BYTES;
  if (prompt.rest_unread) {
    // The text is cut to MAX_SOURCE_BYTES, then to what without_cut_sequence keeps of that prefix,
    // so the UTF-8 check below sees the shortened text.
    read->resize(without_cut_sequence(std::string_view(*read).substr(0, MAX_SOURCE_BYTES)).size());
  }
  if (!is_valid_utf8(*read)) return std::unexpected(source + " : " + std::string(NOT_UTF8));
  prompt.text = std::move(*read);
  return prompt;
}

}  // namespace

std::expected<PromptText, std::string> acquire_prompt(const Args& args, Io& io) {
  if (args.file) return bounded(io.read_file(*args.file, MAX_SOURCE_BYTES + 1), "lecture de " + *args.file);
  // A positional prompt is taken as typed, with no bound or UTF-8 check and rest_unread false.
  if (args.prompt && *args.prompt != "-") return PromptText{*args.prompt};
  // "-" reads standard input even from a terminal; with no prompt at all, standard input is read
  // only when it is not a terminal, so an interactive run never waits for typing.
  if (args.prompt || !io.stdin_is_terminal()) return bounded(io.read_stdin(MAX_SOURCE_BYTES + 1), "entrée standard");
  return std::unexpected(std::string("aucun prompt (argument, --file ou entrée standard). Voir --help"));
}

}  // namespace quillstrand
