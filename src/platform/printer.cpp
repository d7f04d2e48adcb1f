// The printer (05h): VORDEL_PRINTER names a file, which is appended to, or
// "|command", whose standard input the bytes go to (run by /bin/sh). The
// default is "|lpr". A command that cannot be found is refused at open, so
// that the caller's message shows before anything is printed.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/child_process.h"
#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_paths.h"
#include "platform/printer_spec.h"

namespace dos {

namespace {

// Milliseconds that reapCommand polls for in steps of 10, so it sleeps at most 200 times before it
// lets the command go.
constexpr int CloseWaitMs = 2000;

// The one printer's state. fd >= 0 means open; child is set only while the printer is a command,
// so a file has fd alone. error outlives a close and is cleared by the next real open.
struct Printer {
  int fd = -1;
  pid_t child = -1;
  int errorFd = -1;            // the command's standard error
  std::array<char, 512> pending{};
  std::size_t pendingCount = 0;
  std::string error;
  std::string errorText;       // what the command wrote to its standard error
};
Printer printer;
pid_t lingering = -1;   // a command that outlived its close, reaped later

bool isExecutable(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A word with a slash is checked as a path; any other is looked for in each PATH directory in
// turn.
bool commandFound(const std::string& word) {
  if (word.find('/') != std::string::npos) return isExecutable(word);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // <= and not <, so that an empty last entry is still visited: for "a:" the second round starts
  // at 2, the size, and tries the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string_view::npos) end = dirs.size();
    std::string dir(dirs.substr(start, end - start));
    if (dir.empty()) dir = ".";
    if (isExecutable(dir + "/" + word)) return true;
    start = end + 1;
  }
  return false;
}

// The first line the command wrote to its standard error, if any.
std::string commandMessage() {
  if (printer.errorFd >= 0) {
    std::array<char, 256> text{};
    ssize_t got = 0;
    // The pipe's read end is non-blocking, so this stops at once when the command has written
    // nothing more, even if it is still running.
    while (printer.errorText.size() < 1024 && (got = read(printer.errorFd, text.data(), text.size())) > 0) {
      printer.errorText.append(text.data(), static_cast<std::size_t>(got));
    }
  }
  return printer.errorText.substr(0, printer.errorText.find('\n'));
}

bool openCommand(const std::string& command, const std::string& word) {
  if (command.find_first_not_of(" \t") == std::string::npos) {
    printer.error = "no printer command";
    return false;
  }
  if (!word.empty() && !commandFound(word)) {
    printer.error = word + ": command not found";
    return false;
  }
  int data[2];
  int errors[2];
  if (pipe2(data, O_CLOEXEC) != 0) {
    printer.error = std::strerror(errno);
    return false;
  }
  // Close-on-exec keeps the pipe ends out of the shell, apart from the dup2 copies. If the shell
  // inherited data[1], the command would never see the end of its input.
  if (pipe2(errors, O_CLOEXEC | O_NONBLOCK) != 0) {
    printer.error = std::strerror(errno);
    close(data[0]);
    close(data[1]);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    printer.error = std::strerror(errno);
    for (int fd : {data[0], data[1], errors[0], errors[1]}) close(fd);
    return false;
  }
  if (child == 0) {
    host::resetSignalsForChild();
    dup2(data[0], STDIN_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
    dup2(errors[1], STDERR_FILENO);
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // _exit skips the atexit handlers inherited from the parent, which would act on its terminal.
    _exit(127);
  }
  // With its own copy of the read end open, the parent would never get EPIPE after the command has
  // ended.
  close(data[0]);
  close(errors[1]);
  printer.fd = data[1];
  printer.child = child;
  printer.errorFd = errors[0];
  return true;
}

bool openPrinterFile(const std::string& path) {
  // O_NONBLOCK makes opening a FIFO without a reader fail instead of hang. It is taken off again
  // below, because flushPending treats EAGAIN as a failure.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    printer.error = path + ": " + std::strerror(errno);
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  printer.fd = fd;
  return true;
}

bool flushPending() {
  std::size_t done = 0;
  // A write may take only part: if 200 of 512 bytes go out, the next round offers the remaining
  // 312.
  while (done < printer.pendingCount) {
    const ssize_t put = write(printer.fd, printer.pending.data() + done, printer.pendingCount - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;
    } else {
      // Saved first, as the reads in commandMessage can change errno.
      const int cause = errno;
      printer.pendingCount = 0;
      const std::string message = commandMessage();
      printer.error = !message.empty() ? message : (cause == EPIPE ? "the printer command has ended" : std::strerror(cause));
      return false;
    }
  }
  printer.pendingCount = 0;
  return true;
}

// Waits a while for the command to finish; one that takes longer is left
// to finish on its own. False when it ended with a failure.
bool reapCommand() {
  if (printer.child < 0) return true;
  bool ok = true;
  for (int waited = 0;; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(printer.child, &status, WNOHANG);
    if (done == printer.child) {
      // Death by a signal counts as a failure too, like a non-zero exit status.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const std::string message = commandMessage();
        printer.error = !message.empty() ? message : "the printer command failed";
        ok = false;
      }
      break;
    }
    if (done < 0) break;
    if (waited >= CloseWaitMs) {
      lingering = printer.child;
      break;
    }
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  printer.child = -1;
  return ok;
}

}  // namespace

bool printerOpen() {
  // SIGPIPE must be ignored before the first write, or a command that ended early would kill this
  // process.
  host::ensureProcessSetup();
  if (printer.fd >= 0) return true;
  // waitpid answers 0 only while the command still runs; once it is reaped or unknown, it is
  // forgotten.
  if (lingering > 0 && waitpid(lingering, nullptr, WNOHANG) != 0) lingering = -1;
  printer.error.clear();
  printer.errorText.clear();
  printer.pendingCount = 0;
  const char* setting = std::getenv("VORDEL_PRINTER");
  const host::PrinterSpec spec = host::parsePrinterSpec(setting != nullptr ? setting : "");
  if (spec.kind == host::PrinterKind::Command) return openCommand(std::string(spec.target), spec.program);
  return openPrinterFile(std::string(spec.target));
}

bool printerOut(unsigned char ch) {
  if (printer.fd < 0) {
    if (printer.error.empty()) printer.error = "the printer is not open";
    return false;
  }
  // The count is below 512 on entry, since the 512th byte triggers a flush that empties the buffer
  // whether it succeeds or not. True for an earlier byte means only that it is buffered, so a
  // failed write can show later, even at printerClose.
  printer.pending[printer.pendingCount++] = static_cast<char>(ch);
  if (printer.pendingCount < printer.pending.size()) return true;
  return flushPending();
}

// The order matters: the last bytes go out, closing fd gives the command its end of input, and
// only then can waiting for it succeed. errorFd stays open until after the wait because
// reapCommand may read the message from it.
bool printerClose() {
  if (printer.fd < 0) return true;
  bool ok = flushPending();
  if (close(printer.fd) != 0) ok = false;
  printer.fd = -1;
  if (!reapCommand()) ok = false;
  if (printer.errorFd >= 0) {
    close(printer.errorFd);
    printer.errorFd = -1;
  }
  return ok;
}

// Compares device and inode, not names, so another path or a hard link to the printer's file
// matches as well.
bool printerIsOpenFile(Handle handle) {
  const int fd = host::descriptorOf(handle);
  if (printer.fd < 0 || printer.child >= 0 || fd < 0) return false;
  struct stat out {}, in {};
  if (fstat(printer.fd, &out) != 0 || fstat(fd, &in) != 0) return false;
  return out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

std::string printerError() { return printer.error.empty() ? std::string("printer error") : printer.error; }

}  // namespace dos
