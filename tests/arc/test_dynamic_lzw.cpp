// The dynamic LZW of methods 8 and 9: code groups, width growth, the clear
// code and the string stack. The code streams come from the test's code
// packer, which the archive cross-checks prove against an independent
// extractor.
#include <gtest/gtest.h>

#include "arc/arc_builder.h"
#include "arc/lzw_dynamic.h"
#include "arc/memory_source.h"
#include "console/errors.h"

#include <array>
#include <random>

namespace {

std::string decodeDynamic(std::string_view packed, int method) {
  arctest::feed(packed);
  initDynamicLzw(method, arctest::memorySource);
  return arctest::drain(dynamicLzwByte);
}

std::vector<std::string> strings(std::string_view packed, int method) {
  arctest::feed(packed);
  initDynamicLzw(method, arctest::memorySource);
  std::vector<std::string> out;
  const unsigned char* bytes;
  std::size_t length;
  while (dynamicLzwString(bytes, length)) out.emplace_back(reinterpret_cast<const char*>(bytes), length);
  return out;
}

struct CodeCase {
  const char* what;
  std::vector<int> codes;
  std::vector<std::string> strings;
};

TEST(ArcDynamicLzw, CodesDecodeToTheirStrings) {
  const CodeCase cases[] = {
      {"single bytes", {'a', 'b', 'c'}, {"a", "b", "c"}},
      {"a code names an earlier string", {'a', 'b', 257, 258}, {"a", "b", "ab", "ba"}},
      // The code being defined: the previous string and its own first byte.
      {"KwKwK", {'A', 257, 258}, {"A", "AA", "AAA"}},
      // After a clear the first code adds an entry at 256, the next at 257.
      {"clear code", {'A', 'B', 256, 'C', 'D', 257}, {"A", "B", "C", "D", "CD"}},
  };
  for (int method : {8, 9})
    for (const CodeCase& c : cases)
      EXPECT_EQ(strings(arctest::packDynamicCodes(c.codes, method), method), c.strings) << c.what << ", method " << method;
}

TEST(ArcDynamicLzw, WidthGrowsToTheMaximumAndStays) {
  // 9000 single-byte codes: widths 9, 10, 11, 12 (13) each from a fresh
  // group; past the full table the width stays at its maximum.
  const std::string bytes = arctest::randomBytes(9000, 4);
  for (int method : {8, 9}) EXPECT_EQ(decodeDynamic(arctest::literalCodes(bytes, method), method), bytes) << "method " << method;
  // A clear code after the table is full starts again at 9 bits.
  std::vector<int> codes;
  for (unsigned char byte : bytes) codes.push_back(byte);
  codes.push_back(256);
  codes.insert(codes.end(), {'x', 'y', 257});
  EXPECT_EQ(decodeDynamic(arctest::packDynamicCodes(codes, 9), 9), bytes + "xyxy");
}

TEST(ArcDynamicLzw, Method8BeginsWithItsWidthByte) {
  EXPECT_EQ(decodeDynamic(arctest::literalCodes("hello", 8), 8), "hello");
  // Method 9 has none: its first byte already belongs to a code.
  EXPECT_EQ(decodeDynamic(arctest::literalCodes("hello", 9), 9), "hello");
  std::string thirteen = arctest::literalCodes("hello", 8);
  thirteen[0] = 13;
  EXPECT_EQ(decodeDynamic(thirteen, 8), "");
  EXPECT_EQ(decodeDynamic("", 8), "");
}

TEST(ArcDynamicLzw, InputEndingMidCodeEndsTheMember) {
  const std::string packed = arctest::literalCodes("abcdefgh", 9);
  EXPECT_EQ(decodeDynamic(packed.substr(0, 3), 9), "ab");   // 24 bits: codes at 0 and 9 only
  EXPECT_EQ(decodeDynamic("", 9), "");
}

TEST(ArcDynamicLzw, StringsLongerThan5000BytesFitTheStack) {
  // Zero bytes as 13-bit LZW: every code names the string being defined, one
  // byte longer than the last, up to 5101 bytes.
  std::vector<int> codes = {0};
  for (int code = 257; code < 257 + 5100; ++code) codes.push_back(code);
  arctest::feed(arctest::packDynamicCodes(codes, 9));
  initDynamicLzw(9, arctest::memorySource);
  const unsigned char* bytes;
  std::size_t length = 0, longest = 0, count = 0;
  bool allZero = true;
  while (dynamicLzwString(bytes, length)) {
    longest = std::max(longest, length);
    ++count;
    for (std::size_t i = 0; i < length; ++i) allZero = allZero && bytes[i] == 0;
  }
  EXPECT_EQ(count, codes.size());
  EXPECT_EQ(longest, 5101u);
  EXPECT_TRUE(allZero);
}

// The whole member through the block form, in blocks of the given size.
std::string fillDynamic(std::string_view packed, int method, std::size_t block) {
  arctest::feed(packed);
  initDynamicLzw(method, arctest::memorySource);
  std::vector<unsigned char> region(block + LzwStringSlack);
  std::string out;
  for (std::size_t got; (got = dynamicLzwFill(region.data(), block)) != 0;)
    out.append(reinterpret_cast<const char*>(region.data()), got);
  return out;
}

// The block form writes vouched-for strings straight from the table, or
// copies them from where they were last written in the same block; on any
// stream, damaged ones included, it must give exactly what the walk on the
// string stack gives, and abandon where the walk abandons. Blocks of several
// sizes put earlier copies both inside and outside the block, and a member
// decoded before through either form leaves its table behind.
TEST(ArcDynamicLzw, BlockFormAgreesWithTheStackWalkOnAnyCodes) {
  std::mt19937 random(17);
  for (int round = 0; round < 120; ++round) {
    const int method = round % 2 ? 9 : 8;
    std::vector<int> codes;
    const int count = 1 + static_cast<int>(random() % 3000);
    int next = 257;
    for (int i = 0; i < count; ++i) {
      const unsigned kind = random() % 100;
      int code;
      if (kind < 2) code = 256;                                   // a clear
      else if (kind < 6) code = next + static_cast<int>(random() % 40);   // not yet assigned
      else if (kind < 50) code = static_cast<int>(random() % 256);
      else code = 257 + static_cast<int>(random() % static_cast<unsigned>(std::max(1, next - 257)));
      code &= (1 << (method == 9 ? 13 : 12)) - 1;
      if (i == 0 && round % 8 == 0) code = 256;   // read as the byte 0
      codes.push_back(code);
      next = code == 256 ? 257 : std::min(next + 1, 1 << (method == 9 ? 13 : 12));
    }
    const std::string packed = arctest::packDynamicCodes(codes, method);
    // Codes not yet assigned can reach entries left by the member before:
    // both runs start from the same table.
    std::vector<int> primingCodes = {'p', 'q', 256, 'r', 's', 257, 258};
    for (unsigned char byte : arctest::randomBytes(9000, 3)) primingCodes.push_back(byte);
    const std::string priming = arctest::packDynamicCodes(primingCodes, 9);

    constexpr std::size_t blocks[] = {1000, 37, 70000, 4096};
    const std::size_t block = blocks[(round / 2) % 4];

    std::string walked;
    bool walkAbandoned = false;
    decodeDynamic(priming, 9);
    try {
      walked = decodeDynamic(packed, method);
    } catch (const LoopPointResume&) {
      walkAbandoned = true;
    }
    std::string filled;
    bool fillAbandoned = false;
    if (round % 3 == 0)
      decodeDynamic(priming, 9);
    else
      fillDynamic(priming, 9, block);
    try {
      filled = fillDynamic(packed, method, block);
    } catch (const LoopPointResume&) {
      fillAbandoned = true;
    }
    EXPECT_EQ(fillAbandoned, walkAbandoned) << "round " << round;
    if (!walkAbandoned) {
      EXPECT_TRUE(filled == walked) << "round " << round << ", blocks of " << block << ": " << filled.size() << " vs "
                                    << walked.size();
    }
  }
}

TEST(ArcDynamicLzw, LoopingChainOfDamagedDataAbandons) {
  // 259 and 258 name codes not yet assigned; they leave 258 -> 259 -> 258.
  arctest::feed(arctest::packDynamicCodes({'A', 259, 258, 'A', 258}, 9));
  initDynamicLzw(9, arctest::memorySource);
  EXPECT_THROW(arctest::drain(dynamicLzwByte), LoopPointResume);
}

}  // namespace
