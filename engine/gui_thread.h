#pragma once

#include <functional>

namespace engine {

// Runs task later on the GUI thread's event loop, never inside the caller.
// Without an application object there is no loop left, and the task is dropped.
void postToGuiThread(std::function<void()> task);

} // namespace engine
