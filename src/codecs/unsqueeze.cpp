// The unsqueeze decoder: the header, the lookup table and the byte-wise
// form; unsqueeze_fast.cpp holds the block form over the same state.
#include "codecs/unsqueeze.h"

#include "codecs/unsqueeze_steps.h"

namespace codecs {

// Every pattern to the bit walk: the table of a stream that did not open.
void SqDecoder::clearTable() {
  if (!tableBuilt_) return;
  table_.fill(TableEntry{});
  literals_.fill(LiteralEntry{});
  tableBuilt_ = false;
}

// The literal table from the full one: a plain byte, and a second one when
// its code fits in the bits that the first leaves of the pattern. The
// bits above those are 0 in the pattern looked up for the second, so only
// an entry that takes no more than them is the walk of the real bits.
void SqDecoder::fillLiterals() {
  auto plain = [](const TableEntry& entry) { return entry.kind == StepKind::Symbol && entry.value != RepeatMarker; };
  for (unsigned pattern = 0; pattern < TableSize; ++pattern) {
    const TableEntry& first = table_[pattern];
    LiteralEntry literal;
    if (plain(first)) {
      literal.first = literal.second = static_cast<std::uint8_t>(first.value);
      literal.count = 1;
      literal.length = first.length;
      const TableEntry& second = table_[pattern >> first.length];
      if (plain(second) && first.length + second.length <= TableBits) {
        literal.second = static_cast<std::uint8_t>(second.value);
        literal.count = 2;
        literal.length = static_cast<std::uint8_t>(first.length + second.length);
      }
    }
    literals_[pattern] = literal;
  }
}

void SqDecoder::fillEnding(unsigned pattern, int depth, int value) {
  TableEntry entry;
  entry.length = static_cast<std::uint8_t>(depth);
  if (value == SqSteps::EndOfData) {
    entry.kind = StepKind::End;
  } else {
    entry.kind = StepKind::Symbol;
    entry.value = static_cast<std::int16_t>(value);
  }
  for (unsigned high = 0; high < (TableSize >> depth); ++high) table_[pattern | (high << depth)] = entry;
}

// Fills the entries of every pattern that starts with the depth bits of
// pattern, which lead from the root to node. The depth is bounded by
// TableBits, so a node table with cycles is walked a bounded number of times.
void SqDecoder::fillFrom(int node, int depth, unsigned pattern) {
  for (int branch = 0; branch < 2; ++branch) {
    const int child = nodes_[node][branch];
    const unsigned next = pattern | (static_cast<unsigned>(branch) << depth);
    if (child < 0 || child >= nodeCount_) {
      fillEnding(next, depth + 1, SqSteps::leafValue(child));
    } else if (depth + 1 == TableBits) {
      table_[next] = TableEntry{static_cast<std::int16_t>(child), TableBits, StepKind::Node};
    } else {
      fillFrom(child, depth + 1, next);
    }
  }
}

// A byte of a field whose end is not tested: an input that has ended
// reads as 0xFF.
unsigned SqDecoder::byteOrFill() {
  const unsigned byte = input_->get();
  return byte > 255 ? SqSteps::MissingByte : byte;
}

unsigned SqDecoder::wordOrFill() {
  const unsigned low = byteOrFill();
  return low | (byteOrFill() << 8);
}

SqOpenFault SqDecoder::open(ByteInput& input, bool fileHeader) {
  input_ = &input;
  bits_ = BitState{0, 0};
  repeat_ = 0;
  last_ = 0;
  nodeCount_ = 0;
  checksum_ = 0;
  name_.fill('\0');
  clearTable();

  if (fileHeader) {
    if (wordOrFill() != SqMagic) return SqOpenFault::NotSqueezed;
    checksum_ = static_cast<std::uint16_t>(wordOrFill());
    // Squeezers stored names longer than DOS's 8 + 3; one that no NUL ends
    // within 255 characters leaves no way to find the table after it.
    int stored = 0;
    for (;;) {
      const unsigned byte = input_->get();
      if (byte > 255) return SqOpenFault::Truncated;
      name_[static_cast<std::size_t>(stored++)] = static_cast<char>(byte);
      if (byte == 0) break;
      if (stored == SqNameArea) return SqOpenFault::NameTooLong;
    }
  }

  const unsigned count = wordOrFill();
  if (count > MaxNodes) return SqOpenFault::TooManyNodes;
  if (count == 0) return SqOpenFault::Truncated;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned first = input_->get();
    if (first > 255) return SqOpenFault::Truncated;
    nodes_[i][0] = static_cast<std::int16_t>(first | (byteOrFill() << 8));
    nodes_[i][1] = static_cast<std::int16_t>(wordOrFill());
  }
  nodeCount_ = static_cast<int>(count);
  fillFrom(0, 0, 0);
  fillLiterals();
  tableBuilt_ = true;
  return SqOpenFault::None;
}

int SqDecoder::nextSymbol() { return SqSteps::nextSymbol(*this, *input_, bits_); }

unsigned SqDecoder::get() {
  if (input_ == nullptr) return EndOfInput;
  if (repeat_ != 0) {
    --repeat_;
    return last_;
  }
  for (;;) {
    const int s = nextSymbol();
    if (s == SqSteps::EndOfData) return EndOfInput;
    if (s != RepeatMarker) {
      last_ = static_cast<std::uint8_t>(s);
      return last_;
    }
    const int t = nextSymbol();
    if (t == SqSteps::EndOfData) return EndOfInput;
    // A literal 0x90 leaves the last byte alone, so a run after it repeats
    // the byte before it.
    if (t == 0) return RepeatMarker;
    // b 0x90 t is t bytes b: b went out before the marker, one goes now.
    // A count of 1 is a run already complete (never written by the
    // encoder): go on with the next symbol.
    if (t == 1) continue;
    repeat_ = static_cast<std::uint8_t>(t - 2);
    return last_;
  }
}

}  // namespace codecs
