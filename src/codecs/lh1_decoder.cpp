// Lh1Decoder: LZH -lh1-.
//
// The window starts full of spaces (the packer matches against them) with
// the write position 60 bytes before its end. A symbol below 256 is a byte;
// above, a match of symbol - 253 bytes whose position p counts back from
// the byte before the write position.
#include "codecs/lh1_decoder.h"

#include <algorithm>

namespace codecs {

void Lh1Decoder::reset(ByteInput& input, std::uint64_t length) {
  bits_.reset(input);
  tree_.start();
  window_.reset(Lh1Window, ' ', Lh1Start);
  remaining_ = length;
  fault_ = Lh1Fault::None;
}

// Walks the tree from the root, 32 bits of look-ahead at a time.
int Lh1Decoder::decodeSymbol() {
  int c = tree_.child(AdaptiveHuffman::Root);
  bits_.need(32);
  std::uint32_t window = bits_.peek(32);
  int used = 0;
  while (c < AdaptiveHuffman::Nodes) {
    if (used == 32) {
      bits_.drop(32);
      bits_.need(32);
      window = bits_.peek(32);
      used = 0;
    }
    c = tree_.child(c + static_cast<int>((window >> (31 - used)) & 1));
    ++used;
  }
  bits_.drop(used);
  const int symbol = c - AdaptiveHuffman::Nodes;
  tree_.update(symbol);
  return symbol;
}

std::size_t Lh1Decoder::read(unsigned char* out, std::size_t room) {
  std::size_t written = 0;
  while (written < room && remaining_ != 0 && fault_ == Lh1Fault::None) {
    if (window_.copying()) {
      const std::size_t count = window_.copyOn(out + written, std::min<std::uint64_t>(room - written, remaining_));
      written += count;
      remaining_ -= count;
      continue;
    }
    const int symbol = decodeSymbol();
    if (symbol < 256) {
      if (bits_.overrun()) break;
      window_.put(static_cast<unsigned char>(symbol));
      out[written++] = static_cast<unsigned char>(symbol);
      --remaining_;
      continue;
    }
    bits_.need(14);
    unsigned b = bits_.take(8);
    const unsigned high = Lh1Positions.high[b];
    const int extra = Lh1Positions.length[b] - 2;
    b = (b << extra) | bits_.take(extra);
    const std::size_t position = high * 64 + (b & 63);
    if (bits_.overrun()) break;
    window_.startCopy(position + 1, static_cast<std::size_t>(symbol - 253));
  }
  if (bits_.overrun()) fault_ = Lh1Fault::InputEnded;
  return written;
}

}  // namespace codecs
