// The writes of a long output made by a thread: every byte handed goes to
// the file in order, the check sees them in that order, a device is written
// as each chunk is handed, and a write cut short stops the rest.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;
constexpr std::size_t Chunk = dos::WriteBehind::ChunkBytes;

class WriteBehindTest : public ::testing::Test {
 protected:
  void SetUp() override { dos::configureDrives("C=" + tree.root()); }
  HostTree tree;
};

// What the check is shown, in order.
void record(void* context, const unsigned char* bytes, std::size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// A byte pattern that tells every position of the first few chunks apart.
std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Hands bytes over in pieces of at most piece, each chunk filled in place
// (its slack written over, as a producer may).
bool handAll(dos::WriteBehind& writer, const std::string& bytes, std::size_t piece) {
  bool ok = true;
  for (std::size_t done = 0; done < bytes.size(); done += piece) {
    const std::size_t count = std::min(piece, bytes.size() - done);
    unsigned char* area = writer.chunk();
    std::memcpy(area, bytes.data() + done, count);
    std::memset(area + count, '#', dos::WriteBehind::ChunkSlack);
    ok = writer.hand(count) && ok;
  }
  return ok;
}

// The same bytes copied in by write, in pieces of at most piece.
bool writeAll(dos::WriteBehind& writer, const std::string& bytes, std::size_t piece) {
  bool ok = true;
  for (std::size_t done = 0; done < bytes.size(); done += piece)
    ok = writer.write(bytes.data() + done, std::min(piece, bytes.size() - done)) && ok;
  return ok;
}

TEST_F(WriteBehindTest, EveryByteReachesTheFileAndTheCheckInOrder) {
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t piece;
    bool copiedIn;   // by write, not filled in place
  };
  const Case cases[] = {
      {"nothing", 0, Chunk, false},
      {"one byte", 1, Chunk, false},
      {"one chunk less a byte", Chunk - 1, Chunk, false},
      {"one whole chunk", Chunk, Chunk, false},
      {"two chunks, the thread's first", 2 * Chunk, Chunk, false},
      {"more chunks than the ring, the last short", 9 * Chunk + 5, Chunk, false},
      {"short pieces", 3 * Chunk, 1000, false},
      {"copied in, less than a chunk", 1000, 333, true},
      {"copied in, pieces across chunk ends", 6 * Chunk + 17, 32760, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = pattern(c.size);
    std::string seen;
    dos::File out(dos::createFile("OUT.DAT"));
    ASSERT_TRUE(out.isOpen());
    {
      dos::WriteBehind writer(out.get(), record, &seen);
      EXPECT_TRUE(c.copiedIn ? writeAll(writer, bytes, c.piece) : handAll(writer, bytes, c.piece));
      if (c.size == 0) {
        EXPECT_TRUE(writer.hand(0));
      }
      EXPECT_TRUE(writer.finish());
      EXPECT_TRUE(seen == bytes) << "the check saw " << seen.size() << " bytes of " << bytes.size();
    }
    out.close();
    EXPECT_TRUE(tree.read("out.dat") == bytes) << "the file holds " << tree.read("out.dat").size() << " bytes";
  }
}

TEST_F(WriteBehindTest, ADeviceIsWrittenAsEachChunkIsHanded) {
  std::string seen;
  dos::File nul(dos::createFile("NUL"));
  ASSERT_TRUE(nul.isOpen());
  dos::WriteBehind writer(nul.get(), record, &seen);
  std::memset(writer.chunk(), 'a', 10);
  EXPECT_TRUE(writer.hand(10));
  EXPECT_EQ(seen, std::string(10, 'a'));   // no thread: at once
  EXPECT_TRUE(writer.finish());
}

// Run in a child under a file-size limit of two and a half chunks: the
// write that reaches it comes up short, nothing after it is written, and
// hand and finish say so.
TEST_F(WriteBehindTest, AWriteCutShortStopsTheRest) {
  const rlim_t limit = 2 * Chunk + Chunk / 2;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit rl {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(10);
    const dos::Handle handle = dos::createFile("CUT.DAT");
    if (handle == dos::NoHandle) _exit(11);
    std::string seen;
    bool failedOnHand = false;
    {
      dos::WriteBehind writer(handle, record, &seen);
      failedOnHand = !handAll(writer, pattern(8 * Chunk), Chunk);
      if (writer.finish()) _exit(12);
    }
    // The check saw at most the chunks written, the short one included.
    if (seen.size() > 3 * Chunk) _exit(13);
    dos::closeFile(handle);
    _exit(failedOnHand ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(stat(tree.path("cut.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(limit));
  EXPECT_TRUE(tree.read("cut.dat") == pattern(limit));
}

// Left without finish, as an abandoned command leaves it: the thread ends
// and what was still to be written is dropped, never written late.
TEST_F(WriteBehindTest, LeftUnfinishedItEndsItsThread) {
  dos::File out(dos::createFile("LEFT.DAT"));
  ASSERT_TRUE(out.isOpen());
  std::string seen;
  {
    dos::WriteBehind writer(out.get(), record, &seen);
    EXPECT_TRUE(handAll(writer, pattern(6 * Chunk), Chunk));
  }
  const std::size_t written = tree.read("left.dat").size();
  EXPECT_LE(written, 6 * Chunk);
  EXPECT_EQ(written % Chunk, 0u);
  EXPECT_TRUE(tree.read("left.dat") == pattern(written));
}

}  // namespace
