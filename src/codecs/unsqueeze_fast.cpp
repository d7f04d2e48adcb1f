// The block form of the unsqueeze decoder: whole symbols and runs straight
// into the caller's region, over the state of unsqueeze.cpp.
#include <bit>
#include <cstring>

#include "codecs/unsqueeze.h"
#include "codecs/unsqueeze_steps.h"

namespace codecs {

namespace {

// The window bytes a stretch keeps in hand: a load of 8 stays inside it.
constexpr std::size_t StretchSlack = 8;

std::uint64_t loadLittle(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

}  // namespace

// The common stretch of the stream: plain bytes, one or two a lookup, and
// runs, read from the window through a 64-bit buffer that looks ahead of
// the pairs fetched. It stops before anything else (an end code, a code
// longer than the table), near the end of the window, or when fewer than
// two bytes of room are left, and leaves that to the step of nextSymbol.
//
// The stream's pairs are fetched as the bit walk fetches them, once one of
// their bits is taken: at the end the pairs whose bits were reached are
// taken from the window, and the bits of the last one not yet used become
// the bit buffer, so that the state is the one the walk would leave.
std::size_t SqDecoder::readStretch(unsigned char* out, std::size_t room, std::size_t written) {
  ByteInput& input = *input_;
  if (input.available() < StretchSlack + 2 || room - written < 2) return written;
  const unsigned char* const start = input.data();
  const unsigned char* const limit = start + (input.available() - StretchSlack);
  const unsigned char* next = start;
  const int heldBits = bits_.bitsLeft;
  std::uint64_t buffer = bits_.bits;
  int bufferBits = heldBits;
  std::uint8_t last = last_;
  std::uint8_t repeat = 0;
  const LiteralEntry* const literals = literals_.data();
  const TableEntry* const table = table_.data();
  while (next <= limit && room - written >= 2) {
    // At least 56 bits in hand: two codes of the table at most are taken
    // before the next top-up.
    buffer |= loadLittle(next) << bufferBits;
    next += (63 - bufferBits) >> 3;
    bufferBits |= 56;
    const LiteralEntry literal = literals[buffer & SqSteps::TableMask];
    if (literal.count != 0) {
      out[written] = literal.first;
      out[written + 1] = literal.second;
      written += literal.count;
      last = literal.second;
      buffer >>= literal.length;
      bufferBits -= literal.length;
      continue;
    }
    // The run marker and its count, when both are codes of the table.
    const TableEntry marker = table[buffer & SqSteps::TableMask];
    if (marker.kind != StepKind::Symbol) break;
    const TableEntry count = table[(buffer >> marker.length) & SqSteps::TableMask];
    if (count.kind != StepKind::Symbol) break;
    buffer >>= marker.length + count.length;
    bufferBits -= marker.length + count.length;
    const int t = count.value;
    if (t == 0) {
      out[written++] = RepeatMarker;   // the last byte stays
    } else if (t != 1) {
      out[written++] = last;
      repeat = static_cast<std::uint8_t>(t - 2);
      const std::size_t part = room - written < repeat ? room - written : repeat;
      std::memset(out + written, last, part);
      written += part;
      repeat = static_cast<std::uint8_t>(repeat - part);
      if (repeat != 0) break;
    }
  }
  const std::size_t taken = static_cast<std::size_t>(heldBits) + 8 * static_cast<std::size_t>(next - start) -
                            static_cast<std::size_t>(bufferBits);
  const std::size_t fetched = taken <= static_cast<std::size_t>(heldBits) ? 0 : (taken - heldBits + 15) / 16;
  const int left = static_cast<int>(static_cast<std::size_t>(heldBits) + 16 * fetched - taken);
  input.advance(2 * fetched);
  bits_.bits = static_cast<std::uint32_t>(buffer & ((std::uint64_t{1} << left) - 1));
  bits_.bitsLeft = left;
  last_ = last;
  repeat_ = repeat;
  return written;
}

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
    if (repeat == 0) {
      bits_ = bits;
      last_ = last;
      repeat_ = 0;
      written = readStretch(out, room, written);
      bits = bits_;
      last = last_;
      repeat = repeat_;
      if (repeat != 0 || written == room) break;
    }
    // One symbol, or a marker and its count, by the table and the walk.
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
