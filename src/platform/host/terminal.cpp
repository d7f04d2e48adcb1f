// Raw mode with termios, and the restore on every way out.
#include "platform/host/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/host/paths.h"

namespace dos::host {

namespace {

struct termios savedSettings;
volatile sig_atomic_t haveSaved = 0;
volatile sig_atomic_t rawActive = 0;
bool handlersInstalled = false;

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void applyRaw() {
  struct termios raw = savedSettings;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) rawActive = 1;
}

// Only async-signal-safe calls: this also runs inside signal handlers.
void giveBack() {
  if (haveSaved && rawActive) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedSettings);
    rawActive = 0;
  }
}

void onEndingSignal(int sig) {
  host::deletePartialFiles();
  // Raw or not: a program run meanwhile may have left other settings.
  if (haveSaved) tcsetattr(STDIN_FILENO, TCSADRAIN, &savedSettings);
  signal(sig, SIG_DFL);
  raise(sig);
}

// Installs handler for sig, unless the program was started with sig
// ignored (nohup and the like).
void catchSignal(int sig, void (*handler)(int)) {
  struct sigaction old {};
  if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
}

void onStop(int sig) {
  const bool wasRaw = rawActive != 0;
  giveBack();
  signal(sig, SIG_DFL);
  raise(sig);
  // Continued: take the terminal again.
  signal(sig, onStop);
  if (wasRaw) applyRaw();
}

}  // namespace

void installEndingHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  for (int sig : EndingSignals) catchSignal(sig, onEndingSignal);
  catchSignal(SIGTSTP, onStop);
  std::atexit(giveBack);
}

// Standard input and output stay what they were at start, so each is asked
// once: the key poll after every entry of a search would ask again each time.
bool inputIsTerminal() {
  static const bool answer = isatty(STDIN_FILENO) == 1;
  return answer;
}
bool outputIsTerminal() {
  static const bool answer = isatty(STDOUT_FILENO) == 1;
  return answer;
}

void enterRawMode() {
  if (rawActive || !inputIsTerminal()) return;
  if (!haveSaved) {
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) return;
    haveSaved = 1;
  }
  installEndingHandlers();
  applyRaw();
}

bool leaveRawMode() {
  const bool wasRaw = rawActive != 0;
  giveBack();
  return wasRaw;
}

}  // namespace dos::host
