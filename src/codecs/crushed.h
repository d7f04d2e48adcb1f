// CrushedDecoder: ARC method 10, the crushed members of PAK archives. An
// LZW code of 1 to 13 bits, LSB-first, whose literals are sent either
// flagged (a bit before each symbol) or directly (inverted bytes below the
// string codes), chosen by how many of the last 500 symbols were strings;
// its output passes through the 0x90 run expansion.
//
// The member's stated length bounds the output: the decoder stops there
// even when the data goes on, and stops earlier at the end code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/crushed_model.h"
#include "codecs/run_length_stage.h"

namespace codecs {

enum class CrushedFault {
  None,
  InputEnded,   // the data ended before the end code
  BadCode,      // a code beyond the table
  StringLoop,   // a parent chain longer than the table (damaged links)
};

class CrushedDecoder {
 public:
  // Starts a member of the stated unpacked length, read from input.
  void reset(ByteInput& input, std::uint64_t length);
  // Up to room bytes of the member into out; fewer only when it is
  // finished (its length reached, the end code, or a fault).
  std::size_t read(unsigned char* out, std::size_t room);

  bool finished() const { return finished_; }
  CrushedFault fault() const { return fault_; }

 private:
  // Decodes one symbol: the start of its string, which ends at the end of
  // the stack; nullptr at the end code or a fault.
  const unsigned char* step(LsbBitReader& bits);
  const unsigned char* stop(CrushedFault fault);

  // The longest string a table of 8192 entries holds, and one byte more
  // for the string just defined.
  static constexpr std::size_t StackBytes = CrushedModel::TableSize + 1;

  CrushedModel model_;
  LsbBitReader bits_;
  RunLengthStage runs_;
  std::array<unsigned char, StackBytes> stack_{};   // filled downward
  const unsigned char* pending_ = nullptr;   // what is left of the string, up to the stack's end
  int previous_ = -1;
  std::uint64_t left_ = 0;
  bool ended_ = false;
  bool finished_ = true;
  CrushedFault fault_ = CrushedFault::None;
};

}  // namespace codecs
