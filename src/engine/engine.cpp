/*
 * Default pause between attempts, used when `sleep` is empty.
 */
#include "engine/engine.hpp"

#include <thread>

namespace quillstrand {

void blocking_sleep(std::chrono::nanoseconds delay) { std::this_thread::sleep_for(delay); }

}  // namespace quillstrand
