// Raw mode with termios, and the restore on every way out.
#include "platform/terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace dos::host {

namespace {

// Puts the terminal on standard input into raw mode and gives it back through leaveRawMode, at
// normal exit or on an ending signal. The first entry saves the settings, and later entries build
// on and restore that one copy. The two flags are volatile sig_atomic_t because signal handlers
// read and change them.
struct termios savedSettings;
volatile sig_atomic_t haveSaved = 0;
volatile sig_atomic_t rawActive = 0;
bool handlersInstalled = false;

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void applyRaw() {
  struct termios raw = savedSettings;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | PARMRK | INPCK);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Without ISIG, Ctrl-C arrives as byte 3 instead of raising SIGINT.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag |= CS8;
  // A read waits for at least one byte, with no timeout.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) == 0) rawActive = 1;
}

// Only async-signal-safe calls: this also runs inside signal handlers.
void giveBack() {
  if (haveSaved && rawActive) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedSettings);
    // Clearing the flag makes a later call, such as the one from atexit, do nothing.
    rawActive = 0;
  }
}

void onEndingSignal(int sig) {
  giveBack();
  // The signal is blocked while its handler runs, so the raised one arrives on return and ends the
  // program by the default action.
  signal(sig, SIG_DFL);
  raise(sig);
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

void installHandlers() {
  if (handlersInstalled) return;
  handlersInstalled = true;
  for (int sig : EndingSignals) {
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  struct sigaction stop {};
  stop.sa_handler = onStop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  std::atexit(giveBack);
}

}  // namespace

bool inputIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool outputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void enterRawMode() {
  if (rawActive || !inputIsTerminal()) return;
  if (!haveSaved) {
    if (tcgetattr(STDIN_FILENO, &savedSettings) != 0) return;
    haveSaved = 1;
  }
  installHandlers();
  applyRaw();
}

bool leaveRawMode() {
  const bool wasRaw = rawActive != 0;
  giveBack();
  return wasRaw;
}

}  // namespace dos::host
