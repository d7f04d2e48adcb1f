// Lh1Encoder: makes LZH -lh1- data, for tests and benchmarks: greedy
// matches against the bytes already sent, coded with the same adaptive tree
// the decoder keeps.
#pragma once

#include <span>
#include <vector>

#include "codecs/adaptive_huffman.h"
#include "codecs/match_finder.h"

namespace codecs {

class Lh1Encoder {
 public:
  void encode(std::span<const unsigned char> data, std::vector<unsigned char>& out, bool matches = true);

 private:
  AdaptiveHuffman tree_;
  MatchFinder finder_;
};

}  // namespace codecs
