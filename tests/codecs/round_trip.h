// The round trip every codec test runs: each sample packed by the
// project's own encoder, then unpacked whole, through awkward input chunks
// and output rooms, cut at a shorter stated length, and from packed data cut
// short.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "codec_support.h"

namespace codec_test {

// encode(bytes) -> packed bytes; start(decoder, input, length) resets the
// decoder for a member of that length.
template <typename Decoder, typename Encode, typename Start>
void expectRoundTrips(const char* what, Encode encode, Start start) {
  auto decoder = std::make_unique<Decoder>();
  using Fault = decltype(decoder->fault());
  for (const Sample& sample : samples()) {
    SCOPED_TRACE(std::string(what) + ", " + sample.name);
    const Bytes packed = encode(sample.bytes);
    const std::uint64_t length = sample.bytes.size();
    auto startWhole = [&](Decoder& d, codecs::ByteInput& input) { start(d, input, length); };

    auto whole = decodeWith(*decoder, packed, startWhole);
    EXPECT_EQ(whole.fault, Fault::None);
    EXPECT_TRUE(whole.done);
    EXPECT_TRUE(whole.bytes == sample.bytes) << "decoded " << whole.bytes.size() << " of " << length;

    // The same bytes however the input arrives and the output is taken.
    const bool small = length <= 40000;
    for (auto [chunk, room] : {std::pair<std::size_t, std::size_t>{3, 13}, {small ? 1u : 5u, 4096}, {7, small ? 1u : 3u}}) {
      auto pieces = decodeWith(*decoder, packed, startWhole, chunk, room);
      EXPECT_EQ(pieces.fault, Fault::None) << chunk << "/" << room;
      EXPECT_TRUE(pieces.bytes == sample.bytes) << chunk << "/" << room;
    }

    // A shorter stated length stops the output there.
    const std::uint64_t cut = length / 2;
    auto shorter = decodeWith(*decoder, packed, [&](Decoder& d, codecs::ByteInput& input) { start(d, input, cut); });
    EXPECT_EQ(shorter.fault, Fault::None);
    EXPECT_TRUE(shorter.done);
    EXPECT_TRUE(std::equal(shorter.bytes.begin(), shorter.bytes.end(), sample.bytes.begin()) && shorter.bytes.size() == cut);

    // Packed data cut short: a true prefix, then input that ended.
    if (packed.size() >= 8 && length >= 64) {
      const std::span<const unsigned char> head(packed.data(), packed.size() / 2);
      auto truncated = decodeWith(*decoder, head, startWhole, 5, 999);
      EXPECT_EQ(truncated.fault, Fault::InputEnded);
      EXPECT_FALSE(truncated.done);
      EXPECT_LT(truncated.bytes.size(), length);
      EXPECT_TRUE(std::equal(truncated.bytes.begin(), truncated.bytes.end(), sample.bytes.begin()));
    }
  }
}

}  // namespace codec_test
