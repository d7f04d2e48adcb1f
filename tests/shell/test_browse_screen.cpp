// The start-up screen and the current-entry line, run for real: banner and
// status, the short and the long layout of files and directories, the
// attribute marks in reverse video on an ANSI terminal and on the
// Concurrent PC DOS console, and the state without entries.
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"
#include "shell/spine_text.h"

namespace {

using scenario::DosStamp;
using spine::maskFree;

// Files of every kind the line marks: archive clear, read-only, hidden,
// system, a dotfile (hidden on the host), a long host name (its alias) and
// a directory.
void mixedTree(scenario::Tree& tree) {
  tree.file("readme", "0123456789", "", DosStamp{1987, 8, 24, 13, 45, 10});
  tree.file("a.txt", "x", "", DosStamp{1990, 1, 1, 0, 30, 0});
  tree.file("big.dat", std::string(3000, 'b'), "-A", DosStamp{1999, 12, 31, 23, 59, 58});
  tree.file("ro.com", std::string(2049, 'r'), "R", DosStamp{2024, 2, 29, 12, 5, 0});
  tree.file("sys.bin", "s", "HS", DosStamp{2000, 6, 1, 9, 7, 0});
  tree.file("Long Host Name.text", "", "", DosStamp{2001, 3, 4, 5, 6, 0});
  tree.file(".profile", "p", "", DosStamp{2001, 3, 4, 5, 6, 0});
  tree.dir("sub", "", DosStamp{1995, 5, 5, 17, 0, 0});
}

// Every entry once in the short layout, I, then every entry in the long
// layout; on and off frame each reverse-video character.
std::string mixedWalk(const std::string& on, const std::string& off) {
  auto rv = [&](const std::string& text) {
    std::string out;
    for (char ch : text) out += on + ch + off;
    return out;
  };
  return spine::banner("C:\\", "C:????????.???", 16, 8) +
         "\n   1. C:A       .TXT      2K :  "
         "\n   2. C:BIG     " + rv(".") + "DAT      4K :  "
         "\n   3. C:LONGHO~1.TEX      0K :  "
         "\n   4. C:PROFIL~1. " + rv(" ") + "       2K :  "
         "\n   5. C:README  .         2K :  "
         "\n   6. C:RO      ." + rv("C") + "OM      4K :  "
         "\n   7.  <SUB     " + rv(".") + "   >        :  "
         "\n   8. C:SYS     .B" + rv("IN") + "      2K :  "
         "\n"
         "\n   1. C:A       .TXT      2K : I  Timestamps are On."
         "\n   1. C:A       .TXT      2K         1 ....  1 Jan 90  12:30a :  "
         "\n   2. C:BIG     " + rv(".") + "DAT      4K      3000 A... 31 Dec 99  11:59p :  "
         "\n   3. C:LONGHO~1.TEX      0K         0 ....  4 Mar 01   5:06a :  "
         "\n   4. C:PROFIL~1. " + rv(" ") + "       2K         1 ..H.  4 Mar 01   5:06a :  "
         "\n   5. C:README  .         2K        10 .... 24 Aug 87   1:45p :  "
         "\n   6. C:RO      ." + rv("C") + "OM      4K      2049 .R.. 29 Feb 24  12:05p :  "
         "\n   7.  <SUB     " + rv(".") + "   >                0 A...  5 May 95   5:00p :  "
         "\n   8. C:SYS     .B" + rv("IN") + "      2K         1 ..HS  1 Jun 00   9:07a :  "
         "\n"
         "\n   1. C:A       .TXT      2K         1 ....  1 Jan 90  12:30a : X"
         "\n    ";
}

TEST(ShellBrowseScreen, BothLayoutsUnderEachTerminalKind) {
  struct TerminalCase {
    const char* os;   // nullptr: OS unset
    std::string on, off;
  };
  const TerminalCase cases[] = {
      {nullptr, "\x1b[7m", "\x1b[0m"},
      {"MSDOS", "\x1b[7m", "\x1b[0m"},
      {"cpcdos 4.1", "\x1b[7m", "\x1b[0m"},   // the test is case-sensitive
      {"CPCDOS 4.1", "\x1bp", "\x1bq"},
      {"CPCDOS 3.1", "\x1bp", "\x1bq"},       // only the sequences change
  };
  for (const TerminalCase& c : cases) {
    scenario::Tree tree;
    mixedTree(tree);
    scenario::Run run;
    run.keys = "        I        X";
    if (c.os != nullptr) run.env = {{"OS", c.os}};
    scenario::Result r = scenario::run(tree, run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskFree(r.output), mixedWalk(c.on, c.off))
        << "OS=" << (c.os ? c.os : "(unset)") << "\n" << scenario::visible(r.output);
    EXPECT_EQ(r.errors, "");
  }
}

TEST(ShellBrowseScreen, NoFilesAcceptsOnlyHelpLogSpaceAndExit) {
  // Both an empty directory and a mask that matches nothing give the state
  // without entries; keys other than ?, L, S and X only show it again.
  struct NoFilesCase {
    const char* arg;
    std::string status;
  };
  const NoFilesCase cases[] = {
      {nullptr, spine::banner("C:\\", "C:????????.???", 0, 0)},
      {"*.XYZ", spine::banner("C:\\", "C:????????.XYZ", 0, 0)},
  };
  for (const NoFilesCase& c : cases) {
    scenario::Tree tree;
    if (c.arg != nullptr) tree.file("a.txt", "x");
    scenario::Run run;
    run.keys = "T\r BJ1\rZs\nX";
    if (c.arg != nullptr) run.args = {c.arg};
    scenario::Result r = scenario::run(tree, run);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskFree(r.output), c.status +
                                      "\nNo files.T\nNo files.\r\nNo files. \nNo files.B\nNo files.J\nNo files.1"
                                      "\nNo files.\r\nNo files.Z\nNo files.s  Which drive? \n\nNo files.X")
        << scenario::visible(r.output);
  }
}

}  // namespace

namespace {

TEST(ShellBrowseScreen, AbandonedCommandShowsTheSameEntryAgain) {
  // V on a link whose target is gone cannot open it: the error abandons the
  // command, and the loop shows the same entry and goes on from there.
  scenario::Tree tree;
  tree.file("a.txt", "x");
  tree.symlink("gone.txt", "nowhere");
  scenario::Result r = scenario::runWithKeys(tree, " V X");
  const std::string gone = "\n   2. C:GONE    .TXT      0K : ";
  EXPECT_EQ(r.status, 0);
  const std::string start = spine::banner("C:\\", "C:????????.???", 2, 2) + "\n   1. C:A       .TXT      2K :  " + gone + "V";
  const std::string end = "\a\nCan't open file \"GONE.TXT\".\n" + gone + " \n\n   1. C:A       .TXT      2K : X";
  const std::string output = maskFree(r.output);
  EXPECT_TRUE(output.starts_with(start) && output.ends_with(end))
      << scenario::visible(r.output);
}

}  // namespace
