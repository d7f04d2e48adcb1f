// ZIP method 8 (deflated) through zlib's raw inflate: round trips of every
// sample (one decoder reset for each, over awkward input and output
// pieces), a stream that ends before the stated length, damaged streams,
// and an empty member.
#include <gtest/gtest.h>

#include "codec_support.h"
#include "codecs/inflate_decoder.h"
#include "round_trip.h"
#include "support/zip_builder.h"

namespace {

using codec_test::Bytes;
using codecs::InflateDecoder;
using codecs::InflateFault;

Bytes deflated(const Bytes& bytes) {
  const std::string packed = ziptest::pack(std::string(bytes.begin(), bytes.end()), ziptest::Deflated);
  return Bytes(packed.begin(), packed.end());
}

auto startInflate = [](InflateDecoder& d, codecs::ByteInput& input, std::uint64_t length) { d.reset(input, length); };

TEST(Inflate, RoundTripsEverySample) {
  codec_test::expectRoundTrips<InflateDecoder>("deflate", deflated, startInflate);
}

TEST(Inflate, FaultsAreAnswered) {
  const Bytes text = codec_test::textBytes(5000);
  const Bytes whole = deflated(text);
  const struct {
    const char* name;
    Bytes packed;
    std::uint64_t length;
    InflateFault fault;
    std::size_t delivered;   // bytes before the fault
  } cases[] = {
      // A stream complete in itself but of fewer bytes than the header says.
      {"stream ends before the length", whole, text.size() + 10, InflateFault::EndedShort, text.size()},
      // Block type 3 does not exist.
      {"damaged block header", Bytes{0xFF, 0xFF, 0xFF, 0xFF}, 100, InflateFault::BadData, 0},
      // A stored block whose length and its complement disagree.
      {"stored block length", Bytes{0x01, 0x05, 0x00, 0x00, 0x00, 'a'}, 5, InflateFault::BadData, 0},
      {"no data at all", Bytes{}, 100, InflateFault::InputEnded, 0},
  };
  for (const auto& c : cases) {
    InflateDecoder decoder;
    const auto result = codec_test::decodeWith(decoder, c.packed,
                                               [&](InflateDecoder& d, codecs::ByteInput& input) { d.reset(input, c.length); });
    EXPECT_EQ(result.fault, c.fault) << c.name;
    EXPECT_FALSE(result.done) << c.name;
    EXPECT_EQ(result.bytes.size(), c.delivered) << c.name;
  }
}

// A member of no bytes reads nothing, whatever its data, and the same
// decoder then serves the next member whole.
TEST(Inflate, EmptyMemberThenTheNext) {
  InflateDecoder decoder;
  auto empty = codec_test::decodeWith(decoder, Bytes{0xFF, 0xFF},
                                      [](InflateDecoder& d, codecs::ByteInput& input) { d.reset(input, 0); });
  EXPECT_EQ(empty.fault, InflateFault::None);
  EXPECT_TRUE(empty.done);
  EXPECT_TRUE(empty.bytes.empty());
  const Bytes text = codec_test::textBytes(3000);
  auto next = codec_test::decodeWith(decoder, deflated(text),
                                     [&](InflateDecoder& d, codecs::ByteInput& input) { d.reset(input, text.size()); });
  EXPECT_EQ(next.fault, InflateFault::None);
  EXPECT_TRUE(next.bytes == text);
}

}  // namespace
