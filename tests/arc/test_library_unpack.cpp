// The packed members of an LBR library (squeezed, crunched of both
// generations, CrLZH of both) as C, M, V and P meet them: written decoded
// under the name their header keeps, that name on M's progress line, shown
// decoded; names that meet within one M kept apart by ~N aliases; the
// library's CRC and each packed member's own checksum checked; damaged
// members leaving nothing; hostile stored names kept inside the destination.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/lbr_builder.h"
#include "support/packed_samples.h"
#include "support/scenario.h"
#include "support/memory_squeeze.h"

namespace {

using lbrtest::Entry;

// data squeezed by the project's encoder, stored under name.
std::string squeezed(const std::string& data, std::string_view name) {
  return testsupport::squeezeInMemory(data, testsupport::Feed::Whole, 4096, name).value_or("");
}
using packedtest::Packer;
using packedtest::pack;

scenario::Result runKeys(scenario::Tree& tree, const std::string& keys) {
  scenario::Run run;
  run.keys = keys;
  return scenario::run(tree, run);
}

// M of every member into XDIR.
const std::string CopyAll = "ZW*.*\rMXDIR\rZX";

// The lines of a tree's listing that lie outside XDIR, the destination.
std::string outsideDestination(const scenario::Tree& tree) {
  std::istringstream lines(tree.listing());
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find(" XDIR/") == std::string::npos) kept += line + "\n";
  return kept;
}

// A text short enough for one screen of V.
const std::string Short = "first line\r\n\tsecond \x90\x90\x90\x90 line\r\n" + std::string(40, '=') + "\r\n";

// One member of each packed form, holding data under the stored name
// NOTES.TXT, and a plain member for comparison.
struct FormCase {
  const char* what;
  const char* member;                           // its name in the library
  std::function<std::string(const std::string&)> make;   // the member's bytes for data
  bool packed = true;
};
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.what; }

const std::vector<FormCase>& formCases() {
  static const std::vector<FormCase> cases = {
      {"Squeezed", "NOTES.TQT", [](const std::string& d) { return squeezed(d, "NOTES.TXT"); }},
      {"Crunched1", "NOTES.TZT", [](const std::string& d) { return pack(Packer::Crunch1, d, "NOTES.TXT"); }},
      {"Crunched2", "NOTES.TZT", [](const std::string& d) { return pack(Packer::Crunch2Resets, d, "NOTES.TXT"); }},
      {"CrLzh1", "NOTES.TYT", [](const std::string& d) { return pack(Packer::CrLzh1, d, "NOTES.TXT"); }},
      // The stamp and the comment after the name are not part of it.
      {"CrLzh2", "NOTES.TYT",
       [](const std::string& d) {
         return pack(Packer::CrLzh2, d, std::string("NOTES.TXT\x01\x89\x04\x20\x18\x30", 15) + std::string(10, '\xFF'));
       }},
      {"Plain", "NOTES.TXT", [](const std::string& d) { return d; }, false},
  };
  return cases;
}

class LibraryMemberForms : public ::testing::TestWithParam<FormCase> {};

// M and C write the decoded bytes under the stored name; M names it on its
// progress line. A plain member is written as it is, as before.
TEST_P(LibraryMemberForms, CopiesWriteTheDecodedBytes) {
  const FormCase& c = GetParam();
  const std::string data = packedtest::text(30000) + std::string(300, '\x90');
  const std::string member = c.make(data);
  // A plain member is its whole sectors: the 1A bytes it was padded with
  // are its own.
  const std::string expected = c.packed ? data : member + std::string((128 - member.size() % 128) % 128, '\x1A');
  const std::string shown = std::string(c.member).replace(5, 1, std::string(3, ' ') + ".");
  for (const std::string& keys : {CopyAll, std::string("ZCXDIR\rZX"), std::string("ZCXDIR\\TYPED.OUT\rZX")}) {
    scenario::Tree tree;
    tree.file("TEST.LBR", lbrtest::library({{.name = c.member, .content = member, .recordPad = false}}));
    tree.dir("XDIR");
    const std::string before = outsideDestination(tree);
    const scenario::Result r = runKeys(tree, keys);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output.find("\a"), std::string::npos) << scenario::visible(r.output);
    const bool typed = keys.find("TYPED") != std::string::npos;
    std::string lower = typed ? "typed.out" : c.packed ? "notes.txt" : c.member;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    lower = "XDIR/" + lower;
    ASSERT_TRUE(tree.exists(lower)) << keys << "\n" << tree.listing() << scenario::visible(r.output);
    EXPECT_TRUE(tree.read(lower) == expected) << keys;
    if (keys == CopyAll) {
      const std::string line = c.packed ? "Copying  --> C:" + shown + " to XDIR(NOTES.TXT)\n"
                                        : "Copying  --> C:" + shown + " to XDIR\\" + c.member + "\n";
      EXPECT_NE(r.output.find(line), std::string::npos) << line << scenario::visible(r.output);
    }
    EXPECT_EQ(outsideDestination(tree), before);
  }
}

// V announces the stored name as for a packed file and shows the decoded
// text; P prints it whole.
TEST_P(LibraryMemberForms, ViewAndPrintShowTheDecodedText) {
  const FormCase& c = GetParam();
  scenario::Tree tree;
  tree.file("TEST.LBR", lbrtest::library({{.name = c.member, .content = c.make(Short)}}));
  const scenario::Result viewed = runKeys(tree, "ZVZX");
  const std::string shownText = "first line\r\n        second \x10\x10\x10\x10 line\r\n" + std::string(40, '=') + "\r\n";
  const std::string announced = c.packed ? "Original filename (NOTES.TXT)\n" : "";
  EXPECT_NE(viewed.output.find(" : V\n" + announced + "Press ^S to pause, ^X to abort, L for line, any key to go to "
                               "next screen\n" + shownText),
            std::string::npos)
      << scenario::visible(viewed.output);
  const scenario::Result printed = runKeys(tree, "ZPZX");
  EXPECT_EQ(scenario::visible(printed.printer), scenario::visible(shownText));
  EXPECT_EQ(printed.output.find("Original filename"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Forms, LibraryMemberForms, ::testing::ValuesIn(formCases()), scenario::CaseName());

}  // namespace
