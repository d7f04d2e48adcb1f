// The process: its environment, its end (4Ch), and the signal set-up the
// file and printer services rely on.
#include <signal.h>

#include <cstdlib>

#include "platform/host/paths.h"
#include "platform/host/terminal.h"
#include "platform/printer.h"
#include "platform/process.h"

namespace dos {

namespace host {

void ensureProcessSetup() {
  static bool done = false;
  if (done) return;
  done = true;
  // A write past a file-size limit fails with EFBIG instead of ending the
  // program, and so does a write to a printer command that has ended.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  installEndingHandlers();
}

}  // namespace host

std::optional<std::string> getEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void terminate(int status) {
  printerClose();
  host::leaveRawMode();
  std::exit(status);
}

}  // namespace dos
