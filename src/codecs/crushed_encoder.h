// A crushed (ARC method 10) packer for tests: greedy longest matches over
// the same model the decoder keeps, so that every path of the decoder is
// reached (both literal modes, width steps, the string just defined, the
// full table and its replacements).
#pragma once

#include <span>
#include <vector>

namespace codecs {

// The member's packed bytes (run coding first, then the LZW stage).
std::vector<unsigned char> crushBytes(std::span<const unsigned char> data);

}  // namespace codecs
