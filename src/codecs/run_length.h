// RunLengthDecoder: the 0x90 run coding that ARC methods 3, 6, 7 and 8 put
// under their packing (and the byte-wise reading of method 8).
//
// A byte b followed by 0x90 n stands for n copies of b in all; 0x90 0 is a
// literal 0x90. The surprise is the literal: here it becomes the byte that
// a later run repeats, so "A 90 00 90 03" is "A" and three 0x90s. (The
// block expansion of method 8 and the SQ decoder leave the last byte alone
// at a literal instead; each form is kept as its packer wrote it.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/byte_input.h"

namespace codecs {

inline constexpr unsigned char RunMarker = 0x90;

class RunLengthDecoder {
 public:
  // Starts over, reading the run-coded bytes from input.
  void reset(ByteInput& input) {
    input_ = &input;
    mode_ = Mode::Normal;
    last_ = 0;
    owed_ = 0;
  }
  // The next expanded byte, or EndOfInput.
  unsigned get();
  // Up to room expanded bytes into out; fewer only at the end.
  std::size_t read(unsigned char* out, std::size_t room);

 private:
  enum class Mode { Normal, Repeating };

  ByteInput* input_ = nullptr;
  Mode mode_ = Mode::Normal;
  std::uint8_t last_ = 0;   // repeated by a run code at the very start
  unsigned owed_ = 0;
};

}  // namespace codecs
