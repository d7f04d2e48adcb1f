// CrunchDecoder: the data of a crunched file (76 FE), generation 1 (fixed
// 12-bit codes over a hashed table) or 2 (9 to 12-bit codes, adaptive
// reset, reassignment once full), MSB-first, through the 0x90 run
// expansion; then the 16-bit sum of the output, checked when the header's
// check type asks for it.
//
// The input starts at the packed data (PackedHeader::dataOffset). The
// original length is stored nowhere, so the caller's limit bounds the
// output: the decoder stops there, unchecked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "codecs/bit_reader.h"
#include "codecs/byte_input.h"
#include "codecs/crunch_tables.h"
#include "codecs/packed_file_header.h"
#include "codecs/packed_sum.h"
#include "codecs/run_length_stage.h"

namespace codecs {

enum class CrunchFault {
  None,
  InputEnded,         // the data or its checksum ended early
  BadCode,            // a code beyond the table, or one no string stands for
  StringLoop,         // a string whose links loop or leave the table
  BadChecksum,        // decoded to the end, but the sum differs
  UnknownAlgorithm,   // a generation other than 1 and 2
};

class CrunchDecoder {
 public:
  void reset(ByteInput& input, int generation, bool checksummed, std::uint64_t limit);
  void reset(ByteInput& input, const PackedHeader& header, std::uint64_t limit) {
    reset(input, header.generation, header.checksummed, limit);
  }
  // Up to room bytes into out; fewer only when finished.
  std::size_t read(unsigned char* out, std::size_t room);

  bool finished() const { return finished_; }
  CrunchFault fault() const { return fault_; }
  // The limit stopped the output before the end of the data, so the sum was
  // not checked.
  bool reachedLimit() const { return reachedLimit_; }
  std::uint16_t sum() const { return sum_.value(); }

 private:
  // Whole strings decoded ahead into the stage, a block at a time; the run
  // expansion then takes them from there. What stopped the decoding (the
  // end code, a fault) waits until the strings before it have gone out, so
  // the caller sees it where a string-by-string decoder would.
  enum class Stop { None, End, Fault };
  void fillStage();
  unsigned char* block1(unsigned char* at, const unsigned char* limit);
  unsigned char* block2(unsigned char* at, const unsigned char* limit);
  void stop(CrunchFault fault);
  bool fail(CrunchFault fault);
  void checkSum();

  static constexpr std::size_t StackBytes = CrunchTable1::Slots + 1;
  // The stage keeps the last History bytes decoded before the block being
  // filled, so that a string met again is copied from where it was last
  // written rather than walked down its chain.
  static constexpr std::size_t History = 32768;
  static constexpr std::size_t StageBlock = 32768;
  // A string begun before the block's end may run past it by all but one
  // byte of the longest string, and a short one is moved 16 bytes at once.
  static constexpr std::size_t CopyWidth = 16;
  static constexpr std::size_t StageBytes = History + StageBlock + CrunchTable2::Entries + CopyWidth;

  int generation_ = 2;
  bool checksummed_ = true;
  CrunchTable1 table1_;
  CrunchTable2 table2_;
  MsbBitReader bits_;
  RunLengthStage runs_;
  std::array<unsigned char, StackBytes> stack_{};   // filled downward
  std::array<unsigned char, StageBytes> stage_{};
  // Where each entry's string was last written, counted in bytes over every
  // member this decoder has decoded; one below stageStart_ (the count of
  // stage_[0]) is out of reach. The count never goes back, so an entry of
  // an earlier member or table is never taken for one of now.
  std::array<std::int64_t, CrunchTable2::Entries + 1> positions_{};   // and the spare entry
  std::int64_t stageStart_ = 0;
  std::size_t stageEnd_ = 0;           // the stage's bytes so far
  std::int64_t previousAt_ = -1;       // where the previous string was written
  Stop stop_ = Stop::None;
  CrunchFault stopFault_ = CrunchFault::None;
  const unsigned char* pending_ = nullptr;
  const unsigned char* pendingEnd_ = nullptr;
  std::uint16_t previous_ = CrunchNoEntry;
  unsigned char previousFirst_ = 0;
  bool skip_ = false;
  PackedSum sum_;
  std::uint64_t left_ = 0;
  bool ended_ = false;
  bool finished_ = true;
  bool reachedLimit_ = false;
  CrunchFault fault_ = CrunchFault::None;
};

}  // namespace codecs
