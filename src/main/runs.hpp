#pragma once
// The five runs the front end selects. Each returns the process's exit status.

#include <string_view>

#include "main/args.hpp"
#include "main/io.hpp"

namespace quillstrand {

int run_list_models(const Args& args, Io& io);
int run_offline(const Args& args, std::string_view prompt, Io& io);
int run_offline_guard(const Args& args, std::string_view prompt, Io& io);
int run_guard(const Args& args, std::string_view prompt, Io& io);
int run_full_analysis(const Args& args, std::string_view prompt, Io& io);

}  // namespace quillstrand
