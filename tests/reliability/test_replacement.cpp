// A file that a writer replaces: the new file is written beside it and put
// in its place only once complete, so that whatever stops the writer on
// the way (a signal, SIGKILL included; a member that cannot be decoded or
// that decodes short of its length) leaves the old file exactly as it was,
// and a replacement that succeeds leaves nothing behind but the new file
// with the old file's mode bits. The hidden temporary names used where the
// file system has no unnamed files never show, and the next reading of
// their directory deletes those whose program has gone.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/scenario.h"
#include "reliability/outcome_checks.h"

namespace {

const std::string OldBytes = "the old one\r\n";

// The names of a host folder that begin with the hidden prefix.
std::vector<std::string> hiddenTemporaries(const std::string& folder) {
  std::vector<std::string> found;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (std::string(e->d_name).rfind(".vordel~", 0) == 0) found.emplace_back(e->d_name);
    }
    ::closedir(d);
  }
  return found;
}

// ------------------------------------------------------------ signals

struct SignalCase {
  const char* what;
  int signal;
  bool pty;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.what; }

class SignalWhileReplacing : public ::testing::TestWithParam<SignalCase> {};

// A copy of 256 MB (sparse, so that the source takes no room, and large, so
// that the host's copy of it takes a while) over an old file, ended while
// the new file is being written.
TEST_P(SignalWhileReplacing, LeavesTheOldFile) {
  const SignalCase& c = GetParam();
  scenario::Tree tree;
  tree.file("OUT/BIG.DAT", OldBytes, "", scenario::DosStamp{1990, 1, 2, 3, 4, 6});
  {
    std::ofstream(tree.path("BIG.DAT"), std::ios::binary) << "head";
    ASSERT_EQ(::truncate(tree.path("BIG.DAT").c_str(), 256 * 1024 * 1024), 0);
  }
  const std::string before = tree.listing();
  const std::string pidFile = tree.scratch() + "/pid";
  scenario::Run run;
  run.pty = c.pty;
  run.program = "/bin/sh";
  run.args = {"-c", "echo $$ > \"$0\"; exec \"$1\"", pidFile, VORDEL_BINARY};
  run.keys = "COUT\r";
  run.timeoutMs = 20000;
  std::atomic<bool> finished{false};
  bool signalled = false;
  std::thread watcher([&] { signalled = reltest::signalWhenWriting(pidFile, tree.path("OUT/BIG.DAT"), c.signal, finished); });

  const scenario::Result r = scenario::run(tree, run);
  finished = true;
  watcher.join();

  ASSERT_TRUE(signalled) << "the new file was never seen being written";
  EXPECT_EQ(r.status, 128 + c.signal);
  EXPECT_EQ(tree.read("OUT/BIG.DAT"), OldBytes);
  // Not even SIGKILL leaves a temporary: the new file had no name yet.
  EXPECT_EQ(tree.listing(), before);
}

INSTANTIATE_TEST_SUITE_P(Ending, SignalWhileReplacing,
                         ::testing::Values(SignalCase{"Term", SIGTERM, false}, SignalCase{"HangUpOnATerminal", SIGHUP, true},
                                           SignalCase{"Kill", SIGKILL, false}),
                         scenario::CaseName{});

// ------------------------------------------------- a replacement that works

struct WriterCase {
  const char* what;
  std::function<void(scenario::Tree&)> setUp;
  std::string keys;
  std::string output;   // the old file the writer replaces
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.what; }

class ReplacedFile : public ::testing::TestWithParam<WriterCase> {};

TEST_P(ReplacedFile, KeepsItsModeAndLeavesNothingElse) {
  const WriterCase& c = GetParam();
  scenario::Tree tree;
  c.setUp(tree);
  tree.file(c.output, OldBytes);
  ASSERT_EQ(::chmod(tree.path(c.output).c_str(), 0750), 0);
  // Run as root, the program gives the new file the old file's owner too.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(tree.path(c.output).c_str(), 4321, 4322), 0);
  }
  // A second hard link of the old file.
  ASSERT_EQ(::link(tree.path(c.output).c_str(), (tree.scratch() + "/other-link").c_str()), 0);
  const std::string before = tree.listing();

  const scenario::Result r = scenario::run(tree, scenario::typed(c.keys));

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_EQ(r.output.find("\a"), std::string::npos) << scenario::visible(r.output);
  EXPECT_NE(tree.read(c.output), OldBytes) << "not replaced";
  struct stat st {};
  ASSERT_EQ(::stat(tree.path(c.output).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(st.st_nlink, 1u) << "the new file is a file of its own";
  std::ifstream link(tree.scratch() + "/other-link", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(link), {}), OldBytes) << "the other link keeps the old bytes";
  // Only the output's own line changed: no temporary is left.
  EXPECT_EQ(reltest::withoutEntries(tree.listing(), {c.output}), reltest::withoutEntries(before, {c.output}));
  EXPECT_EQ(hiddenTemporaries(tree.path("OUT")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    EveryWriter, ReplacedFile,
    ::testing::Values(
        WriterCase{"Copy", [](scenario::Tree& tree) { tree.file("A.DAT", "new bytes"); }, "COUT\rX", "OUT/A.DAT"},
        WriterCase{"MassCopy", [](scenario::Tree& tree) { tree.file("A.DAT", "new bytes"); }, "TMOUT\rX", "OUT/A.DAT"},
        WriterCase{"Squeeze", [](scenario::Tree& tree) { tree.file("A.TXT", reltest::sampleText(20000)); }, "TQSOUT\rX",
                   "OUT/A.TQT"},
        WriterCase{"Unsqueeze",
                   [](scenario::Tree& tree) { tree.file("A.TQT", reltest::squeezedByProgram("A.TXT", reltest::sampleText(20000))); },
                   "TQUOUT\rX", "OUT/A.TXT"},
        WriterCase{"Extraction",
                   [](scenario::Tree& tree) {
                     tree.file("A.ARC", arctest::archive({arctest::packedMember("A.TXT", 3, reltest::sampleText(20000))}));
                   },
                   "ZCOUT\rZX", "OUT/A.TXT"}),
    scenario::CaseName{});

// ------------------------------------------- a member whole or short of it

struct MemberCase {
  const char* what;
  std::function<arctest::Member()> member;
  bool replaces;          // reached its stated length
  std::string message;    // shown on the way
};

arctest::Member textMember() { return arctest::packedMember("BODY.TXT", 2, reltest::sampleText(3000)); }

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.what; }

class MemberOverOldFile : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberOverOldFile, ReplacesOnlyAtFullLength) {
  const MemberCase& c = GetParam();
  scenario::Tree tree;
  const arctest::Member member = c.member();
  tree.file("A.ARC", arctest::archive({member}));
  tree.file("OUT/BODY.TXT", OldBytes);
  const std::string before = tree.listing();

  const scenario::Result r = scenario::run(tree, scenario::typed("ZCOUT\rZX"));

  EXPECT_EQ(r.status, 0) << r.errors;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << scenario::visible(r.output);
  if (c.replaces) {
    EXPECT_EQ(tree.read("OUT/BODY.TXT").size(), member.length);
  } else {
    EXPECT_EQ(tree.read("OUT/BODY.TXT"), OldBytes);
    EXPECT_EQ(tree.listing(), before);
  }
  EXPECT_EQ(hiddenTemporaries(tree.path("OUT")), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Extraction, MemberOverOldFile,
    ::testing::Values(
        MemberCase{"CrcFailsAtFullLength",
                   [] {
                     arctest::Member m = textMember();
                     m.crc ^= 0x0101;
                     return m;
                   },
                   true, "\a CRC failed\n"},
        MemberCase{"PackedBytesRunOut",
                   [] {
                     arctest::Member m = textMember();
                     m.packed.resize(m.packed.size() / 2);
                     return m;
                   },
                   false, "\a\nFile \"OUT\\BODY.TXT\" NOT COPIED\n"},
        MemberCase{"WidthByteNot12",
                   [] { return arctest::wideMember("BODY.TXT"); },
                   false, "\a\nFile packed with 13 bits, I can only handle 12\n"},
        // A chain of codes that loops: message 7 abandons the extraction
        // after 70,000 bytes have gone to the new file.
        MemberCase{"DamagedCodeAbandons",
                   [] { return arctest::loopingMember("BODY.TXT", 70000, 200000); },
                   false, "\a\n"}),
    scenario::CaseName{});

// ------------------------------------------------------------ temporaries

// One left by a program that was killed (its number names no process) and
// one of a program still running (this test's own process): neither shows,
// and the log of their directory deletes only the first.
TEST(HiddenTemporaries, NeverShowAndTheLogDeletesLeftOnes) {
  scenario::Tree tree;
  tree.file("A.TXT", "a");
  tree.file("SUB/B.TXT", "b");
  const std::string left = ".vordel~2147483000.1";
  const std::string running = ".vordel~" + std::to_string(::getpid()) + ".1";
  for (const std::string& folder : {std::string(""), std::string("SUB/")}) {
    tree.file(folder + left, "partial");
    tree.file(folder + running, "partial");
  }

  const scenario::Result r = scenario::run(tree, scenario::typed("LSUB\r"));

  EXPECT_EQ(r.status, 0) << r.errors;
  // Each directory shows its own entries only (the root A.TXT and SUB;
  // SUB its dots and B.TXT).
  EXPECT_NE(r.output.find("C:\\\nDrive C:????????.???   2K in 2 files."), std::string::npos) << scenario::visible(r.output);
  EXPECT_NE(r.output.find("C:\\SUB\nDrive C:????????.???   2K in 3 files."), std::string::npos);
  EXPECT_EQ(hiddenTemporaries(tree.root()), std::vector<std::string>{running});
  EXPECT_EQ(hiddenTemporaries(tree.path("SUB")), std::vector<std::string>{running});
}

}  // namespace
