#pragma once
// The two guard runs: rules only, and rules plus model. Each returns the verdict's exit status.

#include "main/args.hpp"
#include "main/exit_status.hpp"
#include "main/io.hpp"
#include "main/prompt_source.hpp"

namespace quillstrand {

ExitStatus run_offline_guard(const Args& args, const PromptText& prompt, Io& io);
ExitStatus run_guard(const Args& args, const PromptText& prompt, Io& io);

}  // namespace quillstrand
