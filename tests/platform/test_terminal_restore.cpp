// The terminal is given back as it was on every way out of the program,
// and while a program started from it runs. Each case runs a child on a
// pseudo-terminal: the child reads keys (which makes the terminal raw),
// says so, and then ends the way the parent's key asks for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

// In the child: the pseudo-terminal becomes its controlling terminal and
// its standard input and output.
void becomeTerminalChild(const Pty& pty) {
  alarm(20);   // a child that hangs ends all the same
  setsid();
  ioctl(pty.slave, TIOCSCTTY, 0);
  dup2(pty.slave, STDIN_FILENO);
  dup2(pty.slave, STDOUT_FILENO);
}

// Reads from the master until text has come (or a few seconds passed).
bool awaitText(int master, const std::string& text) {
  std::string seen;
  while (seen.find(text) == std::string::npos) {
    struct pollfd input {master, POLLIN, 0};
    if (poll(&input, 1, 5000) <= 0) return false;
    char buffer[256];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

struct WayOut {
  char key;
  const char* name;
  int signal;   // the signal the child ends by, 0 for a normal end
};

const WayOut WaysOut[] = {
    {'t', "terminate", 0}, {'x', "exit", 0}, {'s', "SIGTERM", SIGTERM}, {'h', "SIGHUP", SIGHUP}, {'i', "SIGINT", SIGINT},
};

TEST(TerminalRestore, EveryWayOutGivesTheSettingsBack) {
  for (const WayOut& way : WaysOut) {
    SCOPED_TRACE(way.name);
    Pty pty;
    ASSERT_GE(pty.master, 0);
    termios before {};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      becomeTerminalChild(pty);
      dos::pollKey();                       // the first key read makes the terminal raw
      dos::printText("READY\n");
      const int key = dos::readKeyNoEcho();
      if (key == 't') dos::terminate(0);
      if (key == 'x') std::exit(0);
      if (key == 's') raise(SIGTERM);
      if (key == 'h') raise(SIGHUP);
      if (key == 'i') raise(SIGINT);
      _exit(99);
    }
    ASSERT_TRUE(awaitText(pty.master, "READY\r\n"));   // LF goes out as CR LF on a terminal
    termios during {};
    ASSERT_EQ(tcgetattr(pty.slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(during.c_iflag & (IXON | ICRNL), 0u);

    ASSERT_EQ(write(pty.master, &way.key, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (way.signal == 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == way.signal) << status;
    }
    termios after {};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_TRUE(sameSettings(before, after));
  }
}

TEST(TerminalRestore, KeysFromTheTerminalAreDecodedAndCtrlCIsAKey) {
  Pty pty;
  ASSERT_GE(pty.master, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    becomeTerminalChild(pty);
    dos::pollKey();
    dos::printText("READY\n");
    // Up, Ctrl-C and a lone Esc: 0 48 03 1B; the Esc must come by itself,
    // before any further byte is typed.
    const int expected[] = {0, 0x48, 0x03, 0x1B};
    for (int want : expected) {
      if (dos::readKeyNoEcho() != want) _exit(1);
    }
    dos::printText("ESC\n");
    if (dos::readKeyNoEcho() != 0x0D) _exit(2);
    dos::terminate(0);
  }
  ASSERT_TRUE(awaitText(pty.master, "READY"));
  ASSERT_EQ(write(pty.master, "\x1b[A\x03\x1b", 5), 5);
  EXPECT_TRUE(awaitText(pty.master, "ESC"));
  ASSERT_EQ(write(pty.master, "\r", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A program started from the layer finds the terminal in its own settings
// and in the current DOS directory; afterwards the terminal is raw again.
TEST(TerminalRestore, ProgramRunsWithTheTerminalInItsNormalMode) {
  platform_test::HostTree tree;
  tree.dir("work");
  tree.file("show.sh", "#!/bin/sh\nstty -g > \"$OUTDIR/stty\"\npwd > \"$OUTDIR/pwd\"\nexit 7\n");
  chmod(tree.path("show.sh").c_str(), 0755);
  Pty pty;
  ASSERT_GE(pty.master, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    becomeTerminalChild(pty);
    setenv("OUTDIR", tree.root().c_str(), 1);
    dos::configureDrives("C=" + tree.root());
    if (!dos::changeDirectory("WORK")) _exit(1);
    if (dos::runProgram("\\SHOW.SH") != 7) _exit(2);
    rename(tree.path("stty").c_str(), tree.path("before").c_str());
    dos::pollKey();
    if (dos::runProgram("C:\\SHOW.SH") != 7) _exit(3);
    termios now {};
    tcgetattr(STDIN_FILENO, &now);
    dos::terminate((now.c_lflag & ICANON) != 0 ? 4 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(tree.read("stty"), tree.read("before"));
  EXPECT_EQ(tree.read("pwd"), tree.path("work") + "\n");
}

}  // namespace
