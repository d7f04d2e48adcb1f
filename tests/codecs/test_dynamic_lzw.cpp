// The dynamic LZW of methods 8 and 9: code groups, width growth, the clear
// code and the string stack. The code streams come from the test's code
// packer, which the archive cross-checks prove against an independent
// extractor.
#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "codecs/lzw_dynamic.h"
#include "support/unpleasant_input.h"

#include <array>
#include <cstring>
#include <memory>
#include <random>

namespace {

using codecs::DynamicLzwDecoder;
using codecs::DynamicLzwFault;
using codecs::LzwStringSlack;
using testsupport::Feed;

// A decoder with its input, the packed bytes whole or through the
// unpleasant input.
struct Decoding {
  Decoding(std::string_view packed, int method, Feed feed) : input(packed, feed) {
    decoder->reset(method, input.input());
  }
  testsupport::MemoryInput input;
  std::unique_ptr<DynamicLzwDecoder> decoder = std::make_unique<DynamicLzwDecoder>();
};

// The byte-wise form; abandoned tells whether it ended at a damaged string.
std::string decodeDynamic(std::string_view packed, int method, Feed feed, bool* abandoned = nullptr) {
  Decoding d(packed, method, feed);
  std::string out = testsupport::drain([&] { return d.decoder->get(); });
  if (abandoned != nullptr) *abandoned = d.decoder->fault() == DynamicLzwFault::StringTooLong;
  return out;
}

// The same, checked to agree whole and through the unpleasant input.
std::string decodeDynamic(std::string_view packed, int method) {
  const std::string whole = decodeDynamic(packed, method, Feed::Whole);
  EXPECT_TRUE(decodeDynamic(packed, method, Feed::Unpleasant) == whole) << "whole and unpleasant inputs differ";
  return whole;
}

std::vector<std::string> strings(std::string_view packed, int method, Feed feed) {
  Decoding d(packed, method, feed);
  std::vector<std::string> out;
  const unsigned char* bytes;
  std::size_t length;
  while (d.decoder->string(bytes, length)) out.emplace_back(reinterpret_cast<const char*>(bytes), length);
  return out;
}

struct CodeCase {
  const char* what;
  std::vector<int> codes;
  std::vector<std::string> strings;
};

TEST(CodecDynamicLzw, CodesDecodeToTheirStrings) {
  const CodeCase cases[] = {
      {"single bytes", {'a', 'b', 'c'}, {"a", "b", "c"}},
      {"a code names an earlier string", {'a', 'b', 257, 258}, {"a", "b", "ab", "ba"}},
      // The code being defined: the previous string and its own first byte.
      {"KwKwK", {'A', 257, 258}, {"A", "AA", "AAA"}},
      // After a clear the first code adds an entry at 256, the next at 257.
      {"clear code", {'A', 'B', 256, 'C', 'D', 257}, {"A", "B", "C", "D", "CD"}},
  };
  for (Feed feed : testsupport::BothFeeds)
    for (int method : {8, 9})
      for (const CodeCase& c : cases)
        EXPECT_EQ(strings(arctest::packDynamicCodes(c.codes, method), method, feed), c.strings)
            << c.what << ", method " << method << ", " << testsupport::feedName(feed);
}

TEST(CodecDynamicLzw, WidthGrowsToTheMaximumAndStays) {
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

TEST(CodecDynamicLzw, Method8BeginsWithItsWidthByte) {
  EXPECT_EQ(decodeDynamic(arctest::literalCodes("hello", 8), 8), "hello");
  // Method 9 has none: its first byte already belongs to a code.
  EXPECT_EQ(decodeDynamic(arctest::literalCodes("hello", 9), 9), "hello");
  std::string thirteen = arctest::literalCodes("hello", 8);
  thirteen[0] = 13;
  EXPECT_EQ(decodeDynamic(thirteen, 8), "");
  EXPECT_EQ(decodeDynamic("", 8), "");
  // The fault tells what the first byte was (-1: there was none).
  for (const auto& [packed, found] : {std::pair<std::string, int>{thirteen, 13}, {"", -1}}) {
    Decoding d(packed, 8, Feed::Unpleasant);
    EXPECT_EQ(d.decoder->get(), codecs::EndOfInput);
    EXPECT_EQ(d.decoder->fault(), DynamicLzwFault::WidthByte);
    EXPECT_EQ(d.decoder->widthFound(), found);
  }
}

// Known-good bytes: method 9 codes 'a' 'b' 257 in 9 bits, least significant
// bit first, and method 8 the same after its width byte 12.
TEST(CodecDynamicLzw, KnownBytesDecode) {
  const std::string nine = {'\x61', '\xC4', '\x04', '\x04'};
  EXPECT_EQ(decodeDynamic(nine, 9), "abab");
  EXPECT_EQ(decodeDynamic(std::string(1, '\x0C') + nine, 8), "abab");
}

TEST(CodecDynamicLzw, InputEndingMidCodeEndsTheMember) {
  const std::string packed = arctest::literalCodes("abcdefgh", 9);
  EXPECT_EQ(decodeDynamic(packed.substr(0, 3), 9), "ab");   // 24 bits: codes at 0 and 9 only
  EXPECT_EQ(decodeDynamic("", 9), "");
}

TEST(CodecDynamicLzw, StringsLongerThan5000BytesFitTheStack) {
  // Zero bytes as 13-bit LZW: every code names the string being defined, one
  // byte longer than the last, up to 5101 bytes.
  std::vector<int> codes = {0};
  for (int code = 257; code < 257 + 5100; ++code) codes.push_back(code);
  Decoding d(arctest::packDynamicCodes(codes, 9), 9, Feed::Unpleasant);
  const unsigned char* bytes;
  std::size_t length = 0, longest = 0, count = 0;
  bool allZero = true;
  while (d.decoder->string(bytes, length)) {
    longest = std::max(longest, length);
    ++count;
    for (std::size_t i = 0; i < length; ++i) allZero = allZero && bytes[i] == 0;
  }
  EXPECT_EQ(count, codes.size());
  EXPECT_EQ(longest, 5101u);
  EXPECT_TRUE(allZero);
}

// The block form writes vouched-for strings straight from the table, or
// copies them from where they were last written in the same block; on any
// stream, damaged ones included, it must give exactly what the walk on the
// string stack gives, and abandon where the walk abandons. Blocks of several
// sizes put earlier copies both inside and outside the block, and a member
// decoded before through either form leaves its table behind.
// Up to count codes of any kind: clears, codes not yet assigned, single
// bytes and entries met again; the first a clear when clearFirst.
std::vector<int> randomCodes(std::mt19937& random, int method, int count, bool clearFirst) {
  std::vector<int> codes;
  int next = 257;
  for (int i = 0; i < count; ++i) {
    const unsigned kind = random() % 100;
    int code;
    if (kind < 2) code = 256;                                   // a clear
    else if (kind < 6) code = next + static_cast<int>(random() % 40);   // not yet assigned
    else if (kind < 50) code = static_cast<int>(random() % 256);
    else code = 257 + static_cast<int>(random() % static_cast<unsigned>(std::max(1, next - 257)));
    code &= (1 << (method == 9 ? 13 : 12)) - 1;
    if (i == 0 && clearFirst) code = 256;   // read as the byte 0
    codes.push_back(code);
    next = code == 256 ? 257 : std::min(next + 1, 1 << (method == 9 ? 13 : 12));
  }
  return codes;
}

TEST(CodecDynamicLzw, BlockFormAgreesWithTheStackWalkOnAnyCodes) {
  std::mt19937 random(17);
  for (int round = 0; round < 120; ++round) {
    const int method = round % 2 ? 9 : 8;
    const int count = 1 + static_cast<int>(random() % 3000);
    const std::vector<int> codes = randomCodes(random, method, count, round % 8 == 0);
    const std::string packed = arctest::packDynamicCodes(codes, method);
    // Codes not yet assigned can reach entries left by the member before:
    // both runs start from the same table.
    std::vector<int> primingCodes = {'p', 'q', 256, 'r', 's', 257, 258};
    for (unsigned char byte : arctest::randomBytes(9000, 3)) primingCodes.push_back(byte);
    const std::string priming = arctest::packDynamicCodes(primingCodes, 9);

    constexpr std::size_t blocks[] = {1000, 37, 70000, 4096};
    const std::size_t block = blocks[(round / 2) % 4];

    // The same decoder objects decode the priming member first, through
    // either form: reset must leave nothing of it behind.
    const Feed feed = round % 3 == 0 ? Feed::Whole : Feed::Unpleasant;
    auto walker = std::make_unique<DynamicLzwDecoder>();
    {
      testsupport::MemoryInput input(priming, Feed::Whole);
      walker->reset(9, input.input());
      testsupport::drain([&] { return walker->get(); });
    }
    testsupport::MemoryInput walkInput(packed, feed);
    walker->reset(method, walkInput.input());
    const std::string walked = testsupport::drain([&] { return walker->get(); });
    const bool walkAbandoned = walker->fault() == DynamicLzwFault::StringTooLong;

    auto filler = std::make_unique<DynamicLzwDecoder>();
    std::vector<unsigned char> region(block + LzwStringSlack);
    {
      testsupport::MemoryInput input(priming, Feed::Whole);
      filler->reset(9, input.input());
      if (round % 3 == 0) {
        testsupport::drain([&] { return filler->get(); });
      } else {
        while (filler->fill(region.data(), block) != 0) {
        }
      }
    }
    testsupport::MemoryInput fillInput(packed, round % 2 ? Feed::Whole : Feed::Unpleasant);
    filler->reset(method, fillInput.input());
    std::string filled;
    for (std::size_t got; (got = filler->fill(region.data(), block)) != 0;)
      filled.append(reinterpret_cast<const char*>(region.data()), got);
    const bool fillAbandoned = filler->fault() == DynamicLzwFault::StringTooLong;
    EXPECT_EQ(fillAbandoned, walkAbandoned) << "round " << round;
    // Up to the damaged string both give the same bytes.
    if (walkAbandoned) {
      EXPECT_EQ(filled.substr(0, walked.size()), walked.substr(0, filled.size())) << "round " << round;
    }
    if (!walkAbandoned) {
      EXPECT_TRUE(filled == walked) << "round " << round << ", blocks of " << block << ": " << filled.size() << " vs "
                                    << walked.size();
    }
  }
}

// The block form into a history area, as extraction drives it: each block
// decoded after the bytes of the blocks before, and the area's last bytes
// moved to its start when it is full, so that strings and single bytes met
// again are copied from places in the area, moved or not, inside or before
// the block. Small areas move often; the large one holds a whole member.
TEST(CodecDynamicLzw, HistoryAreaFormAgreesWithTheStackWalk) {
  struct AreaCase {
    std::size_t area, kept, block;
  };
  constexpr AreaCase cases[] = {{300, 100, 64}, {300, 17, 33}, {5000, 1024, 700}, {200000, 65536, 65536}};
  std::mt19937 random(23);
  for (const AreaCase& c : cases) {
    for (int round = 0; round < 40; ++round) {
      const int method = round % 2 ? 9 : 8;
      const std::vector<int> codes = randomCodes(random, method, 1 + static_cast<int>(random() % 6000), false);
      const std::string packed = arctest::packDynamicCodes(codes, method);
      bool walkAbandoned = false;
      const std::string walked = decodeDynamic(packed, method, Feed::Whole, &walkAbandoned);

      Decoding d(packed, method, round % 3 ? Feed::Unpleasant : Feed::Whole);
      std::vector<unsigned char> area(c.area + LzwStringSlack);
      std::string filled;
      std::size_t used = 0;
      for (;;) {
        if (c.area - used < c.block) {
          std::memmove(area.data(), area.data() + used - c.kept, c.kept);
          used = c.kept;
        }
        const std::size_t got = d.decoder->fillAt(area.data(), used, c.block);
        filled.append(reinterpret_cast<const char*>(area.data() + used), got);
        used += got;
        if (got < c.block) break;
      }
      EXPECT_EQ(d.decoder->fault() == DynamicLzwFault::StringTooLong, walkAbandoned) << "round " << round;
      const std::size_t common = walkAbandoned ? std::min(filled.size(), walked.size()) : walked.size();
      EXPECT_TRUE(filled.substr(0, common) == walked.substr(0, common) && (walkAbandoned || filled == walked))
          << "round " << round << ", area of " << c.area << ": " << filled.size() << " vs " << walked.size();
    }
  }
}

TEST(CodecDynamicLzw, LoopingChainOfDamagedDataAbandons) {
  // 259 and 258 name codes not yet assigned; they leave 258 -> 259 -> 258.
  for (Feed feed : testsupport::BothFeeds) {
    bool abandoned = false;
    decodeDynamic(arctest::packDynamicCodes({'A', 259, 258, 'A', 258}, 9), 9, feed, &abandoned);
    EXPECT_TRUE(abandoned) << testsupport::feedName(feed);
  }
}

}  // namespace
