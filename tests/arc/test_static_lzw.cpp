// The static 12-bit LZW of methods 5, 6 and 7: the hashed table must be
// filled slot for slot as the packer filled it, or every code after the
// first collision decodes to the wrong string.
#include <gtest/gtest.h>

#include "support/arc_builder.h"
#include "arc/lzw_static.h"
#include "arc/memory_source.h"

namespace {

std::string decodeStatic(std::string_view packed, int method) {
  arctest::feed(packed);
  initStaticLzw(method, arctest::memorySource);
  return arctest::drain(staticLzwByte);
}

struct RootCase {
  int method;
  int byte;
  int slot;
};

TEST(ArcStaticLzw, RootsLieInThePackersSlots) {
  const RootCase cases[] = {
      {5, 0x00, 2048}, {5, 0x01, 0}, {5, 0x41, 165}, {5, 0xFF, 880},
      {7, 0x00, 1311}, {7, 0x01, 0}, {7, 0x41, 2112}, {7, 0xFF, 2878},
  };
  for (const RootCase& c : cases) {
    initStaticLzw(c.method, arctest::memorySource);
    EXPECT_EQ(staticLzwSlotOf(0xFFFF, c.byte), c.slot) << "method " << c.method << " byte " << c.byte;
  }
}

TEST(ArcStaticLzw, DecodesWhatThePackerWrote) {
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

TEST(ArcStaticLzw, PendingStringIsPreviousPlusItsFirstByte) {
  // Codes: slot of 'A' (165 with the old hash), then a free slot: "A" + "AA".
  const std::string packed = {'\x0A', '\x51', '\x23'};   // 0x0A5, 0x123
  EXPECT_EQ(decodeStatic(packed, 5), "AAA");
}

TEST(ArcStaticLzw, InputEndingMidCodeEndsTheMember) {
  EXPECT_EQ(decodeStatic("", 5), "");
  EXPECT_EQ(decodeStatic("\x0A", 5), "");                 // half a code
  EXPECT_EQ(decodeStatic("\x0A\x51\x23\x0A", 5), "AAA");  // a fourth byte is half a pair
}

}  // namespace
