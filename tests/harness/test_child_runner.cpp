// The child runner under the scenario harness, the install tests and the
// benchmark, proven with stand-in programs (/bin/sh, /bin/cat): what the
// benchmark and the install tests take from it that no scenario run shows.
#include <signal.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/child_runner.h"
#include "support/temp_folder.h"

namespace {

support::Launch shell(const std::string& script) {
  support::Launch launch;
  launch.program = "/bin/sh";
  launch.args = {"sh", "-c", script};
  launch.env = {"PATH=/usr/bin:/bin"};
  return launch;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Input bytes arrive whole (more than a pipe holds, so that writing and
// reading must interleave); without input the child reads /dev/null rather
// than the test's own standard input.
TEST(ChildRunner, InputArrivesWholeAndNoInputIsEmpty) {
  const std::string big(300000, '\x90');
  support::Launch cat;
  cat.program = "/bin/cat";
  EXPECT_EQ(support::runToEnd(cat, big).output, big);
  EXPECT_EQ(support::runToEnd(cat).output, "");
}

// Standard error apart or merged with output, as the install tests read
// their tools' complaints.
TEST(ChildRunner, StandardErrorApartOrMerged) {
  const support::Launch both = shell("echo out; echo err >&2; exit 3");
  const support::Output apart = support::runToEnd(both);
  EXPECT_EQ(apart.status, 3);
  EXPECT_EQ(apart.output, "out\n");
  EXPECT_EQ(apart.errors, "err\n");
  const support::Output merged = support::runToEnd(both, std::nullopt, support::Errors::Merged);
  EXPECT_EQ(merged.output, "out\nerr\n");
  EXPECT_EQ(merged.errors, "");
}

// A child that never reaches its program says why: a folder it cannot
// enter exits 126, a program that cannot be executed 127, each with the
// reason; the environment is exactly the one given.
TEST(ChildRunner, StartFaultsAndTheEnvironmentGiven) {
  support::TempFolder folder("runner");
  support::Launch inMissing = shell("pwd");
  inMissing.cwd = folder.file("no-such-folder");
  const support::Output missingFolder = support::runToEnd(inMissing);
  EXPECT_EQ(missingFolder.status, 126);
  EXPECT_NE(missingFolder.errors.find("No such file or directory"), std::string::npos) << missingFolder.errors;

  support::Launch absent;
  absent.program = folder.file("no-such-program");
  const support::Output missingProgram = support::runToEnd(absent);
  EXPECT_EQ(missingProgram.status, 127);
  EXPECT_NE(missingProgram.errors.find("no-such-program: No such file or directory"), std::string::npos)
      << missingProgram.errors;

  support::Launch env;
  env.program = "/usr/bin/env";
  env.env = {"ONLY=this"};
  EXPECT_EQ(support::runToEnd(env).output, "ONLY=this\n");
}

// The benchmark's way: keys from a file, output to a file, the alarm ends
// a child that runs too long, and the wait reports the peak resident size.
TEST(ChildRunner, FilesAlarmAndResourceUse) {
  support::TempFolder folder("runner");
  {
    std::ofstream(folder.file("keys"), std::ios::binary) << "keys\n";
  }
  support::Launch copy = shell("cat; echo done >&2");
  copy.paths = {folder.file("keys"), folder.file("out"), folder.file("err")};
  support::Child copying(copy);
  const support::Ended copied = copying.wait();
  EXPECT_EQ(copied.status, 0);
  EXPECT_EQ(contents(folder.file("out")), "keys\n");
  EXPECT_EQ(contents(folder.file("err")), "done\n");
  EXPECT_GT(copied.usage.ru_maxrss, 0);

  support::Launch slow = shell("exec sleep 10");
  slow.alarmSeconds = 1;
  support::Child sleeping(slow);
  const support::Ended stopped = sleeping.wait();
  EXPECT_EQ(stopped.signal, SIGALRM);
  EXPECT_EQ(stopped.status, 128 + SIGALRM);
}

// A run past its time is killed, with its helpers (a group of its own).
TEST(ChildRunner, TimeoutKillsTheRun) {
  support::Launch slow = shell("sleep 10 & sleep 10; wait");
  slow.ownGroup = true;
  const support::Output out = support::runToEnd(slow, std::nullopt, support::Errors::Apart, 200);
  EXPECT_TRUE(out.timedOut);
  EXPECT_EQ(out.status, 128 + SIGKILL);
}

}  // namespace
