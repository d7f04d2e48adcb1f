// The block form of the unsqueeze decoder: whole symbols and runs straight
// into the caller's region, over the state of unsqueeze.cpp.
#include <cstring>

#include "codecs/unsqueeze.h"
#include "codecs/unsqueeze_steps.h"

namespace codecs {

std::size_t SqDecoder::read(unsigned char* out, std::size_t room) {
  if (input_ == nullptr) return 0;
  ByteInput& input = *input_;
  BitState bits = bits_;
  std::uint8_t repeat = repeat_;
  std::uint8_t last = last_;
  std::size_t written = 0;
  // The copies a run still owes, up to what room allows.
  auto payRun = [&] {
    const std::size_t part = room - written < repeat ? room - written : repeat;
    std::memset(out + written, last, part);
    written += part;
    repeat = static_cast<std::uint8_t>(repeat - part);
  };
  if (repeat != 0) payRun();
  while (written < room) {
    const int s = SqSteps::nextSymbol(*this, input, bits);
    if (s == SqSteps::EndOfData) break;
    if (s != RepeatMarker) {
      last = static_cast<std::uint8_t>(s);
      out[written++] = last;
      continue;
    }
    const int t = SqSteps::nextSymbol(*this, input, bits);
    if (t == SqSteps::EndOfData) break;
    if (t == 0) {
      out[written++] = RepeatMarker;   // the last byte stays
    } else if (t != 1) {
      repeat = static_cast<std::uint8_t>(t - 2);
      out[written++] = last;
      if (repeat != 0) payRun();
    }
  }
  bits_ = bits;
  repeat_ = repeat;
  last_ = last;
  return written;
}

}  // namespace codecs
