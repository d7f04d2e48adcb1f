// The steps of the unsqueeze decoder that its byte-wise form
// (unsqueeze.cpp) and its block form (unsqueeze_fast.cpp) share, over the
// decoder's own state. Only those two files include it.
#pragma once

#include <cstdint>

#include "codecs/unsqueeze.h"

namespace codecs {

struct SqSteps {
  static constexpr int EndOfData = -1;
  static constexpr unsigned MissingByte = 0xFF;   // what an input that has ended reads as
  static constexpr unsigned TableMask = SqDecoder::TableSize - 1;
  // A pair of the bit stream that could not start: the input has ended.
  static constexpr unsigned NoPair = 0x10000;

  // The symbol that a child of the table gives, EndOfData included; the
  // child is a leaf (negative) or outside the table read.
  static int leafValue(int child) {
    if (child >= 0) return EndOfData;
    // A leaf -(s + 1): EndSymbol is -257 (0xFEFF); the others give their
    // symbol as the complement of the low byte.
    const auto leaf = static_cast<std::uint16_t>(child);
    if ((leaf >> 8) == 0xFE) return EndOfData;
    return (~leaf) & 0xFF;
  }

  // A pair of the bit stream: its first byte low, or NoPair when the input
  // has ended at the first byte; a missing second byte reads as 0xFF. The
  // stream was written in pairs, so it is read in pairs: the last byte of a
  // stream of odd length comes with the byte after it.
  static unsigned fetchPair(ByteInput& input) {
    // Both bytes at hand in the window are taken in one step.
    if (input.available() >= 2) {
      const unsigned char* at = input.data();
      input.advance(2);
      return at[0] | (static_cast<unsigned>(at[1]) << 8);
    }
    const unsigned first = input.get();
    if (first > 255) return NoPair;
    const unsigned second = input.get();
    return first | ((second > 255 ? MissingByte : second) << 8);
  }

  // The next symbol of the bit stream: a byte value 0..255, or EndOfData at
  // the end symbol, at the end of the input, or at a child that points
  // outside the table read. The bit buffer is worked in locals and written
  // back when the symbol is complete or the input ends.
  static int nextSymbol(const SqDecoder& decoder, ByteInput& input, SqDecoder::BitState& state) {
    std::uint32_t bits = state.bits;
    int bitsLeft = state.bitsLeft;
    if (bitsLeft == 0) {
      const unsigned pair = fetchPair(input);
      if (pair == NoPair) {
        state.bitsLeft = 0;
        return EndOfData;
      }
      bits = pair;
      bitsLeft = 16;
    }
    // The bits above bitsLeft are 0, so an entry that takes no more than
    // bitsLeft bits is the walk of the bits at hand. One that takes more
    // means the walk runs past them: it would fetch the next pair once they
    // are used up, so the pair is fetched now and put above them.
    const SqDecoder::TableEntry* entry = &decoder.table_[bits & TableMask];
    if (entry->length > bitsLeft) {
      const unsigned pair = fetchPair(input);
      if (pair == NoPair) {
        state.bits = 0;
        state.bitsLeft = 0;
        return EndOfData;
      }
      bits |= pair << bitsLeft;
      bitsLeft += 16;
      entry = &decoder.table_[bits & TableMask];
    }
    bits >>= entry->length;
    bitsLeft -= entry->length;
    if (entry->kind == SqDecoder::StepKind::Symbol) {
      state.bits = bits;
      state.bitsLeft = bitsLeft;
      return entry->value;
    }
    if (entry->kind == SqDecoder::StepKind::End) {
      state.bits = bits;
      state.bitsLeft = bitsLeft;
      return EndOfData;
    }
    // The bit walk: a code longer than the table.
    int node = entry->value;
    for (;;) {
      if (bitsLeft == 0) {
        const unsigned pair = fetchPair(input);
        if (pair == NoPair) {
          state.bits = 0;
          state.bitsLeft = 0;
          return EndOfData;
        }
        bits = pair;
        bitsLeft = 16;
      }
      const int branch = bits & 1;
      bits >>= 1;
      --bitsLeft;
      const int child = decoder.nodes_[node][branch];
      if (child >= 0 && child < decoder.nodeCount_) {
        node = child;
        continue;
      }
      state.bits = bits;
      state.bitsLeft = bitsLeft;
      return leafValue(child);
    }
  }
};

}  // namespace codecs
