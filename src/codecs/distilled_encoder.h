// A distilled (ARC method 11) packer for tests: greedy matches found through
// hash chains, within the distances that the member's position allows, and
// a Huffman tree of the symbols used, stored as the format lays it out.
#pragma once

#include <span>
#include <vector>

namespace codecs {

std::vector<unsigned char> distilBytes(std::span<const unsigned char> data);

}  // namespace codecs
