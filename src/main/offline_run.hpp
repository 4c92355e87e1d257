#pragma once
// The offline analysis run: the rules alone, as text or JSON. Always status 0.

#include "main/args.hpp"
#include "main/exit_status.hpp"
#include "main/io.hpp"
#include "main/prompt_source.hpp"

namespace quillstrand {

ExitStatus run_offline(const Args& args, const PromptText& prompt, Io& io);

}  // namespace quillstrand
