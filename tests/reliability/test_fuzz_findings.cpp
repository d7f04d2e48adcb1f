// Faults the fuzz targets and the damage sweeps found, each shown by its
// minimised input (under tests/reliability/fixtures/findings/) run through
// the real program. A test stays disabled until its fault is fixed.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "reliability/damage_cases.h"

namespace {

scenario::Result zoomWithKeys(scenario::Tree& tree, const std::string& fixture, const std::string& keys) {
  tree.file("TEST.ARC", reliability::readFixture("findings/" + fixture));
  tree.addDrive('D');
  tree.dir("D:SUB");
  scenario::Run run;
  run.keys = keys;
  return scenario::run(tree, run);
}

// A member whose stored name is AE AE DC "EVIL.TXT": the bytes with bit 7
// set pass the path cut of the member record, and the record's NAME.EXT,
// with bit 7 dropped, reads "..\EVIL.TXT". Extracted into D:\SUB, the
// member must stay in D:\SUB.
TEST(FuzzFindings, MemberNameWithBit7StaysInTheDestination) {
  scenario::Tree tree;
  const scenario::Result r = zoomWithKeys(tree, "member_path.arc", "ZW*.*\rMD:\\SUB\rZX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_FALSE(tree.exists("D:evil.txt")) << scenario::visible(r.output);
  EXPECT_EQ(r.output.find("D:\\SUB\\..\\"), std::string::npos) << scenario::visible(r.output);
}

// A squashed member whose first code (257) and second (264) are codes not
// yet assigned: decoding walks table entries this member never set. The
// same member must decode the same whenever it is extracted; here the
// first C writes four bytes and the second, reading the entry the first
// one left, abandons with "Sorry - not enough memory".
TEST(FuzzFindings, DamagedMemberDecodesTheSameEveryTime) {
  scenario::Tree tree;
  const scenario::Result r = zoomWithKeys(tree, "stale_lzw.arc", "ZCD:A.BIN\rCD:B.BIN\rZX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(tree.exists("D:a.bin"), tree.exists("D:b.bin")) << scenario::visible(r.output);
  if (tree.exists("D:a.bin") && tree.exists("D:b.bin")) {
    EXPECT_EQ(tree.read("D:a.bin"), tree.read("D:b.bin"));
  }
  EXPECT_EQ(reliability::occurrences(r.output, "\a\nSorry - not enough memory\n") % 2, 0u) << scenario::visible(r.output);
}

// A member stored as CON.TXT: extracting it opens the console device, so
// that the member's bytes (here a clear-screen and a window-title
// sequence) go straight to the terminal; PRN.* would start the printer
// command. A stored name must not reach a device.
TEST(FuzzFindings, MemberNamedAsADeviceReachesNoDevice) {
  scenario::Tree tree;
  const scenario::Result r = zoomWithKeys(tree, "device_member.arc", "ZW*.*\rMD:\\SUB\rZX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output.find("\x1b]0;title"), std::string::npos) << scenario::visible(r.output);
}

}  // namespace
