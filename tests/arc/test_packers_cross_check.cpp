// The test's own packers (run-length, static LZW with both hashes, dynamic
// LZW code streams) write archives that an independent extractor accepts
// member for member: so a decoder test built on them cannot pass merely
// because packer and decoder share a mistake.
#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "support/arc_samples.h"

namespace {

using arctest::Member;

// `nomarch -t` reports each member "ok"; `arc t` reports "okay".
void expectAllGood(const std::string& report, const std::string& word, std::size_t members) {
  std::size_t good = 0;
  for (std::size_t at = report.find(word); at != std::string::npos; at = report.find(word, at + 1)) ++good;
  EXPECT_EQ(good, members) << report;
}

std::vector<Member> ownMembers(int method) {
  std::vector<Member> members;
  for (const arctest::Sample& sample : arctest::standardSamples())
    if (!(method == 7 && sample.content.empty()))   // arc's own test misreads an empty static member
      members.push_back(arctest::packedMember(sample.name, method, sample.content));
  return members;
}

Member dynamicMember(const char* name, int method, const std::vector<int>& codes, const std::string& content) {
  Member member;
  member.name = name;
  member.method = method;
  member.packed = arctest::packDynamicCodes(codes, method);
  member.length = static_cast<std::uint32_t>(content.size());
  member.crc = arctest::crc16Bitwise(content);
  return member;
}

TEST(ArcTestPackers, ExtractorAcceptsEveryOwnMember) {
  if (!arctest::haveProgram("nomarch") || !arctest::haveProgram("arc")) GTEST_SKIP() << "nomarch and arc not installed";
  arctest::TempFolder folder;
  for (int method : {2, 3, 5, 6, 7}) {
    const std::vector<Member> members = ownMembers(method);
    const std::string file = folder.file("M" + std::to_string(method) + ".ARC");
    arctest::writeHostFile(file, arctest::archive(members));
    // nomarch has no method 7; arc 5.21 reads it.
    if (method == 7)
      expectAllGood(arctest::runCommand("arc t " + arctest::quoted(file) + " 2>&1"), "okay", members.size());
    else
      expectAllGood(arctest::runCommand("nomarch -t " + arctest::quoted(file) + " 2>&1"), "\tok", members.size());
  }
}

TEST(ArcTestPackers, ExtractorAcceptsCodeStreams) {
  if (!arctest::haveProgram("nomarch")) GTEST_SKIP() << "nomarch not installed";
  const std::string noise = arctest::randomBytes(9000, 4);
  std::vector<int> afterClear;
  for (unsigned char byte : noise) afterClear.push_back(byte);
  afterClear.insert(afterClear.end(), {256, 'x', 'y', 257});
  // Method 8 strings go through the run-length stage: keep 0x90 out of them.
  std::string text = arctest::textSample(9000);
  std::vector<Member> members = {
      dynamicMember("KWKWK8", 8, {'A', 257, 258}, "AAAAAA"),
      dynamicMember("KWKWK9", 9, {'A', 257, 258}, "AAAAAA"),
      dynamicMember("CLEAR8", 8, {'A', 'B', 256, 'C', 'D', 257}, "ABCDCD"),
      dynamicMember("CLEAR9", 9, afterClear, noise + "xyxy"),
  };
  Member wide8 = dynamicMember("WIDTH8", 8, {}, text);
  wide8.packed = arctest::literalCodes(text, 8);
  Member wide9 = dynamicMember("WIDTH9", 9, {}, noise);
  wide9.packed = arctest::literalCodes(noise, 9);
  members.push_back(wide8);
  members.push_back(wide9);

  arctest::TempFolder folder;
  const std::string file = folder.file("CODES.ARC");
  arctest::writeHostFile(file, arctest::archive(members));
  expectAllGood(arctest::runCommand("nomarch -t " + arctest::quoted(file) + " 2>&1"), "\tok", members.size());
}

}  // namespace
