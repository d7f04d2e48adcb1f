// The help screen byte for byte, with the tagged count, the totals and the
// copy buffer; Z on directory entries, which logs them and starts again at
// the banner; Z on a plain file, which does nothing.
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"
#include "shell/spine_text.h"

namespace {

using spine::maskFree;

// The comparison is byte for byte, so each tab, run of blanks and \r\n counts. A change to the
// program's help text must be repeated here exactly.
const std::string HelpScreen =
    "\r\t\t       Vordelix 3 Version 1.020  08/24/87\r\n"
    "\r\n"
    "  - Utility -\t\t\t\t   - File functions -\r\n"
    "?\tThis help screen\t\t B\tMove back one file\r\n"
    "!\tEscape to DOS\t\t\t C\tCopy current file\r\n"
    ".\tCreate new directory\t\t D\tDelete current file/directory\r\n"
    "I\tTimestamp display toggle\t F\tFind file/directory\r\n"
    "L\tLog to new disk/directory\t J\tJump to file number\r\n"
    "S\tCheck remaining space\t\t R\tRename file/directory\r\n"
    "X\tExit to DOS\t\t\t V\tView file\r\n"
    "Z\tZoom into archive/directory      P\tPrint file\r\n"
    "\r\n"
    "\t\t\t      - Mass operations -\r\n"
    "A\tRetag files\t\t\t E\tErase tagged/untagged files\r\n"
    "T\tTag current file\t\t M\tMass copy tagged files\r\n"
    "U\tUntag current file\t\t Q\tSqueeze/Unsqueeze tagged files\r\n"
    "W\tWildcard tag files\t\t Y\tSet attributes on tagged files\r\n";

// Two T's tag A and B and leave entry 3 current, so the screen after ? must count 2 tagged files
// and then show entry 3 again. The two totals round differently: A of 1 byte adds 2K and 1K, B of
// 3,000 bytes adds 4K and 3K, which gives 6K and 4K. The banner's 12K is 2 + 4 + 6 over all files,
// while its 4 entries include the directory.
TEST(ShellHelp, ScreenStatusTagsAndBuffer) {
  scenario::Tree tree;
  tree.file("a", "x");
  tree.file("b", std::string(3000, 'b'));
  tree.file("c", std::string(5000, 'c'));
  tree.dir("sub");
  struct HelpCase {
    const char* os;
    std::string clear;
  };
  // An OS value of CPCDOS 4.1 must switch the clear sequence. The literal is split before E
  // because E is a hex digit and would otherwise be read as part of the \x escape.
  const HelpCase cases[] = {{nullptr, "\x1b[H\x1b[2J"}, {"CPCDOS 4.1", "\x1b" "E"}};
  for (const HelpCase& c : cases) {
    scenario::Run run;
    run.keys = "TT?X";
    if (c.os != nullptr) run.env = {{"OS", c.os}};
    scenario::Result r = scenario::run(tree, run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskFree(r.output),
              spine::banner("C:\\", "C:????????.???", 12, 4) +
                  "\n   1. C:A       .         2K : T  Tagged files =      2K (     1K)."
                  "\n   2. C:B       .         4K : T  Tagged files =      6K (     4K)."
                  "\n   3. C:C       .         6K : ?\n" +
                  c.clear + HelpScreen + spine::status("C:\\", "C:????????.???", 12, 4) +
                  "  2  Tagged files =      6K (     4K).     63K used for memory buffer.\n"
                  "\n   3. C:C       .         6K : X")
        << scenario::visible(r.output);
  }
}

// The keys visit SUB, SUB again, the root and SUB once more, and every log prints a fresh banner
// and starts at entry 1. A step that failed to log, or kept the old position, would show up as a
// missing banner or a wrong entry line.
TEST(ShellZoom, DirectoryEntriesLogAndRestart) {
  scenario::Tree tree;
  tree.file("a.txt", "x");
  tree.file("sub/b.txt", "x");
  const std::string rootStatus = spine::banner("C:\\", "C:????????.???", 2, 2);
  // Directories count as entries but add nothing to the K total: SUB holds ".", ".." and B.TXT, so
  // 3 entries and 2K.
  const std::string subStatus = spine::banner("C:\\SUB", "C:????????.???", 2, 3);
  const std::string dot = "\n   1.  <.       " + spine::rev('.') + "   >        : ";
  const std::string dotDot = "\n   2.  <..      " + spine::rev('.') + "   >        : ";
  const std::string aLine = "\n   1. C:A       .TXT      2K : ";
  const std::string subLine = "\n   2.  <SUB     " + spine::rev('.') + "   >        : ";
  const std::string bLine = "\n   3. C:B       .TXT      2K : ";
  const std::string jump = "J  Number to jump to (or +rel) ? ";
  scenario::Run run;
  run.cwd = "sub";
  // Z on a file does nothing; Z on "." reads the same directory again, from
  // entry 1; Z on ".." goes to the parent; Z on SUB goes in.
  run.keys = "J3\rZJ1\rz zZ zX";
  scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(maskFree(r.output), subStatus + dot + jump + "3\n" + bLine + "Z" + bLine + jump + "1\n" + dot + "z\n\n" +
                                    subStatus + dot + " " + dotDot + "z\n\n" + rootStatus + aLine + "Z" + aLine + " " +
                                    subLine + "z\n\n" + subStatus + dot + "X")
      << scenario::visible(r.output);
}

}  // namespace
