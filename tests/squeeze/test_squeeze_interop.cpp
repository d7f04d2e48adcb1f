// Squeezed data against two independent ARC tools: VORDEL's squeezed
// streams, wrapped as members of the squeezed method, extract byte for
// byte with `nomarch` and `arc`; and members that `arc` squeezes, wrapped
// as SQ files, unsqueeze with VORDEL. The tests skip when the tools are
// not installed.
#include <cctype>
#include <cstring>
#include <filesystem>
#include <random>

#include "codecs/crc16.h"
#include "sq_test_support.h"
#include "support/arc_builder.h"

namespace {

using sqtest::hex;

using arctest::haveProgram;

// Runs a shell command; answers its standard output.
std::string capture(const std::string& command, int* status = nullptr) { return arctest::runCommand(command, status); }

std::uint16_t crcOf(std::string_view data) {
  return codecs::crc16Update(0, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

// One member of the squeezed method (4): the 29-byte header, the data,
// then the end of the archive.
std::string arcWithMember(std::string_view name, std::string_view packed, std::string_view original) {
  arctest::Member member;
  member.name = std::string(name);
  member.method = 4;
  member.packed = std::string(packed);
  member.length = static_cast<std::uint32_t>(original.size());
  member.crc = crcOf(original);
  member.date = (11 << 9) | (5 << 5) | 17;   // 1991-05-17
  member.time = (13 << 11) | (45 << 5) | 5;  // 13:45:10
  return arctest::archive({member});
}

using arctest::Member;

// Inputs of every kind the code meets: text, skewed and flat binary, long
// runs, the marker byte, a single byte, every byte value, codes of 16 bits.
std::vector<std::pair<std::string, std::string>> spread() {
  std::vector<std::pair<std::string, std::string>> inputs;
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 90000) text += "Squeezed files keep their name and date; the code is rebuilt for every file.\r\n";
  inputs.emplace_back("TEXT.TXT", text);
  std::string skewed;
  for (int i = 0; i < 20000; ++i) skewed.push_back(static_cast<char>("aaaaaaabbbcd\x90\xFF"[random() % 14]));
  inputs.emplace_back("SKEWED.BIN", skewed);
  std::string flat;
  for (int i = 0; i < 5000; ++i) flat.push_back(static_cast<char>(random()));
  inputs.emplace_back("FLAT.BIN", flat);
  std::string runs = std::string(1000, '\0') + "x" + std::string(300, 'y') + std::string(256, '\x90') + std::string(2, 'z');
  inputs.emplace_back("RUNS.DAT", runs);
  inputs.emplace_back("ONE", "!");
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  inputs.emplace_back("ALL.BIN", all + all);
  inputs.emplace_back("DEEP.BIN", sqtest::chainOfDepth(16).data());
  return inputs;
}

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

class SqInterop : public sqtest::CoderTest {
 protected:
  void SetUp() override {
    sqtest::CoderTest::SetUp();
    work_ = root_ + "/tools";
    std::filesystem::create_directory(work_);
  }
  std::string work_;
};

TEST_F(SqInterop, SqueezedStreamsExtractWithNomarchAndArc) {
  bool nomarch = haveProgram("nomarch");
  bool arc = haveProgram("arc");
  if (!nomarch && !arc) GTEST_SKIP() << "neither nomarch nor arc is installed";
  for (const auto& [name, data] : spread()) {
    std::string sq = squeeze(data, name);
    std::string packed = sq.substr(4 + name.size() + 1);   // from the node count on
    std::string archive = work_ + "/T.ARC";
    std::ofstream(archive, std::ios::binary) << arcWithMember(name, packed, data);

    if (nomarch) {
      int status = -1;
      std::string out = capture("nomarch -p " + archive + " 2>/dev/null", &status);
      EXPECT_EQ(status, 0) << name;
      EXPECT_TRUE(out == data) << "nomarch: " << name << " gave " << out.size() << " bytes of " << data.size();
    }
    if (arc) {
      std::string dir = work_ + "/x";
      std::filesystem::remove_all(dir);
      std::filesystem::create_directory(dir);
      int status = -1;
      std::string listing = capture("cd " + dir + " && arc x " + archive + " 2>&1", &status);
      EXPECT_EQ(status, 0) << name << ": " << listing;
      EXPECT_EQ(listing.find("fail"), std::string::npos) << name << ": " << listing;
      std::string got;
      int files = 0;
      for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        got.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      EXPECT_EQ(files, 1) << name;
      EXPECT_TRUE(got == data) << "arc: " << name << " gave " << got.size() << " bytes of " << data.size();
    }
  }
}

// Small files of random bytes from a skewed alphabet make arc choose the
// squeezed method. Each member, given the SQ file header, decodes to the
// file arc was given. arc leaves the end code of its streams incomplete,
// so the decoder reads on into the padding bits (and the 0xFF of a missing
// pair half): the file's bytes come first, and the end symbol is never met
// before them.
TEST_F(SqInterop, MembersThatArcSqueezesUnsqueeze) {
  if (!haveProgram("arc")) GTEST_SKIP() << "arc is not installed";
  std::mt19937 random(11);
  const std::string alphabets[] = {std::string("aaaaaaaabbbbccd\x90" "e"), std::string("\0\0\0\0\1\1\2\xFF", 8),
                                   std::string("eeeeeeeetttaaoinshr \n")};
  std::vector<std::pair<std::string, std::string>> files;
  int number = 0;
  for (const std::string& alphabet : alphabets) {
    std::size_t letters = alphabet.size();
    for (int size : {150, 700, 2500, 9000}) {
      std::string data;
      for (int i = 0; i < size; ++i) data.push_back(alphabet[random() % letters]);
      std::string name = "f" + std::to_string(number++) + ".bin";
      std::ofstream(work_ + "/" + name, std::ios::binary) << data;
      files.emplace_back(name, data);
    }
  }
  std::string command = "cd " + work_ + " && arc a S.ARC";
  for (const auto& file : files) command += " " + file.first;
  capture(command + " >/dev/null 2>&1");
  std::string listing = capture("cd " + work_ + " && arc v S.ARC");
  std::ifstream in(work_ + "/S.ARC", std::ios::binary);
  std::string archive((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Member> members = arctest::members(archive);
  ASSERT_EQ(members.size(), files.size()) << listing;

  int squeezed = 0;
  for (const Member& m : members) {
    if (m.method != 4) continue;
    ++squeezed;
    std::string original;
    for (const auto& file : files)
      if (sameLetters(file.first, m.name)) original = file.second;
    ASSERT_FALSE(original.empty()) << m.name;
    EXPECT_NE(listing.find("Squeezed"), std::string::npos);
    sqtest::Decoded got = sqtest::decode(sqtest::fileHeader(sqtest::sum16(original), m.name) + m.packed);
    ASSERT_EQ(got.result, 0) << m.name;
    EXPECT_EQ(got.name, m.name);
    ASSERT_GE(got.bytes.size(), original.size()) << m.name;
    EXPECT_TRUE(got.bytes.substr(0, original.size()) == original) << m.name;
  }
  EXPECT_GE(squeezed, 6) << "arc should squeeze most of these files:\n" << listing;
}

}  // namespace
