// The patch areas of the program file: a copy of the program with its
// OptionBlock or an escape-sequence field changed in place starts with the
// patched defaults. The blocks are found by their markers, as a patching
// tool finds them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/scenario.h"
#include "shell/spine_text.h"

namespace {

// A file that cannot be opened gives an empty string, which then shows as a marker that is not
// found.
std::string readBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The single place of a marker (with its NUL) in the program file.
std::size_t findMarker(const std::string& program, const std::string& marker) {
  // The NUL is appended as a counted string, since a plain "\0" literal would add nothing. Both
  // start markers have 15 characters, so with the NUL they fill 16 bytes and the data begins at
  // offset 16.
  const std::string withNul = marker + std::string(1, '\0');
  const std::size_t at = program.find(withNul);
  EXPECT_NE(at, std::string::npos) << marker;
  // If the first search failed, at + 1 wraps to 0 and this search finds nothing either, so only
  // the missing marker is reported.
  EXPECT_EQ(program.find(withNul, at + 1), std::string::npos) << marker << " appears twice";
  return at;
}

// Writes a copy of the program with patch applied; answers its path.
template <typename Patch>
std::string patchedCopy(const scenario::Tree& tree, Patch patch) {
  std::string program = readBinary(VORDEL_BINARY);
  // The patch must keep the length of the program, or everything behind the change would move.
  patch(program);
  const std::string path = tree.scratch() + "/vordel-patched";
  // The temporary stream is flushed and closed at the end of this statement, before the copy is
  // made executable and run.
  std::ofstream(path, std::ios::binary) << program;
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(ShellPatchAreas, OptionBlockLayout) {
  const std::string program = readBinary(VORDEL_BINARY);
  const std::size_t block = findMarker(program, "Option Start-->");
  // An npos result plus 16 would wrap to 15 and compare unrelated bytes, so the test stops here.
  ASSERT_NE(block, std::string::npos);
  // The numbers are 16 bits, low byte first: 50 00 is 80 and 18 00 is 24. The flag byte follows at
  // offset 20, the pad at 21, and the end marker at 16 + 6 = 22.
  EXPECT_EQ(program.substr(block + 16, 6), std::string("\x50\x00\x18\x00\x00\x00", 6));   // 80, 24, 0, pad
  EXPECT_EQ(program.substr(block + 22, 16), std::string("<--Option End. \0", 16));
  const std::size_t escapes = findMarker(program, "Escape Start-->");
  ASSERT_NE(escapes, std::string::npos);
  // Each field holds a sequence, its NUL and blanks up to 11 bytes; the last has 12. So the end
  // marker lies at 16 + 5 * 11 + 12 = 83. On, off and clear for the ANSI terminal come first, then
  // the same three for the other kind.
  EXPECT_EQ(program.substr(escapes + 16, 11), std::string("\x1b[7m\0      ", 11));
  EXPECT_EQ(program.substr(escapes + 27, 11), std::string("\x1b[0m\0      ", 11));
  EXPECT_EQ(program.substr(escapes + 38, 11), std::string("\x1b[H\x1b[2J\0   ", 11));
  EXPECT_EQ(program.substr(escapes + 49, 11), std::string("\x1bp\0        ", 11));
  EXPECT_EQ(program.substr(escapes + 60, 11), std::string("\x1bq\0        ", 11));
  EXPECT_EQ(program.substr(escapes + 71, 12), std::string("\x1b" "E\0         ", 12));
  EXPECT_EQ(program.substr(escapes + 83, 16), std::string("<--Escape End. \0", 16));
}

TEST(ShellPatchAreas, PatchedTimestampsStayOnThroughTheToggle) {
  // 2 becomes 3 and then 2 again: both are on.
  scenario::Tree tree;
  tree.file("a", "x", "", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
  scenario::Run run;
  run.program = patchedCopy(tree, [](std::string& program) {
    // Offset 20 is the 16-byte marker plus two 16-bit numbers. Any value but 0 starts with the
    // long layout, so the first entry line already has its timestamp.
    program[findMarker(program, "Option Start-->") + 20] = 2;
  });
  run.keys = "IIX";
  scenario::Result r = scenario::run(tree, run);
  const std::string line = "\n   1. C:A       .         2K         1 .... 24 Aug 87   1:45p : ";
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(spine::maskFree(r.output), spine::banner("C:\\", "C:????????.???", 2, 1) + line +
                                           "I\n      Timestamps are On." + line + "I\n      Timestamps are On." + line +
                                           "X\n    ")
      << scenario::visible(r.output);
}

TEST(ShellPatchAreas, PatchedReverseVideoSequences) {
  scenario::Tree tree;
  // The R attribute shows as reverse video on the first letter of the extension, so the patched
  // sequences must enclose the T.
  tree.file("a.txt", "x", "R");
  scenario::Run run;
  run.program = patchedCopy(tree, [](std::string& program) {
    const std::size_t escapes = findMarker(program, "Escape Start-->");
    program.replace(escapes + 16, 11, std::string("<<\0        ", 11));
    // Ten characters and the NUL fill all 11 bytes, the longest text that still ends inside its
    // field.
    program.replace(escapes + 27, 11, std::string("0123456789\0", 11));   // a full field
  });
  run.keys = "X";
  scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(spine::maskFree(r.output),
            spine::banner("C:\\", "C:????????.???", 2, 1) + "\n   1. C:A       .<<T0123456789XT      2K : X")
      << scenario::visible(r.output);
}

TEST(ShellPatchAreas, HelpAndVersion) {
  scenario::Tree tree;
  scenario::Run run;
  run.args = {"--version"};
  scenario::Result version = scenario::run(tree, run);
  EXPECT_EQ(version.status, 0);
  // The version macro is joined to its neighbours at compile time, so it must expand to a string
  // literal.
  EXPECT_EQ(version.output, "VORDEL 3 - Version 1.020  08/24/87 (" VORDEL_VERSION_TEXT ")\n");
  run.args = {"--help"};
  scenario::Result help = scenario::run(tree, run);
  EXPECT_EQ(help.status, 0);
  for (const char* part : {"Usage: vordel [drive:][directory][mask]", "VORDEL_DRIVES", "VORDEL_PRINTER", "VORDEL_EMS", "Press ?"})
    EXPECT_NE(help.output.find(part), std::string::npos) << part;
}

}  // namespace
