#pragma once
// The five runs the front end selects. Each returns the process's exit status.

#include <string_view>

#include "main/args.hpp"
#include "main/io.hpp"
#include "main/prompt_source.hpp"

namespace quillstrand {

int run_list_models(const Args& args, Io& io);
int run_offline(const Args& args, const PromptText& prompt, Io& io);
int run_offline_guard(const Args& args, const PromptText& prompt, Io& io);
int run_guard(const Args& args, const PromptText& prompt, Io& io);
int run_full_analysis(const Args& args, const PromptText& prompt, Io& io);

}  // namespace quillstrand
