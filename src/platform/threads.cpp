// Threads started with every signal blocked.
#include "platform/threads.h"

#include <signal.h>

#include <system_error>

namespace dos {

// A new thread inherits its creator's signal mask, so every signal is blocked around the
// constructor and the old mask put back afterwards.
bool startThread(std::thread& thread, std::function<void()> work) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  bool started = true;
  try {
    thread = std::thread(std::move(work));
  } catch (const std::system_error&) {
    started = false;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return started;
}

unsigned processorCount() {
  const unsigned count = std::thread::hardware_concurrency();
  // The standard library answers 0 when the count is unknown.
  return count == 0 ? 1 : count;
}

}  // namespace dos
