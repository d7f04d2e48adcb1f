// The CrLZH decoder: symbols and matches into the window and the caller's
// area together, the sum at the end.
#include "codecs/uncrlzh.h"

#include <array>
#include <cstring>

#include "codecs/crlzh_codes.h"

namespace codecs {

namespace {

// The longest position: eight bits of code and six low bits.
constexpr int LongestPosition = 8 + 6;

// Copies go in steps of eight bytes, two of them at least; the room they
// need, with the last step's overhang, for the longest match (60).
constexpr std::size_t CopyStep = 8;
constexpr std::size_t LongestCopy = 60 + 2 * CopyStep;

// Every byte value at its own place, and room after the last for two
// steps: the source of a literal, which is a copy of one byte from here.
constexpr std::array<unsigned char, 256 + 2 * CopyStep> makeByteValues() {
  std::array<unsigned char, 256 + 2 * CopyStep> bytes{};
  for (std::size_t i = 0; i < 256; ++i) bytes[i] = static_cast<unsigned char>(i);
  return bytes;
}
constexpr std::array<unsigned char, 256 + 2 * CopyStep> ByteValues = makeByteValues();

}  // namespace

void CrLzhDecoder::reset(ByteInput& input, int generation, bool checksummed, std::uint64_t limit) {
  tree_.reset();
  bits_.reset(input);
  // The window starts as spaces, so positions before the start read them.
  window_.reset(' ');
  sum_.reset();
  lowBits_ = generation == 1 ? 6 : 5;
  checksummed_ = checksummed;
  left_ = limit;
  ended_ = false;
  finished_ = false;
  reachedLimit_ = false;
  fault_ = CrLzhFault::None;
  if (generation != 1 && generation != 2) fail(CrLzhFault::UnknownAlgorithm);
}

bool CrLzhDecoder::fail(CrLzhFault fault) {
  fault_ = fault;
  finished_ = true;
  return false;
}

// Every path through the tree ends at a leaf, so only the input can fail
// (and the tree's counts are then of no more use). The first bits go
// through the table of the tree's top, the rest one at a time; each node
// passed is counted on the way.
inline int CrLzhDecoder::symbol(MsbBitReader& bits) {
  unsigned outOfOrder = 0;
  int node = 0;
  // Only as many bits as the table takes: the fewer the fills, the fewer
  // the branches of filling.
  bits.need(CrLzhTree::TopBits);
  if (bits.count() >= CrLzhTree::TopBits) {
    const CrLzhTree::TopStep& step = tree_.top(bits.peek(CrLzhTree::TopBits));
    outOfOrder = tree_.countStep(step);
    node = step.value;
    bits.skip(step.taken);
  } else {
    node = tree_.child(CrLzhTree::Root);
  }
  while (node < CrLzhTree::Nodes) {
    // As many steps as there are bits in hand, with no test per bit.
    bits.need(32);
    const int most = bits.count() < 32 ? bits.count() : 32;
    if (most == 0) return -1;
    const std::uint32_t ahead = bits.peekSome(most);
    int taken = 0;
    while (node < CrLzhTree::Nodes && taken < most) {
      const int at = node + static_cast<int>((ahead >> (most - 1 - taken)) & 1);
      outOfOrder |= tree_.countNode(static_cast<std::size_t>(at));
      node = tree_.child(at);
      ++taken;
    }
    bits.skip(taken);
  }
  const int symbol = node - CrLzhTree::Nodes;
  tree_.countedDown(symbol, outOfOrder);
  return symbol;
}

void CrLzhDecoder::checkSum() {
  finished_ = true;
  const PackedSum::Check check = sum_.check(bits_, checksummed_);
  if (check == PackedSum::Check::InputEnded) fail(CrLzhFault::InputEnded);
  if (check == PackedSum::Check::Differs) fail(CrLzhFault::BadChecksum);
}

std::size_t CrLzhDecoder::read(unsigned char* out, std::size_t room) {
  if (finished_) return 0;
  if (room > left_) room = static_cast<std::size_t>(left_);
  unsigned char* at = out;
  unsigned char* const end = out + room;
  // The reader in a local for the loop: the bytes stored into the output
  // could otherwise be taken to change it, and cost a reload each.
  MsbBitReader bits = bits_;
  // A match waits only when the last area filled: each new one is copied
  // as far as the area goes at once.
  if (window_.matching()) window_.copy(out, at, end);
  // A literal goes the way of a match of one byte from a byte of its own,
  // so that the two are not told apart by a branch (text mixes them with
  // no pattern to guess): the position is decoded for both and taken only
  // for a match.
  const std::uint32_t lowMask = (1u << lowBits_) - 1;
  while (at != end) {
    const int value = symbol(bits);
    if (value < 0) {
      fail(CrLzhFault::InputEnded);
      break;
    }
    if (value == EndSymbol) {
      ended_ = true;
      break;
    }
    const bool isMatch = value > EndSymbol;
    // All ones for a match, zero for a literal: selections made by masks
    // rather than tests, which the compiler could turn back into branches.
    const int matchMask = -static_cast<int>(isMatch);
    // The upper part from the first eight bits, which also give the
    // length of its code; the code and the low bits are then taken as one.
    // Past the end of the input the bits read as zeros, and every code
    // with its low bits is at least eight long, so a short input fails the
    // one test.
    bits.need(LongestPosition);
    const CrLzhUpperEntry upper = CrLzhUpperTable[bits.peek(8)];
    const int positionBits = upper.length + lowBits_;
    const int taken = positionBits & matchMask;
    if (bits.count() < taken) {
      fail(CrLzhFault::InputEnded);
      break;
    }
    const std::uint32_t where = (std::uint32_t{upper.upper} << lowBits_) | (bits.peekSome(positionBits) & lowMask);
    bits.skip(taken);
    // A generation-1 position beyond the window wraps within it.
    const std::uint32_t distance = (where & (Window - 1)) + 1;
    const std::uint32_t length = 1 + (static_cast<std::uint32_t>(value - LengthBias - 1) & static_cast<std::uint32_t>(matchMask));
    const std::size_t made = static_cast<std::size_t>(at - out);
    // A literal passes as a match that reaches back nowhere.
    const std::size_t reach = distance & static_cast<std::uint32_t>(matchMask);
    if (static_cast<std::size_t>(end - at) >= LongestCopy && (((reach >= CopyStep) | !isMatch) & (reach <= made))) {
      const auto fromMatch = reinterpret_cast<std::uintptr_t>(at - reach);
      // Of the value only its low byte, so that a match forms no place
      // beyond the table on the way to the choice.
      const auto fromLiteral = reinterpret_cast<std::uintptr_t>(ByteValues.data() + (value & 0xFF));
      const auto from = reinterpret_cast<const unsigned char*>(
          fromLiteral ^ ((fromLiteral ^ fromMatch) & static_cast<std::uintptr_t>(static_cast<std::intptr_t>(matchMask))));
      std::memcpy(at, from, CopyStep);
      std::memcpy(at + CopyStep, from + CopyStep, CopyStep);
      for (std::size_t i = 2 * CopyStep; i < length; i += CopyStep) std::memcpy(at + i, from + i, CopyStep);
      at += length;
      continue;
    }
    if (!isMatch)
      *at++ = static_cast<unsigned char>(value);
    else
      window_.match(out, at, end, length, distance);
  }
  bits_ = bits;
  window_.keep(out, at);
  const std::size_t count = static_cast<std::size_t>(at - out);
  sum_.add(out, count);
  left_ -= count;
  if (finished_) return count;
  if (ended_)
    checkSum();
  else if (left_ == 0)
    finished_ = reachedLimit_ = true;
  return count;
}

}  // namespace codecs
