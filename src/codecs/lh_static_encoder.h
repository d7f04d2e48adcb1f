// LhStaticEncoder: makes LZH -lh4- to -lh7- data, for tests and benchmarks:
// blocks of fixed, complete codes (two literal/length symbols of 8 bits,
// the rest of 9), greedy matches; a block of one repeated byte without
// matches uses the one-symbol tables.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "codecs/lh_static_decoder.h"
#include "codecs/match_finder.h"

namespace codecs {

struct LhStaticOptions {
  LhMethod method = LhMethod::Lh5;
  std::size_t blockSymbols = 65535;  // symbols per block, at most 65535
  bool matches = true;
};

class LhStaticEncoder {
 public:
  void encode(std::span<const unsigned char> data, std::vector<unsigned char>& out, LhStaticOptions options = {});

 private:
  MatchFinder finder_;
};

}  // namespace codecs
