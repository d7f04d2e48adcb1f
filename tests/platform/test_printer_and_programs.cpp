// The printer (a file appended to, or a command fed through a pipe) and
// program execution with its return code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;
using platform_test::ScopedEnv;

// Drives the printer and program calls against real files and child processes. printAll opens the
// printer, sends a text byte by byte and closes it, and the setting decides whether the bytes are
// appended to a file or piped to a shell command. A failure shows at open or only at close, and
// its reason is then read from printerError. The program tests start files by DOS path, host path
// or bare name and compare the return codes.
bool printAll(std::string_view text) {
  if (!dos::printerOpen()) return false;
  bool ok = true;
  // The call stands left of the && so that the remaining bytes are still sent after one has
  // failed.
  for (char ch : text) ok = dos::printerOut(static_cast<unsigned char>(ch)) && ok;
  // Closing comes first in the expression, so the printer is closed even when a byte failed.
  return dos::printerClose() && ok;
}

TEST(Printer, FileIsAppendedTo) {
  HostTree tree;
  const std::string file = tree.path("printer.out");
  ScopedEnv printer("VORDEL_PRINTER", file.c_str());
  ASSERT_TRUE(printAll("first\n"));
  ASSERT_TRUE(printAll("second\n"));
  EXPECT_EQ(tree.read("printer.out"), "first\nsecond\n");
}

TEST(Printer, CommandGetsTheBytesOnItsInput) {
  HostTree tree;
  const std::string command = "|cat > '" + tree.path("piped") + "'";
  ScopedEnv printer("VORDEL_PRINTER", command.c_str());
  std::string text(5000, 'p');   // more than one pipe write
  ASSERT_TRUE(printAll(text));
  EXPECT_EQ(tree.read("piped"), text);
}

TEST(Printer, FailuresAreReportedNotHung) {
  HostTree tree;
  const std::string missingDir = tree.path("no/such/dir/file");
  const struct {
    const char* setting;
    bool opens;
    const char* reason;   // part of printerError()
  } cases[] = {
      {"|no-such-printer-command-x", false, "no-such-printer-command-x: command not found"},
      {"|   ", false, "no printer command"},
      {missingDir.c_str(), false, "No such file or directory"},
      {"|exit 3", true, "the printer command failed"},
      {"|echo broken >&2; exit 1", true, "broken"},
  };
  for (const auto& c : cases) {
    ScopedEnv printer("VORDEL_PRINTER", c.setting);
    const bool opened = dos::printerOpen();
    EXPECT_EQ(opened, c.opens) << c.setting;
    if (opened) {
      dos::printerOut('x');
      // For a command such as "exit 3" the shell itself starts, so open succeeds and the failure
      // is only known once the command has ended.
      EXPECT_FALSE(dos::printerClose()) << c.setting;
    }
    EXPECT_NE(dos::printerError().find(c.reason), std::string::npos) << c.setting << ": " << dos::printerError();
  }
}

TEST(Programs, RunWaitsAndAnswersTheReturnCode) {
  HostTree tree;
  tree.file("prog.sh", "#!/bin/sh\nexit 5\n");
  chmod(tree.path("prog.sh").c_str(), 0755);
  tree.file("plain.txt", "not a program");
  dos::configureDrives("C=" + tree.root());
  EXPECT_TRUE(dos::programExists("PROG.SH"));
  EXPECT_TRUE(dos::programExists("/bin/sh"));   // a host path as $SHELL and PATH give them
  EXPECT_FALSE(dos::programExists("PLAIN.TXT"));
  EXPECT_FALSE(dos::programExists("MISSING.COM"));
  EXPECT_EQ(dos::runProgram("C:\\PROG.SH"), 5);
  EXPECT_EQ(dos::runProgram("true"), 0);          // a bare host name, found along PATH
  // -1 marks a program that could not be started, which keeps it apart from a program's own return
  // code such as the 5 above.
  EXPECT_EQ(dos::runProgram("PLAIN.TXT"), -1);
  EXPECT_EQ(dos::runProgram("no-such-program-x"), -1);
  EXPECT_EQ(dos::runProgram(""), -1);
}

TEST(Programs, UserShellIsShellElseBinSh) {
  {
    // The inner scope ends this setting before SHELL is unset for the fallback check.
    ScopedEnv shell("SHELL", "/bin/zsh");
    EXPECT_EQ(dos::userShell(), "/bin/zsh");
  }
  ScopedEnv shell("SHELL", nullptr);
  EXPECT_EQ(dos::userShell(), "/bin/sh");
}

}  // namespace
