// The block paths of extraction against the byte sources the viewer reads:
// squeezed members (method 4), whole and damaged, decoded straight into
// the output region; and LZW members (methods 8 and 9) larger than the
// decoder's history area, whose strings are copied from blocks decoded
// long before, also after the area has moved on.
#include <map>
#include <random>

#include "support/arc_builder.h"
#include "arc/extract_fixture.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "console/errors.h"
#include "squeeze/sq_test_support.h"

namespace {

using arctest::Member;

constexpr int RunMarker = 0x90;
constexpr int EndSymbol = 256;

class BlockPaths : public arctest::ExtractTest {
 protected:
  // A stream of one 0 byte read to its end before each path: nothing a
  // decoder read before reaches the next stream, whose first run repeats
  // 0 on both paths alike.
  static void settleUnsqueezer() {
    const sqtest::Comb comb({0, EndSymbol});
    const sqtest::Decoded one =
        sqtest::decode(sqtest::fileHeader(0, "Z") + comb.table() + sqtest::pack(comb.bits({0, EndSymbol})));
    ASSERT_EQ(one.bytes, std::string(1, '\0'));
  }

  // Extracts the member and reads it through its byte source; both must
  // agree, and the CRC reported must be the file's.
  std::string bothWays(const FileEntry& member, const std::string& what) {
    settleUnsqueezer();
    const arctest::Extracted out = extract(member);
    settleUnsqueezer();
    const std::string viewed = view(member);
    // A member that decodes short of its length is told apart, so that it
    // replaces nothing.
    EXPECT_EQ(out.result, static_cast<std::int64_t>(out.bytes.size()) < member.size ? 1 : 0) << what;
    EXPECT_TRUE(out.bytes == viewed) << what << ": extracted " << out.bytes.size() << " bytes, viewed " << viewed.size()
                                     << ", first difference at "
                                     << std::mismatch(out.bytes.begin(), out.bytes.end(), viewed.begin(), viewed.end()).first -
                                            out.bytes.begin();
    EXPECT_EQ(out.crc, arctest::crc16Bitwise(out.bytes)) << what;
    return out.bytes;
  }
};

// ------------------------------------------------------------ method 4

// Symbols of a squeezed stream: bytes, with runs written as b 0x90 n and a
// literal 0x90 as 0x90 0.
struct Symbols {
  std::vector<int> list;
  std::string content;   // what they decode to
  void byte(int b) {
    list.push_back(b);
    content.push_back(static_cast<char>(b));
  }
  void run(int b, int count) {   // count copies of b in all
    byte(b);
    list.insert(list.end(), {RunMarker, count});
    content.append(static_cast<std::size_t>(count - 1), static_cast<char>(b));
  }
  void literalMarker() {
    list.insert(list.end(), {RunMarker, 0});
    content.push_back(static_cast<char>(RunMarker));
  }
};

// Text with runs of every length, some of 255, and literal markers: more
// than three output regions.
Symbols textWithRuns() {
  Symbols s;
  std::mt19937 random(7);
  const std::string text = arctest::textSample(4000);
  while (s.content.size() < 110000) {
    for (char c : text.substr(random() % 3000, 40 + random() % 200)) {
      if (static_cast<unsigned char>(c) == RunMarker) continue;
      s.byte(static_cast<unsigned char>(c));
    }
    const int length = random() % 4 == 0 ? 255 : static_cast<int>(3 + random() % 60);
    s.run('a' + static_cast<int>(random() % 26), length);
    if (random() % 5 == 0) s.literalMarker();
  }
  return s;
}

// A comb over every symbol used, the marker and the end: codes of up to
// some 40 bits, so that the decoder's table hands most symbols over to the
// bit walk.
sqtest::Comb combFor(const std::vector<int>& symbols) {
  std::vector<int> used;
  for (int s : symbols)
    if (std::find(used.begin(), used.end(), s) == used.end()) used.push_back(s);
  for (int s : {RunMarker, 0, 1, 2, EndSymbol})
    if (std::find(used.begin(), used.end(), s) == used.end()) used.push_back(s);
  return sqtest::Comb(used);
}

Member squeezedMember(const std::string& data, std::uint32_t length, std::string_view content) {
  Member member;
  member.name = "SQ.BIN";
  member.method = 4;
  member.packed = data;
  member.length = length;
  member.crc = arctest::crc16Bitwise(content);
  return member;
}

TEST_F(BlockPaths, SqueezedMembersWholeAndDamaged) {
  const Symbols text = textWithRuns();
  const sqtest::Comb comb = combFor(text.list);
  std::vector<int> ended = text.list;
  ended.push_back(EndSymbol);
  const std::string table = comb.table();
  const std::string stream = sqtest::pack(comb.bits(ended));
  const std::string data = table + stream;
  const auto size = static_cast<std::uint32_t>(text.content.size());

  Symbols odd;   // run codes of every kind, one at the very start
  odd.list = {RunMarker, 5, 'A', RunMarker, 1, 'B', RunMarker, 2};
  odd.content = std::string(4, '\0') + "ABB";
  odd.literalMarker();
  odd.list.insert(odd.list.end(), {RunMarker, 3});   // repeats B, not the marker
  odd.content += "BB";
  odd.list.push_back(EndSymbol);
  const sqtest::Comb oddComb = combFor(odd.list);
  const std::string oddData = oddComb.table() + sqtest::pack(oddComb.bits(odd.list));

  std::string corrupt = data;
  for (std::size_t at = table.size() + 5000; at < corrupt.size(); at += 7919) corrupt[at] = static_cast<char>(corrupt[at] ^ 0x5A);
  std::string outside = data;
  outside[2 + 4 * 3 + 2] = static_cast<char>(0xF4);   // a right child of node 3 far beyond the table
  outside[2 + 4 * 3 + 3] = 0x01;
  std::string manyNodes = data;
  manyNodes[0] = 0x02;   // 258
  manyNodes[1] = 0x01;

  struct Case {
    const char* what;
    std::string packed;
    std::uint32_t length;
    bool whole;   // decodes to the content, CRC and all
    std::string content;
  };
  const Case cases[] = {
      {"whole", data, size, true, text.content},
      {"every kind of run code", oddData, static_cast<std::uint32_t>(odd.content.size()), true, odd.content},
      {"length ends inside a run", data, size - 200 - (size % 97), false, ""},
      {"length ends at a region's end", data, 65520 / 2, false, ""},
      {"length beyond the end symbol", data, size + 300, false, ""},
      {"length 0", data, 0, false, ""},
      {"packed size cut in the bit stream", data.substr(0, data.size() - 1234), size, false, ""},
      {"packed size odd, no end symbol", table + sqtest::pack(comb.bits(text.list)).substr(0, 40001), size, false, ""},
      {"packed size cut in the node table", data.substr(0, 9), size, false, ""},
      {"bit stream damaged", corrupt, size, false, ""},
      {"child outside the table", outside, size, false, ""},
      {"node count 258", manyNodes, size, false, ""},
      {"node count 0", std::string("\0\0", 2) + stream, size, false, ""},
      {"bit stream of random bytes", table + arctest::randomBytes(30000, 3), 200000, false, ""},
  };
  for (const Case& c : cases) {
    const std::vector<FileEntry> members = openArchive(arctest::archive({squeezedMember(c.packed, c.length, c.content)}));
    ASSERT_EQ(members.size(), 1u) << c.what;
    const std::string bytes = bothWays(members[0], c.what);
    EXPECT_LE(bytes.size(), c.length) << c.what;
    if (c.whole) {
      EXPECT_TRUE(bytes == c.content) << c.what << ": " << bytes.size() << " bytes";
    }
  }
}

// ------------------------------------------------------------ methods 8, 9

// The codes of an LZW packer as the decoder reads them: the longest string
// in the table, then a new entry for it and the byte after it; with a clear
// code after every clearEvery codes (0: never).
std::vector<int> lzwCodes(std::string_view bytes, int method, int clearEvery) {
  const int limit = method == 9 ? 8192 : 4096;
  std::map<std::pair<int, int>, int> table;
  std::vector<int> codes;
  int nextFree = 257;
  int current = -1;
  for (unsigned char byte : bytes) {
    if (current < 0) {
      current = byte;
      continue;
    }
    const auto found = table.find({current, byte});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    codes.push_back(current);
    if (nextFree < limit) table[{current, byte}] = nextFree++;
    current = byte;
    if (clearEvery != 0 && codes.size() % static_cast<std::size_t>(clearEvery) == 0) {
      codes.push_back(256);
      table.clear();
      nextFree = 257;
    }
  }
  if (current >= 0) codes.push_back(current);
  return codes;
}

Member lzwMember(int method, std::string_view content, int clearEvery) {
  Member member;
  member.name = "LZW.BIN";
  member.method = method;
  member.packed = arctest::packDynamicCodes(lzwCodes(content, method, clearEvery), method);
  member.length = static_cast<std::uint32_t>(content.size());
  member.crc = arctest::crc16Bitwise(content);
  return member;
}

// Text in which every line comes back much later: strings of old entries
// are met again once their last copy has left the history area.
std::string recurringText(std::size_t bytes) {
  std::mt19937 random(11);
  const std::string lines = arctest::textSample(60000);
  std::string out;
  while (out.size() < bytes) {
    const std::size_t at = random() % (lines.size() - 300);
    out += lines.substr(at, 20 + random() % 280);
    if (random() % 50 == 0) out += arctest::randomBytes(2000, static_cast<unsigned>(out.size()));
  }
  out.resize(bytes);
  for (char& c : out)
    if (static_cast<unsigned char>(c) == RunMarker) c = 'x';   // no run codes for method 8
  return out;
}

TEST_F(BlockPaths, LzwMembersBeyondTheHistoryArea) {
  const std::string text = recurringText(900000);
  struct Case {
    const char* what;
    int method;
    int clearEvery;
    std::size_t cut;   // packed bytes kept (npos: all)
    bool damage;
  };
  const Case cases[] = {
      {"squashed", 9, 0, std::string::npos, false},
      {"crunched", 8, 0, std::string::npos, false},
      {"crunched, cleared often", 8, 5000, std::string::npos, false},
      {"squashed, cut short", 9, 0, 400001, false},
      {"squashed, damaged", 9, 0, std::string::npos, true},
  };
  for (const Case& c : cases) {
    Member member = lzwMember(c.method, text, c.clearEvery);
    if (c.cut != std::string::npos) member.packed.resize(c.cut);
    if (c.damage)
      for (std::size_t at = 200000; at < member.packed.size(); at += 65537)
        member.packed[at] = static_cast<char>(member.packed[at] ^ 0x24);
    const std::vector<FileEntry> members = openArchive(arctest::archive({member}));
    ASSERT_EQ(members.size(), 1u) << c.what;
    const bool whole = c.cut == std::string::npos && !c.damage;
    if (c.method == 8) {
      // Without 0x90 bytes the run stages of both paths agree.
      const arctest::Extracted out = extract(members[0]);
      EXPECT_EQ(out.result, 0) << c.what;
      EXPECT_TRUE(out.bytes == text) << c.what << ": " << out.bytes.size() << " bytes";
      EXPECT_EQ(out.crc, members[0].crc) << c.what;
      EXPECT_TRUE(view(members[0]) == text) << c.what;
      continue;
    }
    const arctest::Extracted out = extract(members[0]);
    MemberFault fault = MemberFault::None;
    const std::string viewed = view(members[0], &fault);
    const bool extractAbandoned = out.result == ExtractionStringTooLong;
    const bool viewAbandoned = fault == MemberFault::StringTooLong;
    EXPECT_EQ(extractAbandoned, viewAbandoned) << c.what;
    if (extractAbandoned) continue;
    EXPECT_TRUE(out.bytes == viewed) << c.what << ": extracted " << out.bytes.size() << " bytes, viewed " << viewed.size();
    EXPECT_EQ(out.crc, arctest::crc16Bitwise(out.bytes)) << c.what;
    if (whole) {
      EXPECT_TRUE(out.bytes == text) << c.what;
    }
  }
}

}  // namespace
