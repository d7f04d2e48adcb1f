// The record store as the program uses it: the 1024-entry limit, expanded
// memory giving the same catalogue as conventional memory, a busy manager
// asked again, the fatal expanded-memory and out-of-memory errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/scenario.h"
#include "shell/spine_text.h"

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

// count files whose host order differs from the catalogue order: even
// numbers have upper-case host names (listed first), odd ones lower-case.
void numberedFiles(scenario::Tree& tree, int count) {
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, i % 2 == 0 ? "F%04d" : "f%04d", i);
    tree.file(name, "");
  }
}

std::string jumpLine(int entry, int number) {
  char text[80];
  std::snprintf(text, sizeof text, "J  Number to jump to (or +rel) ? %d\n\n%4d. C:F%04d   .         0K : ", entry,
                entry, number);
  return text;
}

TEST(CatalogueLimit, ThousandTwentyFourEntriesAndOneMore) {
  struct LimitCase {
    int files;
    Env env;
    std::string warning;
    int lastNumber;   // the name of entry 1024
  };
  const std::string tooMany = "\a\nWarning: Too many files in directory (> 1024 files).\n";
  const LimitCase cases[] = {
      {1024, {}, "", 1023},
      {1024, {{"VORDEL_EMS", "1"}}, "", 1023},
      // The first 1024 in directory order are kept: every even number, and
      // the odd ones but the last.
      {1025, {}, tooMany, 1024},
      {1025, {{"VORDEL_EMS", "1"}}, tooMany, 1024},
      {1025, {{"VORDEL_EMS", "1"}, {"VORDEL_EMS_BUSY", "9"}}, tooMany, 1024},
  };
  for (const LimitCase& c : cases) {
    scenario::Tree tree;
    numberedFiles(tree, c.files);
    scenario::Run run;
    run.keys = "J512\rJ513\rJ1000\rJ1024\rX";
    run.env = c.env;
    scenario::Result r = scenario::run(tree, run);
    const std::string expected = c.warning + spine::banner("C:\\", "C:????????.???", 0, 1024) +
                                 "\n   1. C:F0000   .         0K : " + jumpLine(512, 511) + jumpLine(513, 512) +
                                 jumpLine(1000, 999) + jumpLine(1024, c.lastNumber) + "X";
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(spine::maskFree(r.output), expected) << c.files << " files, " << c.env.size() << " settings\n"
                                                   << scenario::visible(r.output);
  }
}

TEST(CatalogueLimit, FatalMemoryErrors) {
  struct FatalCase {
    Env env;
    std::string output;
    int status;
  };
  const std::string noMemory = "\a\nSorry - not enough memory\n";
  const std::string line = "\n   1. C:A       .TXT      2K : X";
  const FatalCase cases[] = {
      {{{"VORDEL_MEMORY", "1000"}}, noMemory, 1},    // no record block
      {{{"VORDEL_MEMORY", "65536"}}, noMemory, 1},   // a record block but no copy buffer
      {{{"VORDEL_MEMORY", "0"}, {"VORDEL_EMS", "1"}}, noMemory, 1},
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "44:8a"}}, "\a\nEMS Error, code = 8aH. Program aborted.\n", 1},
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "40:80"}}, "\a\nEMS Error, code = 80H. Program aborted.\n", 1},
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "43:87"}}, "\a\nEMS Error, code = 87H. Program aborted.\n", 1},
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "41:8"}}, "\a\nEMS Error, code =  8H. Program aborted.\n", 1},
      // The release at the end fails after the whole session.
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "45:8a"}},
       spine::banner("C:\\", "C:????????.???", 2, 1) + line + "\a\nEMS Error, code = 8aH. Program aborted.\n", 1},
      // Under Concurrent PC DOS 4.1 the manager is never used.
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "44:8a"}, {"OS", "CPCDOS 4.1"}},
       spine::banner("C:\\", "C:????????.???", 2, 1) + line, 0},
      // Only the sequences change under another Concurrent PC DOS.
      {{{"VORDEL_EMS", "1"}, {"VORDEL_EMS_FAIL", "44:8a"}, {"OS", "CPCDOS 3.1"}},
       "\a\nEMS Error, code = 8aH. Program aborted.\n", 1},
  };
  for (const FatalCase& c : cases) {
    scenario::Tree tree;
    tree.file("a.txt", "x");
    scenario::Run run;
    run.keys = "X";
    run.env = c.env;
    scenario::Result r = scenario::run(tree, run);
    std::string label;
    for (const auto& [name, value] : c.env) label += name + "=" + value + " ";
    EXPECT_EQ(r.status, c.status) << label;
    EXPECT_EQ(spine::maskFree(r.output), c.output) << label << "\n" << scenario::visible(r.output);
  }
}

TEST(CatalogueLimit, HelpShowsAShortCopyBuffer) {
  // 40,000 bytes left after the record block give a buffer of 39 K.
  scenario::Tree tree;
  tree.file("a.txt", "x");
  scenario::Run run;
  run.keys = "?X";
  run.env = {{"VORDEL_MEMORY", "105536"}};
  scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("Tagged files =      0K (     0K).     39K used for memory buffer.\n"), std::string::npos)
      << scenario::visible(r.output);
}

}  // namespace
