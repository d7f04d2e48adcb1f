// Drives, current directories and DOS path resolution: names found with
// case ignored, new names created in lower case, each drive's own current
// directory, and no DOS path above a drive's root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos.h"
#include "platform/host_paths.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;

class DrivesAndPaths : public ::testing::Test {
 protected:
  void SetUp() override { dos::configureDrives("C=" + tree.root()); }

  // Writes text to a DOS path through the layer.
  bool write(std::string_view path, std::string_view text) {
    dos::File file(dos::createFile(path));
    return file.isOpen() && dos::writeFile(file.get(), text.data(), text.size()) == static_cast<long>(text.size());
  }

  HostTree tree;
};

TEST_F(DrivesAndPaths, WritingOverAnExistingNameReplacesItInPlace) {
  tree.file("foo.txt", "old");
  ASSERT_TRUE(write("FOO.TXT", "new"));
  EXPECT_EQ(tree.names(), "foo.txt");
  EXPECT_EQ(tree.read("foo.txt"), "new");
}

TEST_F(DrivesAndPaths, NewNamesGoToTheHostInLowerCaseUnlessTheyHoldLowerCase) {
  tree.dir("sub");
  ASSERT_TRUE(write("NEW.TXT", "1"));
  ASSERT_TRUE(write("MixedCase.Txt", "2"));
  ASSERT_TRUE(write("SUB\\DEEP.DAT", "3"));
  ASSERT_TRUE(dos::makeDirectory("NEWDIR"));
  ASSERT_TRUE(dos::renameFile("NEW.TXT", "RENAMED.TXT"));
  EXPECT_EQ(tree.names(), "MixedCase.Txt|newdir|renamed.txt|sub");
  EXPECT_EQ(tree.names("sub"), "deep.dat");
}

TEST_F(DrivesAndPaths, ComponentsMatchAliasesAndHostNamesWithCaseIgnored) {
  tree.dir("Long Folder Name");
  tree.file("Long Folder Name/Read Me.txt", "x");
  for (const char* path : {"LONGFO~1\\README~1.TXT", "longfo~1/readme~1.txt", "long folder name\\READ ME.TXT", "C:/Long Folder Name/Read Me.txt"}) {
    dos::File file(dos::openFile(path, 0));
    EXPECT_TRUE(file.isOpen()) << path;
  }
}

TEST_F(DrivesAndPaths, DotDotNeverClimbsAboveTheRoot) {
  tree.dir("sub/deeper");
  tree.dir("etc");
  tree.file("etc/passwd", "the tree's own");
  ASSERT_TRUE(dos::changeDirectory("\\SUB\\DEEPER"));
  dos::File file(dos::openFile("..\\..\\..\\..\\etc\\passwd", 0));
  ASSERT_TRUE(file.isOpen());
  char text[32] = {};
  EXPECT_EQ(dos::readFile(file.get(), text, sizeof text), 14);
  EXPECT_STREQ(text, "the tree's own");

  ASSERT_TRUE(dos::changeDirectory("..\\..\\..\\.."));
  EXPECT_EQ(dos::currentDirectory(0), "");
  EXPECT_EQ(dos::host::resolveHostPath("C:\\..\\..\\..\\new.txt"), tree.root() + "/new.txt");
  EXPECT_EQ(dos::host::resolveHostPath("C:/../.."), tree.root());
}

TEST_F(DrivesAndPaths, LinkInsideTheTreeIsFollowedButDotDotStaysInTheTree) {
  HostTree outside;
  outside.file("data.txt", "outside");
  tree.dir("sub");
  tree.link("sub/out", outside.root());
  dos::File file(dos::openFile("SUB\\OUT\\DATA.TXT", 0));
  EXPECT_TRUE(file.isOpen());
  ASSERT_TRUE(dos::changeDirectory("SUB\\OUT"));
  EXPECT_EQ(dos::currentDirectory(0), "SUB\\OUT");
  ASSERT_TRUE(dos::changeDirectory("..\\.."));
  EXPECT_EQ(dos::currentDirectory(0), "");
}

TEST_F(DrivesAndPaths, CurrentDirectoryAnswersInDosForm) {
  tree.dir("sub/My Projects");
  ASSERT_TRUE(dos::changeDirectory("sub\\my projects"));
  EXPECT_EQ(dos::currentDirectory(0), "SUB\\MYPROJ~1");
  EXPECT_EQ(dos::currentDirectory(3), "SUB\\MYPROJ~1");   // 3 = C
  EXPECT_FALSE(dos::changeDirectory("NOWHERE"));
  EXPECT_FALSE(dos::changeDirectory(""));
  EXPECT_EQ(dos::currentDirectory(0), "SUB\\MYPROJ~1");
}

TEST_F(DrivesAndPaths, EachDriveKeepsItsOwnCurrentDirectory) {
  HostTree second;
  second.dir("x/y");
  tree.dir("sub");
  dos::configureDrives("c=" + tree.root() + ";D=" + second.root());
  ASSERT_EQ(dos::currentDrive(), 2);

  ASSERT_TRUE(dos::changeDirectory("D:\\X"));
  EXPECT_EQ(dos::currentDrive(), 2);            // 3Bh does not change the drive
  EXPECT_EQ(dos::currentDirectory(4), "X");     // 4 = D
  EXPECT_EQ(dos::currentDirectory(3), "");
  ASSERT_TRUE(dos::changeDirectory("SUB"));

  dos::selectDrive(3);
  EXPECT_EQ(dos::currentDirectory(0), "X");
  ASSERT_TRUE(dos::changeDirectory("Y"));       // relative to D's own directory
  EXPECT_EQ(dos::currentDirectory(0), "X\\Y");
  EXPECT_EQ(dos::currentDirectory(3), "SUB");

  dos::selectDrive(16);                         // Q: is not mapped
  EXPECT_EQ(dos::currentDrive(), 3);
  EXPECT_FALSE(dos::driveExists(16));
  EXPECT_EQ(dos::currentDirectory(17), std::nullopt);
  EXPECT_FALSE(dos::host::resolvePath("Q:\\X").has_value());
}

TEST_F(DrivesAndPaths, StartDriveIsTheDeepestHoldingTheWorkingDirectory) {
  tree.dir("sub/inner");
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(tree.path("sub/inner").c_str()), 0);
  dos::configureDrives("C=/;E=" + tree.path("sub") + ";bogus;F=/no/such/dir");
  const int drive = dos::currentDrive();
  const std::optional<std::string> start = dos::currentDirectory(0);
  dos::configureDrives("F=/no/such/dir");   // nothing valid left: C=/
  const bool fallback = dos::driveExists(2) && !dos::driveExists(5);
  ASSERT_EQ(chdir(saved), 0);

  EXPECT_EQ(drive, 4);
  EXPECT_EQ(start, "INNER");
  EXPECT_TRUE(fallback);
  dos::configureDrives("C=" + tree.root());
  EXPECT_EQ(dos::currentDirectory(0), "");       // the working directory is not on C:
}

TEST_F(DrivesAndPaths, RemoveDirectory) {
  tree.dir("empty");
  tree.dir("full");
  tree.file("full/f", "x");
  tree.dir("cur");
  HostTree outside;
  outside.file("kept", "x");
  tree.link("lnk", outside.root());
  ASSERT_TRUE(dos::changeDirectory("CUR"));
  EXPECT_FALSE(dos::removeDirectory("\\CUR"));   // the current directory stays
  ASSERT_TRUE(dos::changeDirectory(".."));
  EXPECT_TRUE(dos::removeDirectory("EMPTY"));
  EXPECT_FALSE(dos::removeDirectory("FULL"));
  EXPECT_FALSE(dos::removeDirectory("\\"));
  EXPECT_TRUE(dos::removeDirectory("LNK"));      // the link goes, not what it points to
  EXPECT_EQ(tree.names(), "cur|full");
  EXPECT_TRUE(outside.exists("kept"));
}

}  // namespace
