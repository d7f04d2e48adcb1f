// A second, plain decoder of generation-2 crunched data, written from the
// format's rules one step at a time with nothing shared with the codec:
// its own bit reader, table, slot map (probed a slot at a time), string
// walk, run expansion and sum. The block decoder's bytes and its fault are
// compared with this one's, so that a fault of the fast paths, or of the
// tables the codec and the test packer share, cannot hide behind a round
// trip.
#pragma once

#include <span>
#include <vector>

#include "codecs/uncrunch.h"

namespace codectest {

struct WalkResult {
  std::vector<unsigned char> bytes;   // every byte before the end or the fault
  codecs::CrunchFault fault = codecs::CrunchFault::None;
};

// The packed data after the header; the sum is compared as check type 0
// asks.
WalkResult walkUncrunch2(std::span<const unsigned char> data);

}  // namespace codectest
