#pragma once
// The two runs that talk to the Ollama server directly: the model list and the full analysis.
// Each returns the process's exit status.

#include "main/args.hpp"
#include "main/exit_status.hpp"
#include "main/io.hpp"
#include "main/prompt_source.hpp"

namespace quillstrand {

ExitStatus run_list_models(const Args& args, Io& io);
ExitStatus run_full_analysis(const Args& args, const PromptText& prompt, Io& io);

}  // namespace quillstrand
