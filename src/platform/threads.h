// Threads for work that runs beside the program's own: the writes of a
// long output (write_behind.h), the parts of a long source counted at once.
#pragma once

#include <functional>
#include <thread>

namespace dos {

// Starts work on thread. The new thread blocks every signal, so that the
// ending signals' handler always runs on the program's own thread. False,
// with thread left as it was, when the host gives no thread (a limit on
// processes): the caller then does the work itself.
bool startThread(std::thread& thread, std::function<void()> work);
// How many threads the host can run at once (at least 1).
unsigned processorCount();

}  // namespace dos
