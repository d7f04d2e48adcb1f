// Faults the fuzz targets and the damage sweeps found, each shown by its
// minimised input (under tests/reliability/fixtures/findings/) run through
// the real program. A test stays disabled until its fault is fixed.
#include <gtest/gtest.h>

#include "support/scenario.h"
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

// A member whose stored name is AE AE DC "EVIL.TXT". The fault: the bytes
// with bit 7 set passed the path cut of the member record, and the
// record's NAME.EXT, with bit 7 dropped, read "..\EVIL.TXT", so that M into
// D:\SUB wrote D:\EVIL.TXT. The member must stay in D:\SUB.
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
// fault: those entries kept what an earlier member left, so that the first
// C wrote four bytes and the second, reading the entry the first one left,
// abandoned with "Sorry - not enough memory". The same member must decode
// the same whenever it is extracted.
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

// A member stored as CON.TXT. The fault: extracting it opened the console
// device, so that the member's bytes (here a clear-screen and a
// window-title sequence) went straight to the terminal, and PRN.* to the
// printer. A stored name must not reach a device.
void expectNoDeviceReached(const std::string& fixture) {
  scenario::Tree tree;
  const scenario::Result r = zoomWithKeys(tree, fixture, "ZW*.*\rMD:\\SUB\rZX");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.errors, "");
  EXPECT_EQ(r.output.find("\x1b]0;title"), std::string::npos) << scenario::visible(r.output);
}

TEST(FuzzFindings, MemberNamedAsADeviceReachesNoDevice) { expectNoDeviceReached("device_member.arc"); }

// The same member stored as 43 4F EE ".TXT": EEh with bit 7 dropped is a
// lower-case 'n', which the device test of the member record does not take
// for an 'N'; the record's NAME.EXT reads "COn.TXT", and the drive opens
// CON for it whatever the case, so the member still goes to the terminal.
TEST(FuzzFindings, MemberNamedAsADeviceWithBit7ReachesNoDevice) {
  expectNoDeviceReached("device_member_bit7.arc");
}

}  // namespace
