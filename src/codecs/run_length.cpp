// The byte-wise 0x90 run expansion of the ARC methods.
#include "codecs/run_length.h"

namespace codecs {

unsigned RunLengthDecoder::get() {
  if (mode_ == Mode::Repeating) {
    if (--owed_ == 0) mode_ = Mode::Normal;
    return last_;
  }
  for (;;) {
    const unsigned byte = input_->get();
    if (byte > 255) return EndOfInput;
    if (byte != RunMarker) {
      last_ = static_cast<std::uint8_t>(byte);
      return byte;
    }
    const unsigned count = input_->get();
    if (count > 255) return EndOfInput;
    if (count == 0) {
      // The literal marker: it is also what a run right after it repeats.
      last_ = RunMarker;
      return RunMarker;
    }
    if (count == 1) continue;   // the copy before the marker was all
    if (count > 2) {
      owed_ = count - 2;
      mode_ = Mode::Repeating;
    }
    return last_;
  }
}

std::size_t RunLengthDecoder::read(unsigned char* out, std::size_t room) { return readByteWise(*this, out, room); }

}  // namespace codecs
