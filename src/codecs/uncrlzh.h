// CrLzhDecoder: the data of a CrLZH file (76 FD). LZSS over a 2 KB window
// with an adaptive Huffman code for literals, match lengths and the end,
// MSB-first; a match position is a fixed prefix code for its upper bits
// and 6 (generation 1) or 5 (generation 2) plain low bits. The 16-bit sum
// of the output follows the end, checked when the header asks for it.
//
// The input starts at the packed data; the caller's limit bounds the
// output, as for crunched files.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/crlzh_tree.h"
#include "codecs/lz_window.h"
#include "codecs/packed_file_header.h"
#include "codecs/packed_sum.h"

namespace codecs {

enum class CrLzhFault {
  None,
  InputEnded,         // the data or its checksum ended early
  BadChecksum,        // decoded to the end, but the sum differs
  UnknownAlgorithm,   // a generation other than 1 and 2
};

class CrLzhDecoder {
 public:
  static constexpr int Window = 2048;
  static constexpr int EndSymbol = 256;
  static constexpr int LengthBias = 254;   // symbol 257 is a match of 3

  void reset(ByteInput& input, int generation, bool checksummed, std::uint64_t limit);
  void reset(ByteInput& input, const PackedHeader& header, std::uint64_t limit) {
    reset(input, header.generation, header.checksummed, limit);
  }
  std::size_t read(unsigned char* out, std::size_t room);

  bool finished() const { return finished_; }
  CrLzhFault fault() const { return fault_; }
  bool reachedLimit() const { return reachedLimit_; }
  std::uint16_t sum() const { return sum_.value(); }

 private:

  int symbol(MsbBitReader& bits);   // -1 when the input ended
  bool fail(CrLzhFault fault);
  void checkSum();

  CrLzhTree tree_;
  MsbBitReader bits_;
  LzWindow<Window> window_;
  PackedSum sum_;
  int lowBits_ = 5;
  bool checksummed_ = true;
  std::uint64_t left_ = 0;
  bool ended_ = false;
  bool finished_ = true;
  bool reachedLimit_ = false;
  CrLzhFault fault_ = CrLzhFault::None;
};

}  // namespace codecs
