// ImplodeEncoder: makes ZIP method 6 data, for tests and benchmarks: fixed
// code tables (equal lengths, or for the length table an uneven set that
// shows the code assignment), greedy matches.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "codecs/match_finder.h"

namespace codecs {

struct ImplodeOptions {
  bool bigWindow = false;     // flag bit 1
  bool literalTable = false;  // flag bit 2
  bool unevenLengths = false; // length table of lengths 2, 2, 6, 6 and 60 x 7
  bool matches = true;
};

class ImplodeEncoder {
 public:
  void encode(std::span<const unsigned char> data, std::vector<unsigned char>& out, ImplodeOptions options = {});

 private:
  MatchFinder finder_;
};

}  // namespace codecs
