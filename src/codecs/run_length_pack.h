// The packing side of RunLengthStage, for the test encoders of crushed
// members and crunched files: runs of three to 255 equal bytes become the
// byte, 0x90 and the count; a 0x90 of the data becomes 0x90 0, which leaves
// the byte a later run repeats alone, so each run names its byte again.
#pragma once

#include <span>
#include <vector>

namespace codecs {

std::vector<unsigned char> packRuns(std::span<const unsigned char> data);

}  // namespace codecs
