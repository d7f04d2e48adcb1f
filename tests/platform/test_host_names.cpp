// The services behind a copy that keeps its source's host name: the host
// name behind a listed entry, the entry a host name finds in a directory
// (exact spelling first, then case ignored, never by 8.3 name), and a new
// file made under a host name exactly, which is never a device.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host_tree.h"

namespace {

using platform_test::HostTree;
using platform_test::ScopedEnv;

class HostNames : public ::testing::Test {
 protected:
  void SetUp() override { dos::configureDrives("C=" + tree.root()); }
  HostTree tree;
};

TEST_F(HostNames, BehindAListedName) {
  tree.file("con.log", "console log");
  tree.file("Meeting Notes.txt");
  tree.file("plain.txt");
  tree.link("Short.lnk", "plain.txt");
  tree.dir("SUB");
  struct Case {
    const char* path;
    std::optional<std::string> hostName;
  };
  const std::vector<Case> cases = {
      {"CON~1.LOG", "con.log"},             // the alias reaches the file
      {"MEETIN~1.TXT", "Meeting Notes.txt"},
      {"PLAIN.TXT", "plain.txt"},
      {"C:\\SUB", "SUB"},
      {"SHORT.LNK", "Short.lnk"},           // a link: its own name, not its target's
      {"CON.LOG", std::nullopt},            // a device name names the device
      {"NOSUCH.TXT", std::nullopt},
      {"C:\\", std::nullopt},               // a root has no name
  };
  for (const Case& c : cases) EXPECT_EQ(dos::hostNameOf(c.path), c.hostName) << c.path;
}

TEST_F(HostNames, FoundInADirectoryByHostNameAlone) {
  tree.dir("OUT");
  tree.file("OUT/MEETING NOTES.TXT");   // MEETIN~1.TXT: first in host-name order
  tree.file("OUT/Meeting Minutes.txt"); // MEETIN~2.TXT
  tree.file("OUT/notes.txt");
  tree.file("OUT/NOTES.TXT");
  tree.file("OUT/con.log");
  tree.dir("OUT/Folder");
  struct Case {
    const char* hostName;
    const char* foundHost;   // nullptr: none found
    const char* foundDos;
  };
  const std::vector<Case> cases = {
      {"Meeting Notes.txt", "MEETING NOTES.TXT", "MEETIN~1.TXT"},   // case ignored: that file's spelling
      {"Meeting Minutes.txt", "Meeting Minutes.txt", "MEETIN~2.TXT"},
      {"notes.txt", "notes.txt", nullptr},                           // the exact spelling first
      {"Notes.Txt", "NOTES.TXT", nullptr},                           // else the first in host-name order
      {"CON.LOG", "con.log", "CON~1.LOG"},                           // a host name, no device
      {"folder", "Folder", "FOLDER"},
      {"meetin~1.txt", nullptr, nullptr},   // another entry's alias is no host name of it
      {"new file.txt", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<dos::HostEntry> found;
    ASSERT_TRUE(dos::findHostName("C:\\OUT", c.hostName, found)) << c.hostName;
    if (c.foundHost == nullptr) {
      EXPECT_FALSE(found) << c.hostName << " found " << found->hostName;
      continue;
    }
    ASSERT_TRUE(found) << c.hostName;
    EXPECT_EQ(found->hostName, c.foundHost) << c.hostName;
    if (c.foundDos != nullptr) {
      EXPECT_EQ(found->dosName, c.foundDos) << c.hostName;
    }
    // The 8.3 name reaches the entry found.
    EXPECT_EQ(dos::hostNameOf("C:\\OUT\\" + found->dosName), c.foundHost) << c.hostName;
  }

  // A directory that is not there, or is a file, cannot be looked in.
  std::optional<dos::HostEntry> untouched = dos::HostEntry{"kept", "KEPT"};
  EXPECT_FALSE(dos::findHostName("C:\\NOSUCH", "notes.txt", untouched));
  EXPECT_FALSE(dos::findHostName("C:\\OUT\\NOTES.TXT", "notes.txt", untouched));
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->hostName, "kept");
}

// Writes text through a new file made in directory under hostName and puts
// it in place; false when the file cannot be made.
bool writeNamed(std::string_view directory, std::string_view hostName, std::string_view text) {
  dos::File out(dos::createReplacementIn(directory, hostName));
  if (!out.isOpen()) return false;
  EXPECT_EQ(dos::writeFile(out.get(), text.data(), text.size()), static_cast<long>(text.size()));
  return dos::commitReplacement(out.release());
}

TEST_F(HostNames, NewFilesTakeTheHostNameExactly) {
  tree.dir("OUT");
  const std::string printed = tree.path("printed");
  ScopedEnv printer("VORDEL_PRINTER", printed.c_str());
  // Device names, upper case and what typed names could not hold are all
  // plain file names here.
  for (const char* name : {"con.log", "NUL", "PRN.TXT", "UPPER.TXT", "Meeting Notes.txt", "a\\b.txt", "wild*.?"}) {
    EXPECT_TRUE(writeNamed("C:\\OUT", name, name)) << name;
    EXPECT_EQ(tree.read(std::string("OUT/") + name), name);
  }
  EXPECT_EQ(tree.names("OUT"), "Meeting Notes.txt|NUL|PRN.TXT|UPPER.TXT|a\\b.txt|con.log|wild*.?");
  EXPECT_FALSE(tree.exists("printed"));   // nothing went to the printer
}

TEST_F(HostNames, NewFilesRefuseWhatIsNoFileName) {
  tree.dir("OUT");
  tree.file("OUT/old.txt", "old");
  tree.dir("OUT/Folder");
  tree.link("OUT/link.txt", "old.txt");
  const std::string tooLong(256, 'x');
  for (const std::string& name : {std::string(), std::string("."), std::string(".."), std::string("sub/a.txt"),
                                  std::string("nul\0byte", 8), tooLong, std::string("Folder"),
                                  std::string("link.txt")}) {
    EXPECT_FALSE(writeNamed("C:\\OUT", name, "new")) << name;
  }
  EXPECT_FALSE(writeNamed("C:\\NOSUCH", "a.txt", "new"));
  EXPECT_FALSE(writeNamed("C:\\OUT\\OLD.TXT", "a.txt", "new"));   // a file is no directory
  EXPECT_EQ(tree.names("OUT"), "Folder|link.txt|old.txt");
  EXPECT_EQ(tree.read("OUT/old.txt"), "old");

  // An existing file of exactly that name is replaced; nothing is left
  // beside it.
  EXPECT_TRUE(writeNamed("C:\\OUT", "old.txt", "new"));
  EXPECT_EQ(tree.read("OUT/old.txt"), "new");
  EXPECT_EQ(tree.names("OUT"), "Folder|link.txt|old.txt");
}

// The name a writer records for an output without looking it up again is
// the one the output's entry has once it is in place, and a file that
// comes to that name while the output is written is replaced by it.
TEST_F(HostNames, AnOutputTellsTheNameItsEntryTakes) {
  tree.dir("OUT");
  tree.file("OUT/Mixed.Txt", "old");
  tree.file("OUT/Meeting Notes.txt", "old");
  tree.file("OUT/target.txt", "old");
  tree.link("OUT/Link.txt", "target.txt");
  struct Case {
    const char* path;
    const char* entry;
    const char* intruder;   // made at the host name while the output is written
  };
  const std::vector<Case> cases = {
      {"C:\\OUT\\NEW.TXT", "new.txt", nullptr},   // typed in upper case, made in lower
      {"C:\\OUT\\lower.txt", "lower.txt", nullptr},
      {"C:\\OUT\\MIXED.TXT", "Mixed.Txt", nullptr},
      {"C:\\OUT\\MEETIN~1.TXT", "Meeting Notes.txt", nullptr},
      {"C:\\OUT\\LINK.TXT", "Link.txt", nullptr},   // the link, whose target is written
      {"C:\\OUT\\LATE.TXT", "late.txt", "OUT/late.txt"},
  };
  for (const Case& c : cases) {
    const dos::ReplacementOpening opening = dos::createReplacementReading(c.path, dos::NoHandle);
    ASSERT_NE(opening.handle, dos::NoHandle) << c.path;
    EXPECT_FALSE(opening.isInput) << c.path;
    EXPECT_EQ(dos::writeFile(opening.handle, "new", 3), 3) << c.path;
    if (c.intruder != nullptr) tree.file(c.intruder, "intruder");
    ASSERT_TRUE(dos::commitReplacement(opening.handle)) << c.path;
    EXPECT_EQ(opening.entryName, c.entry) << c.path;
    EXPECT_EQ(dos::hostNameOf(c.path), std::optional<std::string>(c.entry)) << c.path;
  }
  EXPECT_EQ(tree.read("OUT/target.txt"), "new");
  EXPECT_EQ(tree.read("OUT/late.txt"), "new");
  EXPECT_EQ(tree.names("OUT"), "Link.txt|Meeting Notes.txt|Mixed.Txt|late.txt|lower.txt|new.txt|target.txt");
}

TEST_F(HostNames, ANewFileThatIsNotPutInPlaceLeavesNothing) {
  tree.dir("OUT");
  {
    dos::File out(dos::createReplacementIn("C:\\OUT", "Meeting Notes.txt"));
    ASSERT_TRUE(out.isOpen());
    EXPECT_EQ(dos::writeFile(out.get(), "part", 4), 4);
  }
  EXPECT_EQ(tree.names("OUT"), "");
}

}  // namespace
