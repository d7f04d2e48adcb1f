// The static 12-bit LZW of methods 5, 6 and 7: the hashed table must be
// filled slot for slot as the packer filled it, or every code after the
// first collision decodes to the wrong string.
#include <gtest/gtest.h>

#include <memory>

#include "support/arc_builder.h"
#include "codecs/lzw_static.h"
#include "support/unpleasant_input.h"

namespace {

using testsupport::Feed;

// The decoded bytes, the same whole and through the unpleasant input.
std::string decodeStatic(std::string_view packed, int method) {
  std::string result[2];
  for (Feed feed : testsupport::BothFeeds) {
    testsupport::MemoryInput input(packed, feed);
    auto decoder = std::make_unique<codecs::StaticLzwDecoder>();
    decoder->reset(method, input.input());
    result[feed == Feed::Whole ? 0 : 1] = testsupport::drain([&] { return decoder->get(); });
    EXPECT_EQ(decoder->fault(), codecs::StaticLzwFault::None);
  }
  EXPECT_TRUE(result[0] == result[1]) << "whole and unpleasant inputs differ";
  return result[0];
}

struct RootCase {
  int method;
  int byte;
  int slot;
};

TEST(CodecStaticLzw, RootsLieInThePackersSlots) {
  auto decoder = std::make_unique<codecs::StaticLzwDecoder>();
  codecs::ByteInput nothing;
  const RootCase cases[] = {
      {5, 0x00, 2048}, {5, 0x01, 0}, {5, 0x41, 165}, {5, 0xFF, 880},
      {7, 0x00, 1311}, {7, 0x01, 0}, {7, 0x41, 2112}, {7, 0xFF, 2878},
  };
  for (const RootCase& c : cases) {
    decoder->reset(c.method, nothing);
    EXPECT_EQ(decoder->slotOf(0xFFFF, c.byte), c.slot) << "method " << c.method << " byte " << c.byte;
  }
}

TEST(CodecStaticLzw, DecodesWhatThePackerWrote) {
  const std::string samples[] = {
      "A",
      "AAAAAAAAAAAAAAAAAAAAAAAAA",   // each new code names the string being defined
      arctest::textSample(50000),    // fills all 3840 additions, then goes on
      arctest::randomBytes(20000, 9),
      arctest::markerHeavy(5000),
  };
  for (bool newHash : {false, true})
    for (const std::string& sample : samples)
      EXPECT_EQ(decodeStatic(arctest::crunchStatic(sample, newHash), newHash ? 7 : 5), sample)
          << (newHash ? "new" : "old") << " hash, " << sample.size() << " bytes";
}

TEST(CodecStaticLzw, PendingStringIsPreviousPlusItsFirstByte) {
  // Codes: slot of 'A' (165 with the old hash), then a free slot: "A" + "AA".
  const std::string packed = {'\x0A', '\x51', '\x23'};   // 0x0A5, 0x123
  EXPECT_EQ(decodeStatic(packed, 5), "AAA");
}

TEST(CodecStaticLzw, InputEndingMidCodeEndsTheMember) {
  EXPECT_EQ(decodeStatic("", 5), "");
  EXPECT_EQ(decodeStatic("\x0A", 5), "");                 // half a code
  EXPECT_EQ(decodeStatic("\x0A\x51\x23\x0A", 5), "AAA");  // a fourth byte is half a pair
}

}  // namespace

namespace {

// Known-good bytes: "ABABABA" crunched with the old hash (codes 0A5 'A',
// 082 'B', D66 "AB", 98B "ABA"), as the packer of the tests writes it; the
// archive cross-checks hold that packer to an independent tool.
TEST(CodecStaticLzw, KnownBytesOfTheOldHash) {
  const std::string packed = {'\x0A', '\x50', '\x82', '\xD6', '\x69', '\x8B'};
  EXPECT_EQ(arctest::crunchStatic("ABABABA", false), packed);
  EXPECT_EQ(decodeStatic(packed, 5), "ABABABA");
}

}  // namespace
