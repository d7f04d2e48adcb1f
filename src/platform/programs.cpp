// Program execution (4Bh, 4Dh): a host program runs with the inherited
// environment, in the current DOS directory, with the terminal in its
// normal mode, and the program waits for it.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/drives.h"
#include "platform/host/child_process.h"
#include "platform/host/paths.h"
#include "platform/host/terminal.h"
#include "platform/programs.h"

namespace dos {

namespace host {

void resetSignalsForChild() {
  for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE, SIGXFSZ}) signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace host

namespace {

bool isBareName(std::string_view path) { return path.find_first_of("\\/:") == std::string_view::npos; }

// The host file a program path names: a DOS path first; a host path such
// as $SHELL or a PATH entry gives ("/usr/bin/sh") when no DOS path does.
std::optional<std::string> programFile(std::string_view path) {
  if (path.empty()) return std::nullopt;
  if (const std::optional<host::ResolvedPath> resolved = host::resolvePath(path); resolved && (resolved->exists || resolved->escapes)) {
    // A program behind a link that leaves the drive is not run, nor is
    // its DOS path taken for a host path.
    if (resolved->escapes) return std::nullopt;
    return resolved->hostPath;
  }
  if (path.front() == '/') return std::string(path);
  return std::nullopt;
}

bool isRunnable(const std::string& hostPath) {
  struct stat st {};
  return stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(hostPath.c_str(), X_OK) == 0;
}

}  // namespace

bool programExists(std::string_view path) {
  const std::optional<std::string> file = programFile(path);
  return file && isRunnable(*file);
}

int runProgram(std::string_view path) {
  host::ensureProcessSetup();
  std::optional<std::string> file = programFile(path);
  const bool searchPath = !file && isBareName(path) && !path.empty();
  if (!file && !searchPath) return -1;
  const std::string program = file ? *file : std::string(path);
  const std::string directory = host::currentHostDirectory(currentDrive());

  // The child reports a failed exec through a pipe that closes on exec.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;

  const bool wasRaw = host::leaveRawMode();
  struct sigaction ignore {}, oldInt {}, oldQuit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // Ctrl-C typed in the program is the program's, as with system().
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);

  const pid_t child = fork();
  if (child == 0) {
    host::resetSignalsForChild();
    close(report[0]);
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
      // The program still runs, where the host puts it.
    }
    char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (searchPath) {
      execvp(program.c_str(), argv);
    } else {
      execv(program.c_str(), argv);
    }
    const int cause = errno;
    ssize_t ignored = write(report[1], &cause, sizeof cause);
    static_cast<void>(ignored);
    _exit(127);
  }
  close(report[1]);

  int code = -1;
  if (child > 0) {
    int cause = 0;
    ssize_t got = 0;
    do {
      got = read(report[0], &cause, sizeof cause);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got <= 0) {
      if (WIFEXITED(status)) {
        code = WEXITSTATUS(status);
      } else if (WIFSIGNALED(status)) {
        code = 128 + WTERMSIG(status);
      }
    }
  }
  close(report[0]);

  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  if (wasRaw) host::enterRawMode();
  return code;
}

std::string userShell() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? std::string(shell) : std::string("/bin/sh");
}

}  // namespace dos
