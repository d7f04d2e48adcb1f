// The console output routine and the error reports: long texts come out
// whole, bytes with bit 7 set show in reverse video under each terminal
// kind, and every message is formatted with its arguments at full width.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "catalogue/in_process.h"
#include "console/console.h"
#include "console/errors.h"
#include "console/options.h"

namespace {

class ShellConsole : public ::testing::Test {};

TEST_F(ShellConsole, LongTextsComeOutWhole) {
  const std::string line(150, 'x');
  const std::string path(3000, 'p');   // beyond any fixed buffer of the formatter
  spine::StdoutCapture capture;
  consolePrint("%s|%s", line.c_str(), "end");
  consolePrint("[%s]", path.c_str());
  newLine();
  EXPECT_EQ(capture.finish(), line + "|end[" + path + "]\n");
}

// The sizes of the writes that one print makes: standard output becomes a
// packet socket, which keeps the boundary of every write.
template <typename Print>
std::vector<std::size_t> writeSizes(Print print) {
  int pair[2];
  EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(pair[0], 1);
  print();
  ::dup2(saved, 1);
  ::close(saved);
  ::close(pair[0]);
  std::vector<std::size_t> sizes;
  char packet[4096];
  for (ssize_t got; (got = ::recv(pair[1], packet, sizeof packet, MSG_DONTWAIT)) > 0;)
    sizes.push_back(static_cast<std::size_t>(got));
  ::close(pair[1]);
  return sizes;
}

TEST_F(ShellConsole, OutputGoesOutInPiecesOfAHundred) {
  const std::string text(250, 'w');
  EXPECT_EQ(writeSizes([&] { consolePrint("%s", text.c_str()); }), (std::vector<std::size_t>{100, 100, 50}));
  EXPECT_EQ(writeSizes([] { consolePrint("%d %s", 42, "short"); }), (std::vector<std::size_t>{8}));
  // Reverse-video marks are bytes of the buffer like any other.
  EXPECT_EQ(writeSizes([] { consolePrint("%s", std::string(30, '\xC1').c_str()); }),
            (std::vector<std::size_t>{100, 100, 70}));
}

TEST_F(ShellConsole, BitSevenShowsInReverseVideo) {
  struct KindCase {
    int kind;
    std::string on, off, clear;
  };
  const KindCase cases[] = {{0, "\x1b[7m", "\x1b[0m", "\x1b[H\x1b[2J"}, {1, "\x1bp", "\x1bq", "\x1b" "E"}};
  for (const KindCase& c : cases) {
    const Console console(c.kind);
    const ConsoleInUse inUse(console);
    // 100 plain bytes first, so that the marks straddle the buffer's edge.
    const std::string fill(98, '-');
    spine::StdoutCapture capture;
    consolePrint("%s%s", fill.c_str(), "N\xE9W\xA0.");
    clearScreen();
    EXPECT_EQ(capture.finish(), fill + "N" + c.on + "i" + c.off + "W" + c.on + " " + c.off + "." + c.clear);
  }
}

// Each session prints through its own console: a console named for a
// while gives way to the one named before it, and with none named the
// ANSI sequences are used.
TEST_F(ShellConsole, TheConsoleNamedLastIsPrintedThroughUntilItGoes) {
  const Console outer(1);
  spine::StdoutCapture capture;
  consolePrint("\xC1");
  {
    const ConsoleInUse outerInUse(outer);
    consolePrint("\xC2");
    {
      const Console inner(0);
      const ConsoleInUse innerInUse(inner);
      consolePrint("\xC3");
    }
    consolePrint("\xC4");
  }
  consolePrint("\xC5");
  EXPECT_EQ(capture.finish(), "\x1b[7mA\x1b[0m" "\x1bpB\x1bq" "\x1b[7mC\x1b[0m" "\x1bpD\x1bq" "\x1b[7mE\x1b[0m");
}

TEST_F(ShellConsole, ErrorMessagesWithTheirArguments) {
  struct ReportCase {
    int number;
    ErrorArg first, second;
    std::string text;
  };
  const ReportCase cases[] = {
      {0, 3584, {}, "\aCan't allocate 3584 bytes.\n"},
      {3, 'D', 5000000000LL, "\a\nInsufficient space left on D: (5000000000K)\n"},
      {4, "C:\\SUB\\A.TXT", {}, "\a\nCan't open file \"C:\\SUB\\A.TXT\".\n"},
      {18, 1024, {}, "\a\nWarning: Too many files in directory (> 1024 files).\n"},
      {21, 13, 12, "\a\nFile packed with 13 bits, I can only handle 12\n"},
      {22, 0x8a, {}, "\a\nEMS Error, code = 8aH. Program aborted.\n"},
      {22, 0x8, {}, "\a\nEMS Error, code =  8H. Program aborted.\n"},
      {14, -3, {}, "\a\nSorry, I don't know how to deal with this version (-3)\n"},
      {16, "unused", 7, "\a\nCan't erase . or ..!\n"},   // arguments the format does not use
      {2, std::string(2000, 'n'), {}, "\a\nCan't erase " + std::string(2000, 'n') + "!\n"},
  };
  for (const ReportCase& c : cases) {
    spine::StdoutCapture capture;
    warn(static_cast<Message>(c.number), c.first, c.second);
    EXPECT_EQ(capture.finish(), c.text) << "error " << c.number;
  }
}

TEST_F(ShellConsole, AbandonResumesTheLoopPoint) {
  spine::StdoutCapture capture;
  EXPECT_THROW(abandon(Message::CannotRename), LoopPointResume);
  EXPECT_THROW(resumeRestartPoint(), RestartPointResume);
  EXPECT_EQ(capture.finish(), "\a\n  File cannot be renamed!");
}

TEST_F(ShellConsole, FatalEndsWithStatusOne) {
  EXPECT_EXIT(
      {
        spine::StdoutCapture capture;   // the message stays in the child
        fatal(Message::NotEnoughMemory);
      },
      ::testing::ExitedWithCode(1), "");
}

TEST_F(ShellConsole, AbortKeys) {
  for (int key : {int{'x'}, int{'X'}, 0x18, 0x03, 0x1B}) EXPECT_TRUE(isAbortKey(key)) << key;
  for (int key : {int{'y'}, int{'q'}, 0, 0x0D, int{' '}, 0x13}) EXPECT_FALSE(isAbortKey(key)) << key;
}

}  // namespace
