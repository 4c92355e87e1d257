#pragma once

#include "main/io.hpp"

namespace quillstrand {

// The real process: standard output through its own buffer on descriptor 1, std::cerr, file
// descriptors 0 and 2.
Io system_io();

}  // namespace quillstrand
