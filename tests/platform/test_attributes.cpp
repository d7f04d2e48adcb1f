// Attributes, sizes and times as DOS sees host entries: read-only from the
// owner's write permission, hidden/system/archive in user.DOSATTRIB, the
// defaults for files, directories and dotfiles, 64-bit sizes, and DOS
// packed times in local time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "platform/dos.h"
#include "platform/files_attributes.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;

// Maps a new tree as drive C: before each test, so a file created as f.txt on the host is reached
// through dos:: as F.TXT. storedValue() and mode() ask the host directly, which lets a test check
// what was stored apart from what the DOS layer reports.
class Attributes : public ::testing::Test {
 protected:
  void SetUp() override { dos::configureDrives("C=" + tree.root()); }

  std::string storedValue(std::string_view relative) {
    char value[32] = {};
    const ssize_t length = getxattr(tree.path(relative).c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    return length < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(length));
  }
  mode_t mode(std::string_view relative) {
    struct stat st {};
    stat(tree.path(relative).c_str(), &st);
    return st.st_mode & 0777;
  }

  HostTree tree;
};

TEST_F(Attributes, DefaultsWithoutStoredAttributes) {
  tree.file("plain.txt");
  tree.file(".profile");
  tree.file("locked.txt");
  chmod(tree.path("locked.txt").c_str(), 0444);
  tree.dir("sub");
  tree.dir(".git");
  // Dotfiles are reached by their short names: .profile loses its dot and is cut to PROFIL before
  // ~1. Nothing is stored for these entries, so the hidden bit has to come from the leading dot.
  const struct {
    const char* path;
    std::uint8_t expected;
  } cases[] = {
      {"PLAIN.TXT", dos::AttrArchive},
      {"PROFIL~1", dos::AttrArchive | dos::AttrHidden},
      {"LOCKED.TXT", dos::AttrArchive | dos::AttrReadOnly},
      {"SUB", dos::AttrDirectory},
      {"GIT~1", dos::AttrDirectory | dos::AttrHidden},
  };
  for (const auto& c : cases) EXPECT_EQ(dos::getAttributes(c.path), c.expected) << c.path;
  // A missing file must answer nullopt, because 0 is a valid set of attributes.
  EXPECT_EQ(dos::getAttributes("MISSING"), std::nullopt);
}

TEST_F(Attributes, RoundTripThroughTheHost) {
  if (!platform_test::hasUserXattrs(tree.root())) GTEST_SKIP() << "no user extended attributes on " << tree.root();
  tree.file("f.txt");
  // The rows run in order on one file, so each must also replace the state before it: the fourth
  // has to remove the 0x00 that the third stored. 0x27 is archive 0x20, system 0x04, hidden 0x02
  // and read-only 0x01. Read-only with archive alone stores nothing and shows only in the mode
  // bits.
  const struct {
    std::uint8_t set;
    const char* stored;
    mode_t writeBits;   // of 0644
  } cases[] = {
      {dos::AttrHidden | dos::AttrArchive, "0x22", 0200},
      {dos::AttrSystem, "0x04", 0200},
      {0, "0x00", 0200},
      {dos::AttrArchive, "<none>", 0200},   // archive alone is what no stored byte means
      {dos::AttrReadOnly | dos::AttrHidden | dos::AttrSystem | dos::AttrArchive, "0x27", 0},
      {dos::AttrReadOnly | dos::AttrArchive, "<none>", 0},
      {dos::AttrArchive, "<none>", 0200},   // read-only cleared: the owner may write again
  };
  // A fixed starting mode keeps the umask out of the write bits compared below.
  chmod(tree.path("f.txt").c_str(), 0644);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.set));
    ASSERT_TRUE(dos::setAttributes("F.TXT", c.set));
    EXPECT_EQ(dos::getAttributes("F.TXT"), c.set);
    EXPECT_EQ(storedValue("f.txt"), c.stored);
    EXPECT_EQ(mode("f.txt") & 0222, c.writeBits);
  }
}

TEST_F(Attributes, SettingReadOnlyClearsEveryWriteBit) {
  tree.file("f.txt");
  chmod(tree.path("f.txt").c_str(), 0666);
  ASSERT_TRUE(dos::setAttributes("F.TXT", dos::AttrReadOnly | dos::AttrArchive));
  EXPECT_EQ(mode("f.txt"), 0444u);
  ASSERT_TRUE(dos::setAttributes("F.TXT", dos::AttrArchive));
  // Only the owner's write bit returns; the group and other bits of the earlier 0666 are not
  // restored.
  EXPECT_EQ(mode("f.txt"), 0644u);
}

TEST_F(Attributes, DirectoriesKeepTheirBitAndTakeHiddenSystem) {
  if (!platform_test::hasUserXattrs(tree.root())) GTEST_SKIP() << "no user extended attributes on " << tree.root();
  tree.dir("sub");
  ASSERT_TRUE(dos::setAttributes("SUB", dos::AttrHidden));   // the directory bit is not asked for
  EXPECT_EQ(dos::getAttributes("SUB"), dos::AttrDirectory | dos::AttrHidden);
  ASSERT_TRUE(dos::setAttributes("SUB", dos::AttrDirectory));
  EXPECT_EQ(dos::getAttributes("SUB"), dos::AttrDirectory);
  // A directory's default has no archive bit, so the bare directory bit needs no stored value,
  // whereas 0 on a file is stored as 0x00.
  EXPECT_EQ(storedValue("sub"), "<none>");
}

TEST_F(Attributes, WritingAFileSetsItsArchiveBitAgain) {
  if (!platform_test::hasUserXattrs(tree.root())) GTEST_SKIP() << "no user extended attributes on " << tree.root();
  tree.file("backed.txt", "x");
  tree.file("hidden.txt", "x");
  ASSERT_TRUE(dos::setAttributes("BACKED.TXT", 0));
  ASSERT_TRUE(dos::setAttributes("HIDDEN.TXT", dos::AttrHidden));
  // Each file leaves scope before the attributes are read. The write has to add the archive bit
  // while leaving hidden as it was.
  for (const char* name : {"BACKED.TXT", "HIDDEN.TXT"}) {
    dos::File file(dos::openFile(name, 2));
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(dos::writeFile(file.get(), "y", 1), 1);
  }
  EXPECT_EQ(dos::getAttributes("BACKED.TXT"), dos::AttrArchive);
  EXPECT_EQ(dos::getAttributes("HIDDEN.TXT"), dos::AttrHidden | dos::AttrArchive);
}

TEST_F(Attributes, CreatingOverAFileStartsItsAttributesAfresh) {
  if (!platform_test::hasUserXattrs(tree.root())) GTEST_SKIP() << "no user extended attributes on " << tree.root();
  tree.file("f.txt", "old");
  ASSERT_TRUE(dos::setAttributes("F.TXT", dos::AttrHidden | dos::AttrSystem));
  dos::File file(dos::createFile("F.TXT"));
  ASSERT_TRUE(file.isOpen());
  // The file is still open here, so the reset must be in place once createFile returns.
  EXPECT_EQ(dos::getAttributes("F.TXT"), dos::AttrArchive);
}

TEST_F(Attributes, DevicesHaveNoAttributes) {
  tree.file("nul.txt");
  EXPECT_EQ(dos::getAttributes("NUL.TXT"), std::nullopt);
  EXPECT_FALSE(dos::setAttributes("NUL.TXT", dos::AttrReadOnly));
  // The refused call must leave the host file of that name writable.
  EXPECT_EQ(mode("nul.txt") & 0200, 0200u);
}

TEST(DosTime, PacksLocalTimeClampedAndHalvesSeconds) {
  auto local = [](int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether daylight saving applies, so the packed result shows the same
    // wall-clock time that was passed in.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
  };
  // Time packs hours, minutes and halved seconds, so 31 seconds become 15. Date packs years since
  // 1980, month and day, so 1987 becomes 7. The 1975 row clamps to midnight on 1980-01-01, and
  // 2107 is the last year, its offset of 127 filling the seven year bits.
  const struct {
    std::time_t when;
    std::uint16_t time;
    std::uint16_t date;
  } cases[] = {
      {local(1987, 8, 24, 13, 45, 31), (13 << 11) | (45 << 5) | 15, (7 << 9) | (8 << 5) | 24},
      {local(1980, 1, 1, 0, 0, 0), 0, (1 << 5) | 1},
      {local(1975, 6, 1, 12, 0, 0), 0, (1 << 5) | 1},
      {local(2107, 12, 31, 23, 59, 59), (23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31},
  };
  for (const auto& c : cases) {
    std::uint16_t time = 0, date = 0;
    dos::host::packDosTime(c.when, time, date);
    EXPECT_EQ(time, c.time) << c.when;
    EXPECT_EQ(date, c.date) << c.when;
  }
  // A 32-bit time_t cannot hold the year 2200, so the upper clamp is tested only with a wider one.
  if (sizeof(std::time_t) > 4) {
    std::uint16_t time = 0, date = 0;
    dos::host::packDosTime(local(2200, 1, 1, 0, 0, 0), time, date);
    EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
  }
}

TEST_F(Attributes, SetFileTimeSetsTheModificationTime) {
  // 10:30:10, as the low five bits count steps of two seconds.
  const std::uint16_t time = (10 << 11) | (30 << 5) | 5;
  const std::uint16_t date = (9 << 9) | (3 << 5) | 7;   // 1989-03-07
  {
    dos::File file(dos::createFile("DATED.TXT"));
    ASSERT_TRUE(file.isOpen());
    ASSERT_EQ(dos::writeFile(file.get(), "abc", 3), 3);
    // Set after the write, since writing updates the host's modification time.
    ASSERT_TRUE(dos::setFileTime(file.get(), time, date));
  }
  dos::DirEntry found;
  ASSERT_TRUE(dos::findFirstPath("DATED.TXT", 0, found));
  EXPECT_EQ(found.time, time);
  EXPECT_EQ(found.date, date);
  EXPECT_EQ(found.size, 3u);
}

TEST_F(Attributes, SizesOfTwoGibibytesAndMore) {
  // Cut to 32 bits this size would read as 1 GiB + 7, so a narrow field anywhere on the way shows
  // up as a wrong value.
  const std::int64_t big = (std::int64_t{5} << 30) + 7;   // 5 GiB + 7
  {
    const int fd = open(tree.path("big.bin").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file without writing data, so on a filesystem with sparse files the 5
    // GiB take up almost no space.
    const bool sized = ftruncate(fd, big) == 0;
    close(fd);
    if (!sized) GTEST_SKIP() << "the test filesystem has no room for a sparse 5 GiB file";
  }
  dos::DirEntry found;
  ASSERT_TRUE(dos::findFirstPath("BIG.BIN", 0, found));
  EXPECT_EQ(found.size, static_cast<std::uint64_t>(big));
  dos::File file(dos::openFile("BIG.BIN", 0));
  ASSERT_TRUE(file.isOpen());
  // Origin 2 counts from the end, landing exactly on 5 GiB; origin 1 with offset 0 then reports
  // that position without moving.
  EXPECT_EQ(dos::seekFile(file.get(), 2, -7), big - 7);
  EXPECT_EQ(dos::seekFile(file.get(), 1, 0), big - 7);
  char tail[16];
  // Sixteen bytes are asked for but seven remain, so the read comes back short.
  EXPECT_EQ(dos::readFile(file.get(), tail, sizeof tail), 7);
}

}  // namespace
