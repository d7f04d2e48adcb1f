// SIGTERM, SIGHUP and SIGINT while the program works on a terminal: in the
// middle of a copy, a squeeze, an unsqueeze and an extraction, while a view
// or a disk search waits at its pause, while the printer command holds up
// the output, and while a program started by the shell escape runs. Each
// time the terminal must come back in the modes it had, the program must
// end with 128 plus the signal's number, and the file being written must be
// gone: a destination cut short must not be left looking complete. Nothing
// else in the tree may change.
//
// The writers are signalled from a watching thread as soon as their output
// has its first bytes on disk, so that the signal lands in the middle of
// the write; the program is started through a shell that records its
// process number and then becomes it.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "codecs/crc16.h"
#include "reliability/outcome_checks.h"
#include "support/arc_builder.h"
#include "support/little_endian.h"
#include "support/scenario.h"

namespace {

enum class Activity { Copy, Squeeze, Unsqueeze, Extract, View, Search, Print, ShellEscape };

struct SignalCase {
  const char* label;
  Activity activity;
  int signal;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.label; }

constexpr off_t BigSize = 48 * 1024 * 1024;
// The host copies a plain file between the two files in one go, which for
// a sparse source is fast: a larger one keeps the new file open long
// enough for the watcher to see it being written.
constexpr off_t BigCopySize = 256 * 1024 * 1024;

// A file of size bytes, head and then zeros, that takes next to no room on
// the disk.
void sparseFile(const std::string& hostPath, off_t size, const std::string& head = "") {
  std::ofstream(hostPath, std::ios::binary) << head;
  ASSERT_EQ(::truncate(hostPath.c_str(), size), 0);
}

// A stored member of BigSize zero bytes, the archive itself sparse.
void bigStoredArchive(const std::string& hostPath) {
  std::string zeros(1 << 20, '\0');
  std::uint16_t crc = 0;
  for (off_t done = 0; done < BigSize; done += static_cast<off_t>(zeros.size())) {
    crc = codecs::crc16Update(crc, reinterpret_cast<const unsigned char*>(zeros.data()), zeros.size());
  }
  arctest::Member member;
  member.name = "ZEROS.DAT";
  member.method = 2;
  member.length = static_cast<std::uint32_t>(BigSize);
  member.crc = crc;
  // The header without its data, which follows as a hole of zeros; the
  // packed size at offset 15 counts it.
  std::string head = arctest::header(member);
  const auto packed = static_cast<std::uint32_t>(BigSize);
  support::setLong(head, 15, packed);
  sparseFile(hostPath, static_cast<off_t>(head.size()) + BigSize, head);
  std::ofstream(hostPath, std::ios::binary | std::ios::app) << std::string("\x1A\x00", 2);
}

// Large enough that the squeezed or unsqueezed output stays open long
// enough for the watcher to see it being written, at the coders' speed.
const std::string& bigText() {
  static const std::string text = reltest::sampleText(16 * 1024 * 1024);
  return text;
}

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + " of the long file\r\n";
  return text;
}

// What each activity needs: the tree, the keys, and for a writer the
// output to watch.
struct Setting {
  std::function<void(scenario::Tree&)> setUp;
  std::string keys;
  std::string output{};   // empty: signalled after the keys instead
  std::vector<std::pair<std::string, std::string>> env{};
};

// The coders are fast: with a copy buffer of 1 K instead of 64 K they make
// many more, smaller reads and writes, so that the watcher, polling while
// the machine is busy with other work, still finds them at work.
const std::pair<std::string, std::string> SmallCopyBuffer{"VORDEL_MEMORY", "66560"};

Setting settingFor(Activity activity, const scenario::Tree& tree) {
  switch (activity) {
    case Activity::Copy:
      return {[](scenario::Tree& t) {
                t.dir("OUT");
                sparseFile(t.path("BIG.DAT"), BigCopySize);
              },
              "COUT\r", "OUT/big.dat"};
    case Activity::Squeeze:
      return {[](scenario::Tree& t) {
                t.file("BIG.TXT", bigText());
                t.dir("OUT");
              },
              "TQSOUT\r", "OUT/big.tqt", {SmallCopyBuffer}};
    case Activity::Unsqueeze:
      return {[](scenario::Tree& t) {
                t.file("BIG.TQT", reltest::squeezedByProgram("BIG.TXT", bigText()));
                t.dir("OUT");
              },
              "TQUOUT\r", "OUT/big.txt", {SmallCopyBuffer}};
    case Activity::Extract:
      return {[](scenario::Tree& t) {
                bigStoredArchive(t.path("DATA.ARC"));
                t.dir("OUT");
              },
              "ZCOUT\r", "OUT/zeros.dat"};
    case Activity::View:
      return {[](scenario::Tree& t) { t.file("LONG.TXT", numberedLines(500)); },
              "V" + scenario::waitFor("line 20 of")};
    case Activity::Search:
      // More found lines than a screen holds: the search waits at its pause.
      return {[](scenario::Tree& t) {
                for (int d = 0; d < 5; ++d) {
                  for (int f = 0; f < 10; ++f) t.file("D" + std::to_string(d) + "/F" + std::to_string(f) + ".TXT", "x");
                }
              },
              "F\\*.TXT\r" + scenario::waitFor("Press any key to continue search")};
    case Activity::Print:
      // A printer command that takes nothing: the output stops when the
      // pipe is full, and the signal comes while the program waits on it.
      return {[](scenario::Tree& t) { t.file("LONG.TXT", numberedLines(20000)); },
              "P" + scenario::pause(300),
              "",
              {{"VORDEL_PRINTER", "|sleep 30"}}};
    case Activity::ShellEscape:
      // The program started changes the terminal's modes, as a shell or an
      // editor does, and is still running when the signal comes.
      return {[](scenario::Tree& t) {
                t.file("A.TXT", "a");
                std::ofstream(t.scratch() + "/child.sh")
                    << "#!/bin/sh\nstty -echo -icanon min 1\necho CHILD-READY\nsleep 30\n";
                ::chmod((t.scratch() + "/child.sh").c_str(), 0755);
              },
              "!" + scenario::waitFor("CHILD-READY"),
              "",
              {{"SHELL", tree.scratch() + "/child.sh"}}};
  }
  return {};
}

class EndingSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignal, GivesTheTerminalBackAndLeavesNoPartialFile) {
  const SignalCase& c = GetParam();
  scenario::Tree tree;
  const Setting setting = settingFor(c.activity, tree);
  setting.setUp(tree);
  const std::string before = tree.listing();

  scenario::Run run;
  run.pty = true;
  run.keys = setting.keys;
  run.env = setting.env;
  run.timeoutMs = 20000;
  const std::string pidFile = tree.scratch() + "/pid";
  std::atomic<bool> finished{false};
  bool signalled = false;
  std::thread watcher;
  if (!setting.output.empty()) {
    // The shell writes its number and becomes the program.
    run.program = "/bin/sh";
    run.args = {"-c", "echo $$ > \"$0\"; exec \"$1\"", pidFile, VORDEL_BINARY};
    watcher = std::thread([&] { signalled = reltest::signalWhenWriting(pidFile, tree.path(setting.output), c.signal, finished); });
  } else {
    run.endSignal = c.signal;
  }

  const scenario::Result r = scenario::run(tree, run);
  finished = true;
  if (watcher.joinable()) watcher.join();

  if (!setting.output.empty()) {
    EXPECT_TRUE(signalled) << "the output never had its first bytes";
  }
  EXPECT_FALSE(r.timedOut) << scenario::visible(r.output, true);
  EXPECT_EQ(r.status, 128 + c.signal);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
  if (!setting.output.empty()) {
    EXPECT_FALSE(tree.exists(setting.output)) << "the output cut short is left";
  }
  EXPECT_EQ(tree.listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    WhileWorking, EndingSignal,
    ::testing::Values(SignalCase{"CopyTerm", Activity::Copy, SIGTERM},
                      SignalCase{"CopyHangUp", Activity::Copy, SIGHUP},
                      SignalCase{"CopyInterrupt", Activity::Copy, SIGINT},
                      SignalCase{"SqueezeTerm", Activity::Squeeze, SIGTERM},
                      SignalCase{"UnsqueezeHangUp", Activity::Unsqueeze, SIGHUP},
                      SignalCase{"ExtractInterrupt", Activity::Extract, SIGINT},
                      SignalCase{"ViewTerm", Activity::View, SIGTERM},
                      SignalCase{"ViewHangUp", Activity::View, SIGHUP},
                      SignalCase{"ViewInterrupt", Activity::View, SIGINT},
                      SignalCase{"SearchTerm", Activity::Search, SIGTERM},
                      SignalCase{"SearchHangUp", Activity::Search, SIGHUP},
                      SignalCase{"SearchInterrupt", Activity::Search, SIGINT},
                      SignalCase{"PrintTerm", Activity::Print, SIGTERM},
                      SignalCase{"PrintHangUp", Activity::Print, SIGHUP},
                      SignalCase{"ShellEscapeTerm", Activity::ShellEscape, SIGTERM},
                      SignalCase{"ShellEscapeHangUp", Activity::ShellEscape, SIGHUP}),
    [](const ::testing::TestParamInfo<SignalCase>& p) { return std::string(p.param.label); });

// Without a terminal the file being written goes all the same: a script or
// a service manager ends the program with SIGTERM.
TEST(EndingSignalWithoutTerminal, CopyCutShortIsDeleted) {
  scenario::Tree tree;
  tree.dir("OUT");
  sparseFile(tree.path("BIG.DAT"), BigCopySize);
  const std::string before = tree.listing();
  const std::string pidFile = tree.scratch() + "/pid";
  scenario::Run run;
  run.program = "/bin/sh";
  run.args = {"-c", "echo $$ > \"$0\"; exec \"$1\"", pidFile, VORDEL_BINARY};
  run.keys = "COUT\r";
  std::atomic<bool> finished{false};
  bool signalled = false;
  std::thread watcher([&] { signalled = reltest::signalWhenWriting(pidFile, tree.path("OUT/big.dat"), SIGTERM, finished); });

  const scenario::Result r = scenario::run(tree, run);
  finished = true;
  watcher.join();

  EXPECT_TRUE(signalled);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_FALSE(tree.exists("OUT/big.dat"));
  EXPECT_EQ(tree.listing(), before);
}

// A program run by the shell escape that changes the terminal's modes and
// ends: the browser takes the terminal again, and X gives back the modes
// it found at the start, not the program's.
TEST(ShellEscapeChild, ChangedModesDoNotOutliveTheProgram) {
  scenario::Tree tree;
  tree.file("A.TXT", "a");
  std::ofstream(tree.scratch() + "/child.sh") << "#!/bin/sh\nstty -echo -icanon -isig min 1\nexit 3\n";
  ::chmod((tree.scratch() + "/child.sh").c_str(), 0755);
  scenario::Run run;
  run.pty = true;
  run.env = {{"SHELL", tree.scratch() + "/child.sh"}};
  run.keys = "!" + scenario::waitFor("Type EXIT") + scenario::waitFor("A       .TXT") + "X";

  const scenario::Result r = scenario::run(tree, run);

  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.terminalRestored);
  EXPECT_EQ(r.errors, "");
  EXPECT_NE(r.output.find("Type EXIT to return to vord."), std::string::npos) << scenario::visible(r.output, true);
}

}  // namespace
