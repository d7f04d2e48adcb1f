// File services: rename that never replaces, the read-only rules of create
// and delete, what is not a file to DOS, the devices, one file under many
// spellings, and a full disk shown as a short write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;
using platform_test::ScopedEnv;

class Files : public ::testing::Test {
 protected:
  void SetUp() override { dos::configureDrives("C=" + tree.root()); }
  HostTree tree;
};

TEST_F(Files, RenameFailsWhenTheTargetExists) {
  tree.file("a.txt", "a");
  tree.file("b.txt", "b");
  tree.dir("sub");
  EXPECT_FALSE(dos::renameFile("A.TXT", "B.TXT"));
  EXPECT_FALSE(dos::renameFile("A.TXT", "b.TXT"));   // the same name in other case
  EXPECT_FALSE(dos::renameFile("A.TXT", "A.TXT"));
  EXPECT_FALSE(dos::renameFile("A.TXT", "SUB"));
  EXPECT_EQ(tree.read("a.txt"), "a");
  EXPECT_EQ(tree.read("b.txt"), "b");

  EXPECT_FALSE(dos::renameFile("MISSING", "C.TXT"));
  EXPECT_FALSE(dos::renameFile("A.TXT", "*.BAK"));
  EXPECT_TRUE(dos::renameFile("A.TXT", "SUB\\MOVED.TXT"));
  EXPECT_TRUE(dos::renameFile("SUB", "DIR2"));
  EXPECT_EQ(tree.names(), "b.txt|dir2");
  EXPECT_EQ(tree.read("dir2/moved.txt"), "a");
}

TEST_F(Files, RenameStaysOnItsDrive) {
  HostTree other;
  dos::configureDrives("C=" + tree.root() + ";D=" + other.root());
  tree.file("a.txt", "a");
  EXPECT_FALSE(dos::renameFile("C:A.TXT", "D:A.TXT"));
  EXPECT_TRUE(tree.exists("a.txt"));
}

TEST_F(Files, ReadOnlyFilesAreNeitherCreatedOverNorDeleted) {
  tree.file("locked.txt", "keep");
  chmod(tree.path("locked.txt").c_str(), 0444);
  EXPECT_EQ(dos::createFile("LOCKED.TXT"), dos::NoHandle);
  EXPECT_FALSE(dos::deleteFile("LOCKED.TXT"));
  EXPECT_EQ(tree.read("locked.txt"), "keep");
  ASSERT_TRUE(dos::setAttributes("LOCKED.TXT", dos::AttrArchive));
  EXPECT_TRUE(dos::deleteFile("LOCKED.TXT"));
  EXPECT_FALSE(tree.exists("locked.txt"));
}

TEST_F(Files, OnlyRegularFilesOpen) {
  tree.dir("sub");
  ASSERT_EQ(mkfifo(tree.path("pipe").c_str(), 0644), 0);
  // A FIFO without a writer would wait for ever; it is refused at once.
  EXPECT_EQ(dos::openFile("PIPE", 0), dos::NoHandle);
  EXPECT_EQ(dos::createFile("PIPE"), dos::NoHandle);
  EXPECT_EQ(dos::openFile("SUB", 0), dos::NoHandle);
  EXPECT_EQ(dos::createFile("SUB"), dos::NoHandle);
  EXPECT_FALSE(dos::deleteFile("SUB"));
  EXPECT_EQ(dos::openFile("MISSING", 0), dos::NoHandle);
  EXPECT_EQ(dos::createFile("NODIR\\NEW.TXT"), dos::NoHandle);
  EXPECT_EQ(dos::openFile("SUB", 3), dos::NoHandle);
}

TEST_F(Files, DeviceNamesWithAnyExtensionAreDevices) {
  tree.file("nul.txt", "host file");
  const std::string printed = tree.path("printed");
  ScopedEnv printer("VORDEL_PRINTER", printed.c_str());
  for (const char* name : {"NUL", "nul.txt", "SUB\\NUL.DAT", "C:\\PRN.LST"}) {
    dos::File file(dos::createFile(name));
    ASSERT_TRUE(file.isOpen()) << name;
    EXPECT_EQ(dos::writeFile(file.get(), "data", 4), 4) << name;
  }
  EXPECT_EQ(tree.read("nul.txt"), "host file");
  EXPECT_EQ(tree.read("printed"), "data");
  EXPECT_FALSE(tree.exists("sub"));
  dos::File null(dos::openFile("NUL", 0));
  char byte;
  EXPECT_EQ(dos::readFile(null.get(), &byte, 1), 0);
  EXPECT_FALSE(dos::deleteFile("NUL.TXT"));
  EXPECT_TRUE(tree.exists("nul.txt"));
}

TEST_F(Files, SameFileSeesThroughSpellingsAndLinks) {
  tree.dir("sub");
  tree.file("sub/Data File.txt", "x");
  tree.file("other.txt", "x");
  tree.link("alias", "sub");
  EXPECT_TRUE(dos::sameFile("SUB\\DATAFI~1.TXT", "c:/sub/data file.txt"));
  EXPECT_TRUE(dos::sameFile("ALIAS\\DATAFI~1.TXT", "\\SUB\\..\\SUB\\DATAFI~1.TXT"));
  EXPECT_FALSE(dos::sameFile("OTHER.TXT", "SUB\\DATAFI~1.TXT"));
  EXPECT_FALSE(dos::sameFile("MISSING", "MISSING"));
}

TEST_F(Files, HandlesAreGivenBackByFile) {
  tree.file("a.txt", "abc");
  dos::Handle first = dos::NoHandle;
  {
    dos::File file(dos::openFile("A.TXT", 0));
    first = file.get();
    dos::File moved(std::move(file));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(moved.get(), first);
  }
  EXPECT_FALSE(dos::closeFile(first));   // closed already by its owner
  std::vector<dos::File> many;
  for (int i = 0; i < 100; ++i) {
    dos::File file(dos::openFile("A.TXT", 0));
    if (!file.isOpen()) break;
    many.push_back(std::move(file));
  }
  EXPECT_GT(many.size(), 15u);
  EXPECT_LT(many.size(), 100u);   // the table is full at some point, and says so
}

// Run in a child under a file-size limit: the write comes back short, the
// next one writes nothing, and SIGXFSZ does not end the program.
TEST_F(Files, WritePastAFileSizeLimitIsShort) {
  constexpr rlim_t Limit = 1000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {Limit, Limit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
    const dos::Handle handle = dos::createFile("BIG.DAT");
    if (handle == dos::NoHandle) _exit(11);
    std::vector<char> data(4000, 'x');
    if (dos::writeFile(handle, data.data(), data.size()) != static_cast<long>(Limit)) _exit(12);
    if (dos::writeFile(handle, data.data(), 1) != 0) _exit(13);
    dos::closeFile(handle);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  struct stat st {};
  ASSERT_EQ(stat(tree.path("big.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, static_cast<off_t>(Limit));
}

TEST_F(Files, FreeSpaceOfMappedDrivesOnly) {
  EXPECT_GT(dos::freeSpace(0), 0);   // the current drive
  EXPECT_GT(dos::freeSpace(3), 0);   // C:
  EXPECT_EQ(dos::freeSpace(4), -1);
  EXPECT_EQ(dos::freeSpace(17), -1);
  EXPECT_EQ(dos::cpcFreeRecords(16), 0u);
  EXPECT_GT(dos::cpcFreeRecords(2), 0u);
}

}  // namespace

namespace {

// A replacement closed without being committed leaves nothing of itself,
// and the old file as it was; committed, it takes the name. The handle
// table learns of the replacement only through the handle's close hook.
TEST_F(Files, AReplacementClosedUncommittedLeavesNothing) {
  struct Case {
    const char* what;
    bool oldFile;
    bool commit;
  };
  for (const Case& c : {Case{"new name, dropped", false, false}, Case{"old file, dropped", true, false},
                        Case{"new name, committed", false, true}, Case{"old file, committed", true, true}}) {
    SCOPED_TRACE(c.what);
    HostTree here;
    dos::configureDrives("C=" + here.root());
    if (c.oldFile) here.file("out.txt", "old");
    const dos::Handle out = dos::createReplacement("OUT.TXT");
    ASSERT_NE(out, dos::NoHandle);
    ASSERT_EQ(dos::writeFile(out, "new bytes", 9), 9);
    if (c.commit) {
      EXPECT_TRUE(dos::commitReplacement(out));
    } else {
      EXPECT_TRUE(dos::closeFile(out));
    }
    const std::string expected = c.commit ? "new bytes" : c.oldFile ? "old" : "";
    if (expected.empty()) {
      EXPECT_EQ(here.names(), "");
    } else {
      EXPECT_EQ(here.names(), "out.txt");
      EXPECT_EQ(here.read("out.txt"), expected);
    }
    // The handle's slot is free again, and a plain file closed later is
    // not taken for the replacement.
    const dos::Handle plain = dos::createFile("PLAIN.TXT");
    ASSERT_NE(plain, dos::NoHandle);
    EXPECT_TRUE(dos::closeFile(plain));
    EXPECT_TRUE(here.exists("plain.txt"));
  }
}

}  // namespace
