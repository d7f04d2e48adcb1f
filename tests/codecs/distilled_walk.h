// A second, plain decoder of distilled members (ARC method 11), written
// from the format's rules one bit at a time with nothing of the codec's
// but the fixed distance code: its own bit reader, a walk of the stored
// tree from the root for every symbol, the distance code matched a bit at
// a time, and a byte by byte copy over the whole output. The decoder's
// bytes and fault are compared with this one's, so that a fault of its
// tables or its fast loop cannot hide behind a round trip through the
// test packer, which shares the tree's layout with it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codecs/distilled.h"

namespace codectest {

struct DistilledWalk {
  std::vector<unsigned char> bytes;   // every byte before the end, the fault or the length
  codecs::DistilledFault fault = codecs::DistilledFault::None;
};

DistilledWalk walkDistilled(std::span<const unsigned char> packed, std::uint64_t length);

}  // namespace codectest
