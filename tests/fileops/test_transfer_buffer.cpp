// The byte reader and the output flush of the TransferBuffer, over readers
// and writers that do not hand over whole requests: a file that grows
// between reads, a pipe that holds less than asked for, a file-size limit
// that cuts a write short.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

namespace {

class TransferBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vordel-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    dos::configureDrives("C=" + root_);
    transfer.data = buffer_.data();
  }
  void TearDown() override {
    std::filesystem::remove_all(root_);
  }

  std::string hostPath(const std::string& name) const { return root_ + "/" + name; }
  void append(const std::string& name, const std::string& bytes) const {
    std::ofstream(hostPath(name), std::ios::binary | std::ios::app) << bytes;
  }
  // Starts a stream over handle with refills of count bytes.
  void startInput(dos::Handle handle, std::uint32_t count) {
    transfer.inputHandle = handle;
    transfer.inputCount = count;
    transfer.inputPosition = InputEmpty;
  }
  std::string readAll() {
    std::string text;
    for (unsigned ch = transfer.readByte(); ch <= 255; ch = transfer.readByte()) text.push_back(static_cast<char>(ch));
    return text;
  }

  std::string root_;
  std::array<unsigned char, 4096> buffer_{};
  // The stream state under test, the fixture's own as a store has it.
  TransferBuffer transfer;
};

// A short delivery (here the end of a file that then grows) makes every
// later refill ask for that smaller count: the file position after the
// next refill shows how much was asked for.
TEST_F(TransferBufferTest, RefillAfterAShortDeliveryAsksOnlyForThatCount) {
  append("grow", "abcdefghij");
  dos::File file(dos::openFile("C:\\GROW", 0));
  ASSERT_TRUE(file.isOpen());
  startInput(file.get(), 100);

  EXPECT_EQ(readAll(), "abcdefghij");
  EXPECT_EQ(transfer.inputCount, 10u);
  EXPECT_EQ(transfer.inputPosition, InputEmpty);
  EXPECT_EQ(transfer.readByte(), EndMark) << "every call after the end tries a new refill";

  append("grow", "klmnopqrstuvwxyz0123456789");
  EXPECT_EQ(transfer.readByte(), static_cast<unsigned>('k'));
  EXPECT_EQ(dos::seekFile(file.get(), 1, 0), 20) << "the refill asked for 10 bytes, not 100";
  EXPECT_EQ(readAll(), "lmnopqrstuvwxyz0123456789");
  EXPECT_EQ(transfer.inputCount, 6u) << "the last short delivery sets the count again";
}

// A pipe delivers what it holds, not what was asked for: the console
// device reads standard input, here a pipe, and the bytes left in the pipe
// show how much each refill asked for.
TEST_F(TransferBufferTest, PipeRefillsKeepTheShortCount) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int savedInput = dup(STDIN_FILENO);
  ASSERT_GE(savedInput, 0);
  ASSERT_EQ(dup2(pipeEnds[0], STDIN_FILENO), STDIN_FILENO);
  dos::File reader(dos::openFile("CON", 0));
  const bool opened = reader.isOpen();
  startInput(reader.get(), 100);

  ASSERT_EQ(::write(pipeEnds[1], "xyz", 3), 3);
  std::string got;
  for (int i = 0; i < 3; ++i) got.push_back(static_cast<char>(transfer.readByte()));
  const std::string more(50, 'm');
  ASSERT_EQ(::write(pipeEnds[1], more.data(), more.size()), 50);
  const unsigned next = transfer.readByte();
  int waiting = -1;
  ioctl(pipeEnds[0], FIONREAD, &waiting);
  const std::uint32_t count = transfer.inputCount;

  reader.close();
  dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);

  ASSERT_TRUE(opened);
  EXPECT_EQ(got, "xyz");
  EXPECT_EQ(next, static_cast<unsigned>('m'));
  EXPECT_EQ(waiting, 47) << "the refill took 3 bytes of the 50 in the pipe";
  EXPECT_EQ(count, 3u);
}

// A read error ends the stream like the end of the data; the region stays
// marked empty and the request size stays as it was.
TEST_F(TransferBufferTest, ReadErrorAnswersTheEndMark) {
  startInput(dos::NoHandle, 64);
  EXPECT_EQ(transfer.readByte(), EndMark);
  EXPECT_EQ(transfer.readByte(), EndMark);
  EXPECT_EQ(transfer.inputPosition, InputEmpty);
  EXPECT_EQ(transfer.inputCount, 64u);
}

// Setting the position back to 0 shows the bytes of the region again.
TEST_F(TransferBufferTest, PositionZeroRereadsTheRegion) {
  append("text", "hello");
  dos::File file(dos::openFile("C:\\TEXT", 0));
  startInput(file.get(), 2048);
  EXPECT_EQ(transfer.readByte(), static_cast<unsigned>('h'));
  EXPECT_EQ(transfer.readByte(), static_cast<unsigned>('e'));
  transfer.inputPosition = 0;
  EXPECT_EQ(readAll(), "hello");
}

// Two buffers keep their streams apart: a view reading one file while a
// member input bounded by its size reads another, each refilling and
// putting back into its own region, as the store's buffer and another
// store's would.
TEST_F(TransferBufferTest, TwoBuffersKeepTheirStreamsApart) {
  append("one", "abcdefgh");
  append("two", "0123456789");
  dos::File one(dos::openFile("C:\\ONE", 0));
  dos::File two(dos::openFile("C:\\TWO", 0));
  startInput(one.get(), 3);
  std::array<unsigned char, 64> otherBytes{};
  TransferBuffer other;
  other.data = otherBytes.data();
  other.inputHandle = two.get();
  other.inputCount = 4;
  other.inputPosition = InputEmpty;

  EXPECT_EQ(transfer.readByte(), static_cast<unsigned>('a'));
  std::uint32_t left = 6;
  std::string taken;
  {
    TransferInput bounded(other, &left);
    for (int i = 0; i < 5; ++i) taken.push_back(static_cast<char>(bounded.input().get()));
  }
  EXPECT_EQ(taken, "01234");
  EXPECT_EQ(left, 1u) << "the byte not taken is put back";
  EXPECT_EQ(other.readByte(), static_cast<unsigned>('5'));
  EXPECT_EQ(readAll(), "bcdefgh");
  EXPECT_EQ(other.readByte(), static_cast<unsigned>('6'));
}

struct FlushCase {
  const char* label;
  std::uint32_t bytes;      // in the output region
  long sizeLimit;           // RLIMIT_FSIZE of the writing process, 0 for none
  bool badHandle;
  bool expected;
  std::uint64_t fileSize;   // what reaches the file
};

class FlushOutputTest : public TransferBufferTest, public ::testing::WithParamInterface<FlushCase> {};

// Each case writes in a child process, so that a file-size limit does not
// touch the test program.
TEST_P(FlushOutputTest, SucceedsOnlyWhenEveryByteIsWritten) {
  const FlushCase& c = GetParam();
  std::string path = hostPath("out");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    if (c.sizeLimit > 0) {
      rlimit limit{static_cast<rlim_t>(c.sizeLimit), static_cast<rlim_t>(c.sizeLimit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    dos::File out(dos::createFile("C:\\OUT"));
    transfer.outputHandle = c.badHandle ? dos::NoHandle : out.get();
    transfer.outputStart = 1000;
    transfer.outputEnd = 3000;
    for (std::uint32_t i = 0; i < c.bytes; ++i) transfer.data[1000 + i] = static_cast<unsigned char>(i);
    transfer.outputPosition = 1000 + c.bytes;
    bool ok = transfer.flushOutput();
    bool reset = transfer.outputPosition == transfer.outputStart;
    out.close();
    _exit((ok ? 1 : 0) | (reset ? 2 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the writer was killed by signal " << WTERMSIG(status);
  EXPECT_EQ((WEXITSTATUS(status) & 1) != 0, c.expected);
  EXPECT_NE(WEXITSTATUS(status) & 2, 0) << "the position goes back to the output start";
  EXPECT_EQ(std::filesystem::file_size(path), c.fileSize);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, FlushOutputTest,
    ::testing::Values(FlushCase{"WholeRegion", 2000, 0, false, true, 2000},
                      FlushCase{"EmptyRegion", 0, 0, false, true, 0},
                      FlushCase{"ShortUnderSizeLimit", 2000, 1500, false, false, 1500},
                      FlushCase{"NoRoomAtAll", 10, 1, false, false, 1},
                      FlushCase{"BadHandle", 10, 0, true, false, 0}),
    [](const ::testing::TestParamInfo<FlushCase>& param) { return std::string(param.param.label); });

}  // namespace
