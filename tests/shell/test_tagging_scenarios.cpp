// T, U, W and A run for real: the totals line after each change, the
// tagging lines of W, directories that are never tagged, the 8+3 form of
// W's mask, and the line input of its prompt.
#include <gtest/gtest.h>

#include <string>

#include "support/scenario.h"
#include "shell/spine_text.h"

namespace {

using spine::maskFree;

// Sorted: A.TXT (1 byte), ABC (1), ABC.TXT (1), ABCDEF (1), B.TXT (3000), SUB, Z.TXT (2049).
void tagTree(scenario::Tree& tree) {
  tree.file("a.txt", "x");
  tree.file("abc", "x");
  tree.file("abc.txt", "x");
  tree.file("abcdef", "x");
  tree.file("b.txt", std::string(3000, 'b'));
  tree.dir("sub");
  tree.file("z.txt", std::string(2049, 'z'));
}

const std::string Banner = spine::banner("C:\\", "C:????????.???", 16, 7);
const std::string L1 = "\n   1. C:A       .TXT      2K : ";
const std::string L1Tagged = "\n   1. C:A       .TXT      2K :*";
const std::string L2 = "\n   2. C:ABC     .         2K : ";
const std::string L3 = "\n   3. C:ABC     .TXT      2K : ";
const std::string L4 = "\n   4. C:ABCDEF  .         2K : ";
const std::string L5 = "\n   5. C:B       .TXT      4K : ";
const std::string L6 = "\n   6.  <SUB     " + spine::rev('.') + "   >        : ";
const std::string L7 = "\n   7. C:Z       .TXT      4K : ";
const std::string Prompt = "  Tag what? ";

std::string totals(int k2, int k1) {
  char text[64];
  std::snprintf(text, sizeof text, "  Tagged files = %6dK (%6dK).", k2, k1);
  return text;
}

std::string tagging(const char* verb, const char* name, const char* ext) {
  char text[64];
  std::snprintf(text, sizeof text, "\n%sagging --> C: %-8s.%-3s   ", verb, name, ext);
  return text;
}

TEST(ShellTaggingKeys, TagUntagAndTheirTotals) {
  struct TagCase {
    std::string keys;
    std::string after;   // after the banner
  };
  const TagCase cases[] = {
      // T on a 1-byte file adds 2 and 1; T again shows the same totals.
      {"TBT", L1 + "T" + totals(2, 1) + L2 + "B" + L1Tagged + "T" + totals(2, 1) + L2},
      // U on a tagged 3,000-byte file subtracts 4 and 3; U on an untagged
      // file changes nothing but still shows the totals.
      {"J5\rTBUU", L1 + "J  Number to jump to (or +rel) ? 5\n" + L5 + "T" + totals(4, 3) + L6 + "B" +
                        "\n   5. C:B       .TXT      4K :*U" + totals(0, 0) + L6 + "U" + L7},
      // T and U on a directory only advance; T on the last entry wraps.
      {"J6\rTBUT", L1 + "J  Number to jump to (or +rel) ? 6\n" + L6 + "T" + L7 + "B" + L6 + "U" + L7 + "T" + totals(4, 3) +
                       "\n" + L1},
  };
  for (const TagCase& c : cases) {
    scenario::Tree tree;
    tagTree(tree);
    scenario::Result r = scenario::runWithKeys(tree, c.keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(maskFree(r.output), Banner + c.after) << scenario::visible(c.keys) << "\n" << scenario::visible(r.output);
  }
}

TEST(ShellTaggingKeys, WildcardTagInEightPlusThreeForm) {
  struct WildCase {
    std::string answer;
    std::string lines;   // between the answer's new line and the closing new line
    bool firstTagged;    // entry 1 shows its tag mark afterwards
  };
  const WildCase cases[] = {
      // *.* tags every file, no directory.
      {"*.*", tagging("T", "A", "TXT") + totals(2, 1) + tagging("T", "ABC", "") + totals(4, 2) +
                  tagging("T", "ABC", "TXT") + totals(6, 3) + tagging("T", "ABCDEF", "") + totals(8, 4) +
                  tagging("T", "B", "TXT") + totals(12, 7) + tagging("T", "Z", "TXT") + totals(16, 10), true},
      // ABC is the name ABC with a blank extension; ABC* also ABCDEF.
      {"ABC", tagging("T", "ABC", "") + totals(2, 1), false},
      {"abc*", tagging("T", "ABC", "") + totals(2, 1) + tagging("T", "ABCDEF", "") + totals(4, 2), false},
      {"*.TXT", tagging("T", "A", "TXT") + totals(2, 1) + tagging("T", "ABC", "TXT") + totals(4, 2) +
                    tagging("T", "B", "TXT") + totals(8, 5) + tagging("T", "Z", "TXT") + totals(12, 8), true},
      {"S*.*", "", false},         // SUB matches, but directories are never tagged
      {"NONE", "", false},
      {"C:A.TXT", tagging("T", "A", "TXT") + totals(2, 1), true},   // the drive plays no part
      {"Q:A.TXT", tagging("T", "A", "TXT") + totals(2, 1), true},   // nor does a drive that does not exist
      {"!*.*", tagging("Unt", "A", "TXT") + totals(0, 0) + tagging("Unt", "ABC", "") + totals(0, 0) +
                   tagging("Unt", "ABC", "TXT") + totals(0, 0) + tagging("Unt", "ABCDEF", "") + totals(0, 0) +
                   tagging("Unt", "B", "TXT") + totals(0, 0) + tagging("Unt", "Z", "TXT") + totals(0, 0), false},
      {"!", "", false},
  };
  for (const WildCase& c : cases) {
    scenario::Tree tree;
    tagTree(tree);
    scenario::Result r = scenario::runWithKeys(tree, "W" + c.answer + "\r");
    EXPECT_EQ(maskFree(r.output), Banner + L1 + "W" + Prompt + c.answer + "\n" + c.lines + "\n" + (c.firstTagged ? L1Tagged : L1))
        << c.answer << "\n" << scenario::visible(r.output);
  }
}

TEST(ShellTaggingKeys, WildcardOverTaggedEntriesKeepsTheTotals) {
  // Already tagged entries are listed again without counting twice; then
  // "!" untags them and the totals go back to zero.
  scenario::Tree tree;
  tagTree(tree);
  scenario::Result r = scenario::runWithKeys(tree, "TW*.TXT\rW!A*.*\r");
  EXPECT_EQ(maskFree(r.output),
            Banner + L1 + "T" + totals(2, 1) + L2 + "W" + Prompt + "*.TXT\n" + tagging("T", "A", "TXT") + totals(2, 1) +
                tagging("T", "ABC", "TXT") + totals(4, 2) + tagging("T", "B", "TXT") + totals(8, 5) +
                tagging("T", "Z", "TXT") + totals(12, 8) + "\n" + L2 + "W" + Prompt + "!A*.*\n" +
                tagging("Unt", "A", "TXT") + totals(10, 7) + tagging("Unt", "ABC", "") + totals(10, 7) +
                tagging("Unt", "ABC", "TXT") + totals(8, 6) + tagging("Unt", "ABCDEF", "") + totals(8, 6) + "\n" + L2)
      << scenario::visible(r.output);
}

TEST(ShellLineInput, EditingEndsAndEmptiesTheAnswer) {
  struct LineCase {
    std::string typed;    // after W
    std::string echoed;   // what the prompt line shows, up to its new line
    std::string lines;    // the tagging lines (empty when nothing was chosen)
    bool asked;           // false: the empty answer ends the command silently
  };
  const std::string q127(127, 'Q');
  const LineCase cases[] = {
      {"abc\x1b", "abc", "", false},
      {"abc\x03", "abc", "", false},
      {"abc\x1a", "abc", "", false},
      {"\r", "", "", false},
      {"\n", "", "", false},
      // Backspace at the start prints nothing; later it rubs out one character.
      {"\b\bax\bbc\r", "ax\b \bbc", tagging("T", "ABC", "") + totals(2, 1), true},
      {"a\b\b\bbc\r", "a\b \bbc", "", true},
      // A zero byte is read again.
      {std::string("a\0.txt\r", 7), "a.txt", tagging("T", "A", "TXT") + totals(2, 1), true},
      // 127 characters end the line without Enter; the next key is a command.
      {q127 + "J2\r", q127, "", true},
  };
  for (const LineCase& c : cases) {
    scenario::Tree tree;
    tagTree(tree);
    scenario::Result r = scenario::runWithKeys(tree, "W" + c.typed);
    std::string expected = Banner + L1 + "W" + Prompt + c.echoed + "\n";
    if (c.asked) expected += c.lines + "\n";
    expected += c.typed.find(".txt") != std::string::npos ? L1Tagged : L1;
    if (c.typed == q127 + "J2\r") expected += "J  Number to jump to (or +rel) ? 2\n" + L2;
    EXPECT_EQ(maskFree(r.output), expected) << scenario::visible(c.typed) << "\n" << scenario::visible(r.output);
  }
}

}  // namespace

namespace {

// On a terminal, keys typed ahead reach the abort poll of W: an abort key
// stops the loop at once, any other key is swallowed.
TEST(ShellTaggingKeys, AbortKeyStopsWildcardTagging) {
  struct AbortCase {
    std::string typedAhead;
    std::string lines;   // after the prompt's new line, before the entry line
  };
  const AbortCase cases[] = {
      {"x", "\n\a--Aborted--\n"},
      {"\x1b", "\n\a--Aborted--\n"},
      {"q", tagging("T", "A", "TXT") + totals(2, 1) + tagging("T", "ABC", "TXT") + totals(4, 2) +
                tagging("T", "B", "TXT") + totals(8, 5) + tagging("T", "Z", "TXT") + totals(12, 8) + "\n"},
  };
  for (const AbortCase& c : cases) {
    scenario::Tree tree;
    tagTree(tree);
    scenario::Run run;
    run.pty = true;
    run.keys = "W*.TXT\r" + c.typedAhead + scenario::waitFor("Tag what?") + scenario::pause(300) + "X";
    scenario::Result r = scenario::run(tree, run);
    EXPECT_TRUE(r.terminalRestored);
    const std::string firstLine = c.typedAhead == "q" ? L1Tagged : L1;
    // Line ends differ before and after the terminal goes raw; compare without CRs.
    std::string output = r.output;
    std::erase(output, '\r');
    // On a terminal the run ends with a line feed, so that the shell's
    // prompt does not join the last line (it once ended after the "X").
    EXPECT_EQ(maskFree(output),
              Banner + L1 + "W" + Prompt + "*.TXT\n" + c.lines + firstLine + "X\n")
        << scenario::visible(r.output, true);
  }
}

}  // namespace
