// LhStaticEncoder: makes LZH -lh4- to -lh7- data, for tests and benchmarks:
// greedy matches, then blocks whose three codes are Huffman codes of the
// block's own counts (a table of one used symbol takes the one-symbol
// form), so that every way of writing a table occurs.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "codecs/lh_static_decoder.h"
#include "codecs/match_finder.h"

namespace codecs {

struct LhStaticOptions {
  LhMethod method = LhMethod::Lh5;
  std::size_t blockSymbols = 16384;  // symbols per block, at most 65535
  bool matches = true;
};

class LhStaticEncoder {
 public:
  void encode(std::span<const unsigned char> data, std::vector<unsigned char>& out, LhStaticOptions options = {});

 private:
  MatchFinder finder_;
};

}  // namespace codecs
