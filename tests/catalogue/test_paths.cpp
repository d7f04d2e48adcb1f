// The path routines that look at the disk or parse through DOS: parseFcb,
// isDirectory, directoryPart, fullDirectory and isLoggedDirectory, on a
// small tree with a subdirectory and a second drive.
#include <gtest/gtest.h>

#include <string>

#include "catalogue/in_process.h"
#include "catalogue/paths.h"

namespace {

class CataloguePaths : public spine::CatalogueTest {
 protected:
  void SetUp() override {
    tree.file("a.txt", "x");
    tree.dir("sub");
    tree.file("sub/b.txt", "y");
    tree.addDrive('D');
    tree.dir("D:deep/er");
    tree.file("D:deep/x.txt", "z");
    open();
  }
};

TEST_F(CataloguePaths, ParseFcbFillsTheElevenCharacters) {
  struct ParseCase {
    const char* text;
    int answer;
    int drive;
    const char* name;
  };
  const ParseCase cases[] = {
      {"*.*", 0, 0, "???????????"},
      {"ABC", 0, 0, "ABC        "},
      {"abc*", 0, 0, "ABC?????   "},
      {"*.COM", 0, 0, "????????COM"},
      {"d:x.y", 0, 4, "X       Y  "},
      {"C:", 1, 3, "           "},   // a drive and no name
      {"", 1, 0, "           "},
      {" X", 1, 0, "           "},   // leading blanks are not skipped
  };
  for (const ParseCase& c : cases) {
    Fcb block;
    block.drive = 9;
    EXPECT_EQ(parseFcb(block, c.text), c.answer) << c.text;
    EXPECT_EQ(block.drive, c.drive) << c.text;
    EXPECT_EQ(std::string(block.name, 11), c.name) << c.text;
  }
  Fcb block;
  EXPECT_EQ(parseFcb(block, "Q:X"), 1);   // Q: is not mapped
}

TEST_F(CataloguePaths, IsDirectoryByFormOrByLookUp) {
  struct DirectoryCase {
    const char* path;
    bool answer;
    const char* after;   // the path as isDirectory leaves it
  };
  const DirectoryCase cases[] = {
      {"C:", true, "C:"},
      {"Q:", true, "Q:"},           // bare drive forms need no disk
      {"C:\\", true, "C:\\"},
      {"C:/", true, "C:/"},
      {"\\", true, "\\"},
      {"/", true, "/"},
      {".", true, "."},
      {"..", true, ".."},
      // Only parent steps count as a directory by their form; "..\\nosuch"
      // used to as well, and C, F and L then took a file or mask there for
      // a directory.
      {"..\\nosuch", false, "..\\nosuch"},
      {"..\\", true, "..\\"},
      {"..\\..", true, "..\\.."},
      {"../../", true, "../../"},
      {"...", false, "..."},
      {"SUB", true, "SUB"},
      {"sub\\", true, "sub"},       // one trailing separator is cut
      {"SUB/", true, "SUB"},
      {"A.TXT", false, "A.TXT"},    // a file
      {"NOSUCH", false, "NOSUCH"},
      {"NOSUCH\\", false, "NOSUCH"},
      {"*.*", false, "*.*"},
      {"SUB\\*.*", false, "SUB\\*.*"},
      {"S?B", false, "S?B"},
      {"", false, ""},
  };
  for (const DirectoryCase& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(isDirectory(path), c.answer) << c.path;
    EXPECT_EQ(path, c.after) << c.path;
  }
  // "*.*" is no directory even where the first entry is ".".
  dos::changeDirectory("SUB");
  std::string mask = "*.*";
  EXPECT_FALSE(isDirectory(mask));
}

TEST_F(CataloguePaths, DirectoryPartKeepsTheDirectoryOfASpec) {
  struct PartCase {
    const char* text;
    const char* part;
    bool isDirectory;
  };
  const PartCase cases[] = {
      {"SUB\\*.*", "SUB", true},
      {"SUB/B.TXT", "SUB", true},
      {"SUB", "SUB", true},
      {"SUB\\", "SUB", true},
      {"*.*", "", false},
      {"A.TXT", "", false},
      {"C:", "C:", true},
      {"C:*.*", "C:", true},
      {"C:\\*.TXT", "C:\\", true},
      {"\\*.*", "\\", true},
      {"..", "..", true},
      // The mask after two dots is a mask like any other; it used to be
      // kept as part of the directory.
      {"..\\*.C", "..\\", true},
      {"NOSUCH\\*.*", "NOSUCH", false},
  };
  for (const PartCase& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(directoryPart(text), c.isDirectory) << c.text;
    EXPECT_EQ(text, c.part) << c.text;
  }
}

TEST_F(CataloguePaths, FullDirectoryRestoresEveryDriveItTouches) {
  dos::changeDirectory("D:\\DEEP");
  struct FullCase {
    const char* path;
    const char* full;
  };
  const FullCase cases[] = {
      {"X.TXT", "C:\\"},
      {"SUB\\X.TXT", "C:\\SUB"},
      {"sub/", "C:\\SUB"},
      {"C:SUB\\X", "C:\\SUB"},
      {"NOSUCH\\X", "C:\\"},        // a missing directory leaves the current one
      {"D:X.TXT", "D:\\DEEP"},      // another drive's own current directory
      {"D:ER\\X.TXT", "D:\\DEEP\\ER"},
      {"d:\\", "D:\\"},
      {"\\SUB\\X", "C:\\SUB"},
  };
  for (const FullCase& c : cases) {
    EXPECT_EQ(fullDirectory(catalogue, c.path), c.full) << c.path;
    EXPECT_EQ(dos::currentDrive(), 2) << c.path;
    EXPECT_EQ(dos::currentDirectory(3).value_or("?"), "") << c.path;
    EXPECT_EQ(dos::currentDirectory(4).value_or("?"), "DEEP") << c.path;
  }
}

// Paths that begin with ".." and go on, from C:\SUB: resolved on the disk
// one component at a time, and never above the drive's root.
TEST_F(CataloguePaths, PathsThroughTheParentAreLookedUp) {
  ASSERT_TRUE(dos::changeDirectory("SUB"));
  catalogue.currentDir = "C:\\SUB";
  struct ParentCase {
    const char* path;
    bool directory;     // isDirectory
    const char* part;   // directoryPart
    const char* full;   // fullDirectory
  };
  const ParentCase cases[] = {
      {"..", true, "..", "C:\\"},
      {"..\\", true, "..\\", "C:\\"},
      {"..\\A.TXT", false, "..\\", "C:\\"},
      {"..\\NEW.TXT", false, "..\\", "C:\\"},
      {"..\\SUB", true, "..\\SUB", "C:\\SUB"},
      {"../sub/", true, "../sub", "C:\\SUB"},
      {"..\\SUB\\*.TXT", false, "..\\SUB", "C:\\SUB"},
      {"..\\*.TXT", false, "..\\", "C:\\"},
      {"..\\..\\..\\A.TXT", false, "..\\..\\..\\", "C:\\"},   // no higher than the root
      {"..\\NOSUCH\\X", false, "..\\NOSUCH", "C:\\SUB"},       // missing: the current one
  };
  for (const ParentCase& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(isDirectory(path), c.directory) << c.path;
    std::string part = c.path;
    directoryPart(part);
    EXPECT_EQ(part, c.part) << c.path;
    EXPECT_EQ(fullDirectory(catalogue, c.path), c.full) << c.path;
    EXPECT_EQ(dos::currentDirectory(0).value_or("?"), "SUB") << c.path;
  }
  EXPECT_FALSE(isLoggedDirectory(catalogue, "..\\NEW.TXT"));
  EXPECT_TRUE(isLoggedDirectory(catalogue, "..\\SUB\\NEW.TXT"));
}

TEST_F(CataloguePaths, IsLoggedDirectoryAndTheZoomedCase) {
  EXPECT_TRUE(isLoggedDirectory(catalogue, "NEW.TXT"));   // a bare name: the logged directory
  EXPECT_TRUE(isLoggedDirectory(catalogue, "c:\\new.txt"));
  EXPECT_FALSE(isLoggedDirectory(catalogue, "SUB\\NEW.TXT"));
  EXPECT_FALSE(isLoggedDirectory(catalogue, "D:NEW.TXT"));
  catalogue.zoomState = ZoomState::Zoomed;
  EXPECT_FALSE(isLoggedDirectory(catalogue, "SUB\\NEW.TXT"));
  EXPECT_EQ(catalogue.zoomState, ZoomState::Zoomed);
  EXPECT_FALSE(isLoggedDirectory(catalogue, "NEW.TXT"));   // while zoomed: marked for a new log
  EXPECT_EQ(catalogue.zoomState, ZoomState::MemberWritten);
}

// Each catalogue answers from its own figures: logging a second one into
// SUB, and marking it zoomed, leaves the test's catalogue at C:\ and not
// zoomed, and a file written into C:\ marks only the zoomed one.
TEST_F(CataloguePaths, TwoCataloguesKeepTheirOwnState) {
  Catalogue other;
  other.loggedDrive = 2;
  ASSERT_TRUE(logDirectory(other, store, "SUB"));
  EXPECT_EQ(other.currentDir, "C:\\SUB");
  EXPECT_EQ(catalogue.currentDir, "C:\\");
  EXPECT_EQ(catalogue.logSpec, "C:*.*");
  EXPECT_TRUE(isLoggedDirectory(other, "B.TXT"));
  EXPECT_FALSE(isLoggedDirectory(other, "C:\\NEW.TXT"));
  EXPECT_TRUE(isLoggedDirectory(catalogue, "C:\\NEW.TXT"));

  other.currentDir = "C:\\";
  other.zoomState = ZoomState::Zoomed;
  EXPECT_FALSE(isLoggedDirectory(other, "C:\\NEW.TXT"));
  EXPECT_EQ(other.zoomState, ZoomState::MemberWritten);
  EXPECT_EQ(catalogue.zoomState, ZoomState::Off);
  EXPECT_TRUE(isLoggedDirectory(catalogue, "C:\\NEW.TXT"));
}

}  // namespace
