// The dispatcher run for real: next and back with their wrap-around, J,
// I, the help screen, Z on directories, X, lower-case and extended keys,
// and the indented new line of the long layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scenario.h"
#include "shell/spine_text.h"

namespace {

using spine::maskFree;

// The short line of a one-letter file of 1 byte, entry n.
std::string fileLine(int n, char name) {
  char text[64];
  std::snprintf(text, sizeof text, "\n%4d. C:%c       .         2K : ", n, name);
  return text;
}

scenario::Result runKeys(scenario::Tree& tree, const std::string& keys, const std::string& cwd = "") {
  scenario::Run run;
  run.keys = keys;
  run.cwd = cwd;
  return scenario::run(tree, run);
}

void lettersTree(scenario::Tree& tree, int count) {
  for (int i = 0; i < count; ++i) tree.file(std::string(1, static_cast<char>('a' + i)), "x");
}

TEST(ShellDispatcher, NextAndBackWrapWithABlankLine) {
  struct WalkCase {
    int files;
    std::string keys;
    std::string after;   // the output after the banner and the first line
  };
  const WalkCase cases[] = {
      // Enter and space on the last entry show entry 1 after a blank line.
      {3, "\r \r X", "\r" + fileLine(2, 'B') + " " + fileLine(3, 'C') + "\r\n" + fileLine(1, 'A') + " " + fileLine(2, 'B') + "X"},
      // B on entry 1 shows the last entry after a blank line.
      {3, "BBBX", "B\n" + fileLine(3, 'C') + "B" + fileLine(2, 'B') + "B" + fileLine(1, 'A') + "X"},
      // One entry: each move prints a blank line and stays.
      {1, "\rB X", "\r\n" + fileLine(1, 'A') + "B\n" + fileLine(1, 'A') + " \n" + fileLine(1, 'A') + "X"},
  };
  for (const WalkCase& c : cases) {
    scenario::Tree tree;
    lettersTree(tree, c.files);
    scenario::Result r = runKeys(tree, c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskFree(r.output), spine::banner("C:\\", "C:????????.???", 2 * c.files, c.files) + fileLine(1, 'A') + c.after)
        << scenario::visible(c.keys) << "\n" << scenario::visible(r.output);
  }
}

TEST(ShellDispatcher, LowerCaseAndExtendedKeys) {
  struct KeyCase {
    std::string keys;
    std::string after;
  };
  const std::string prompt = "  Number to jump to (or +rel) ? ";
  const KeyCase cases[] = {
      {"b j2\rx", "b\n" + fileLine(3, 'C') + " \n" + fileLine(1, 'A') + "j" + prompt + "2\n" + fileLine(2, 'B') + "x"},
      {"t", "t  Tagged files =      2K (     1K)." + fileLine(2, 'B')},
      // An extended key is 0 and its scan code; neither is echoed, and the
      // scan code acts as the key it equals: Del (53h) is S, Up (48h) and
      // F1 (3Bh) are outside the table.
      {std::string("\0H", 2) + std::string("\0;", 2) + std::string("\0S", 2) + "\r",
       fileLine(1, 'A') + fileLine(1, 'A') + fileLine(1, 'A') + fileLine(1, 'A') + fileLine(1, 'A') +
           "  Which drive? \n" + fileLine(1, 'A')},
      // Keys outside the table do nothing but show the entry again.
      {"GHKNOgk#1\t", "G" + fileLine(1, 'A') + "H" + fileLine(1, 'A') + "K" + fileLine(1, 'A') + "N" + fileLine(1, 'A') +
                          "O" + fileLine(1, 'A') + "g" + fileLine(1, 'A') + "k" + fileLine(1, 'A') + "#" +
                          fileLine(1, 'A') + "1" + fileLine(1, 'A') + "\t" + fileLine(1, 'A')},
  };
  for (const KeyCase& c : cases) {
    scenario::Tree tree;
    lettersTree(tree, 3);
    scenario::Result r = runKeys(tree, c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskFree(r.output), spine::banner("C:\\", "C:????????.???", 6, 3) + fileLine(1, 'A') + c.after)
        << scenario::visible(c.keys) << "\n" << scenario::visible(r.output);
  }
}

TEST(ShellDispatcher, JumpWorkedExamples) {
  struct JumpCase {
    int from;
    std::string answer;
    int to;
  };
  const JumpCase cases[] = {
      {1, "3", 3}, {1, "0", 10}, {1, "15", 5}, {8, "+4", 2},   {5, "-12", 3},
      {5, "-15", 5}, {1, "xyz", 10}, {5, "-3", 2}, {1, "25", 5}, {4, "", 4},
  };
  const std::string prompt = "J  Number to jump to (or +rel) ? ";
  for (const JumpCase& c : cases) {
    scenario::Tree tree;
    lettersTree(tree, 10);
    const std::string from = std::to_string(c.from);
    scenario::Result r = runKeys(tree, "J" + from + "\rJ" + c.answer + "\rX");
    const std::string expected = spine::banner("C:\\", "C:????????.???", 20, 10) + fileLine(1, 'A') + prompt + from +
                                 "\n" + fileLine(c.from, static_cast<char>('A' + c.from - 1)) + prompt + c.answer +
                                 "\n" + fileLine(c.to, static_cast<char>('A' + c.to - 1)) + "X";
    EXPECT_EQ(maskFree(r.output), expected) << "answer \"" << c.answer << "\" from " << c.from << "\n"
                                            << scenario::visible(r.output);
  }
}

TEST(ShellDispatcher, TimestampsToggleAndTheIndentedLine) {
  scenario::Tree tree;
  tree.file("a", "x", "", scenario::DosStamp{1987, 8, 24, 13, 45, 10});
  tree.file("b", "x", "", scenario::DosStamp{1987, 8, 24, 0, 5, 0});
  const std::string longA = "\n   1. C:A       .         2K         1 .... 24 Aug 87   1:45p : ";
  const std::string longB = "\n   2. C:B       .         2K         1 .... 24 Aug 87  12:05a : ";
  scenario::Result r = runKeys(tree, "I \rBBJ1\rKI X");
  // With the long layout, every key but Enter, space, ? and B starts a new
  // indented line, also a key outside the table.
  EXPECT_EQ(maskFree(r.output), spine::banner("C:\\", "C:????????.???", 4, 2) + fileLine(1, 'A') +
                                    "I  Timestamps are On." + longA + " " + longB + "\r\n" + longA + "B\n" + longB +
                                    "B" + longA + "J\n      Number to jump to (or +rel) ? 1\n" + longA + "K\n    " +
                                    longA + "I\n      Timestamps are Off." + fileLine(1, 'A') + " " + fileLine(2, 'B') +
                                    "X")
      << scenario::visible(r.output);
}

}  // namespace
