// Drives, current directories and DOS path resolution: names found with
// case ignored, new names created in lower case, each drive's own current
// directory, and no DOS path above a drive's root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/dos.h"
#include "platform/host/paths.h"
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

// How each kind of link resolves: one that stays inside the drive is
// replaced by its target (hostPath and components hold no link), one that
// leads out, dangles or loops escapes, and the link entry itself is kept
// for what acts on the entry.
TEST_F(DrivesAndPaths, LinksResolveOnlyWhileTheyStayInsideTheDrive) {
  HostTree outside;
  outside.file("data.txt", "outside");
  tree.dir("sub/deep");
  tree.file("sub/real.txt", "inside");
  const std::string root = dos::host::hostPathOf(2, {});
  tree.link("rel", "sub/real.txt");
  tree.link("sub/deep/up", "../real.txt");
  tree.link("abs", root + "/sub");
  tree.link("alias", root + "/sub/../sub/./real.txt");   // another spelling of the folder
  tree.link("chain", "rel");
  tree.link("out", outside.root());
  tree.link("outfile", outside.path("data.txt"));
  tree.link("climb", "../data.txt");
  outside.link("c", root);   // the drive's folder under a name of the host
  tree.link("hostname", outside.path("c/sub/real.txt"));
  tree.link("hostnew", outside.path("c/sub/new.txt"));
  tree.link("sub/above", "../../x");
  tree.link("dangle", "missing.txt");
  tree.link("loop", "loop");
  tree.link("via", "out/data.txt");

  struct Case {
    const char* path;
    bool escapes;
    const char* hostBelowRoot;   // hostPath below the root when it does not escape
    const char* linkEntry;       // "" when the last component is no link
  };
  const Case cases[] = {
      {"REL", false, "/sub/real.txt", "/rel"},
      {"SUB\\DEEP\\UP", false, "/sub/real.txt", "/sub/deep/up"},
      {"ABS\\REAL.TXT", false, "/sub/real.txt", ""},
      {"ABS\\DEEP\\..\\NEW.TXT", false, "/sub/new.txt", ""},
      {"ALIAS", false, "/sub/real.txt", "/alias"},
      {"CHAIN", false, "/sub/real.txt", "/chain"},
      {"HOSTNAME", false, "/sub/real.txt", "/hostname"},
      {"HOSTNEW", true, "", "/hostnew"},   // dangles, though inside
      {"OUT", true, "", "/out"},
      {"OUT\\DATA.TXT", true, "", ""},
      {"OUT\\NEW.TXT", true, "", ""},
      {"OUTFILE", true, "", "/outfile"},
      {"CLIMB", true, "", "/climb"},
      {"SUB\\ABOVE", true, "", "/sub/above"},
      {"DANGLE", true, "", "/dangle"},
      {"LOOP", true, "", "/loop"},
      {"VIA", true, "", "/via"},
  };
  for (const Case& c : cases) {
    const std::optional<dos::host::ResolvedPath> path = dos::host::resolvePath(c.path);
    ASSERT_TRUE(path.has_value()) << c.path;
    EXPECT_EQ(path->escapes, c.escapes) << c.path;
    EXPECT_EQ(dos::pathLeavesDrive(c.path), c.escapes) << c.path;
    EXPECT_EQ(path->hostPath, c.escapes ? "" : root + c.hostBelowRoot) << c.path;
    if (!c.escapes) {
      EXPECT_EQ(dos::host::hostPathOf(2, path->components), path->hostPath) << c.path;
    }
    EXPECT_EQ(path->linkEntry, *c.linkEntry == '\0' ? "" : root + c.linkEntry) << c.path;
    // An entry exists when it is no name to create, or is the link itself.
    const bool created = std::string_view(c.path).ends_with("NEW.TXT");
    EXPECT_EQ(path->exists, c.escapes ? *c.linkEntry != '\0' : !created) << c.path;
  }

  // A directory entered through a link inside the drive is its target; one
  // through a link out of the drive cannot be entered.
  ASSERT_TRUE(dos::changeDirectory("ABS"));
  EXPECT_EQ(dos::currentDirectory(0), "SUB");
  EXPECT_FALSE(dos::changeDirectory("\\OUT"));
  EXPECT_EQ(dos::currentDirectory(0), "SUB");
  EXPECT_EQ(outside.read("data.txt"), "outside");
}

// Changing directory trusts what the walk learnt of the last component
// instead of looking at the host again; only a folder may be so trusted,
// and only a folder may be entered, however the path reaches it.
TEST_F(DrivesAndPaths, OnlyFoldersAreEnteredHoweverThePathReachesThem) {
  tree.dir("sub/deep");
  tree.file("sub/file.txt", "x");
  tree.link("dirlink", "sub/deep");
  tree.link("filelink", "sub/file.txt");
  tree.link("rootlink", ".");
  const struct {
    const char* path;
    bool folder;
  } cases[] = {
      {"\\SUB", true},          {"\\SUB\\DEEP", true},       {"\\SUB\\DEEP\\..", true}, {"\\.", true},
      {"\\DIRLINK", true},      {"\\ROOTLINK", true},         {"\\SUB\\FILE.TXT", false},
      {"\\FILELINK", false},    {"\\SUB\\FILE.TXT\\.", false}, {"\\SUB\\MISSING", false},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(dos::changeDirectory("\\"));
    EXPECT_EQ(dos::changeDirectory(c.path), c.folder) << c.path;
    const std::optional<dos::host::ResolvedPath> path = dos::host::resolvePath(c.path);
    if (path && path->knownDirectory) {
      EXPECT_TRUE(c.folder) << c.path << " taken for a folder";
    }
  }
  // The walk from the current directory knows its parent for a folder.
  ASSERT_TRUE(dos::changeDirectory("\\SUB\\DEEP"));
  EXPECT_TRUE(dos::changeDirectory(".."));
  EXPECT_EQ(dos::currentDirectory(0), "SUB");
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
