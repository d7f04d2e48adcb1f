// The bulk driver of the run-length stage, the fast path of both passes of
// the squeeze encoder (code_tree.cpp, bit_packer.cpp): they scan the input
// window a stretch at a time instead of asking for one symbol per call.
// The symbols, the checksum and every refill of the input are those of
// RunEncoder::next.
//
// The source splits into groups, each starting with a byte b:
//   - b is 0x90: the group is that byte alone (symbols 0x90 0x00);
//   - otherwise the group is b and the equal bytes after it, at most 255
//     in all (k bytes: b; b b; or b 0x90 k).
// The scanner hands its sink two kinds of piece, in source order:
//   plain(p, n)  n bytes that are one symbol each: no three equal bytes
//                start in them, and (when the sink asks for markers) no
//                0x90 stands in them;
//   run(b, n)    n equal bytes b from the start of a group to the first
//                byte that differs (or the end); the sink cuts them into
//                groups itself.
// A run that reaches the end of the input window is held until a refill
// shows where it stops; so are the last two bytes of a window, whose
// group may go on in the next one.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>

#include "codecs/sq_encoder.h"
#include "codecs/sq_symbols.h"

namespace codecs::runscan {

inline std::uint64_t load64(const unsigned char* at) {
  std::uint64_t value;
  std::memcpy(&value, at, sizeof value);
  if constexpr (std::endian::native == std::endian::big) value = __builtin_bswap64(value);
  return value;
}

inline constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL;
inline constexpr std::uint64_t Markers8 = 0x9090909090909090ULL;

// 0x80 in each byte of value that is 0, and 0 in every other byte.
inline std::uint64_t zeroBytes(std::uint64_t value) { return ~(((value & Low7) + Low7) | value | Low7); }

// 0x80 in each byte of the eight from at where a group starts: three equal
// bytes or (WithMarkers) a 0x90. The bytes up to at[9] are read.
template <bool WithMarkers>
std::uint64_t groupStarts8(const unsigned char* at) {
  const std::uint64_t w0 = load64(at);
  const std::uint64_t w1 = load64(at + 1);
  const std::uint64_t w2 = load64(at + 2);
  std::uint64_t found = zeroBytes((w0 ^ w1) | (w1 ^ w2));
  if constexpr (WithMarkers) found |= zeroBytes(w0 ^ Markers8);
  return found;
}

// The same test sixteen bytes at once in the vector registers, where the
// compiler has them: the first byte where a group starts, or 16.
using Bytes16 = unsigned char __attribute__((vector_size(16)));

template <bool WithMarkers>
std::uint32_t groupStart16(const unsigned char* at) {
  Bytes16 v0, v1, v2;
  std::memcpy(&v0, at, sizeof v0);
  std::memcpy(&v1, at + 1, sizeof v1);
  std::memcpy(&v2, at + 2, sizeof v2);
  // All ones in each byte where a group starts.
  auto found = (v0 == v1) & (v1 == v2);
  if constexpr (WithMarkers) found |= v0 == RepeatMarker;
  std::uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  if ((halves[0] | halves[1]) == 0) return 16;
  if constexpr (std::endian::native == std::endian::big) {
    halves[0] = __builtin_bswap64(halves[0]);
    halves[1] = __builtin_bswap64(halves[1]);
  }
  const int bit = halves[0] != 0 ? std::countr_zero(halves[0]) : 64 + std::countr_zero(halves[1]);
  return static_cast<std::uint32_t>(bit >> 3);
}

// The first position j in [i, limit) where three equal bytes start, or
// (WithMarkers) where 0x90 stands; limit when there is none. The bytes up
// to data[limit + 1] are read. The first eight bytes are tested as a word:
// a group often starts soon (binary data), and the wider test pays only on
// a long stretch without one (text).
template <bool WithMarkers>
std::uint32_t findGroupStart(const unsigned char* data, std::uint32_t i, std::uint32_t limit) {
  if (i + 8 <= limit) {
    const std::uint64_t found = groupStarts8<WithMarkers>(data + i);
    if (found != 0) return i + static_cast<std::uint32_t>(std::countr_zero(found) >> 3);
    i += 8;
  }
  while (i + 16 <= limit) {
    const std::uint32_t at = groupStart16<WithMarkers>(data + i);
    if (at != 16) return i + at;
    i += 16;
  }
  while (i + 8 <= limit) {
    const std::uint64_t found = groupStarts8<WithMarkers>(data + i);
    if (found != 0) return i + static_cast<std::uint32_t>(std::countr_zero(found) >> 3);
    i += 8;
  }
  for (; i < limit; ++i) {
    if (WithMarkers && data[i] == RepeatMarker) return i;
    if (data[i] == data[i + 1] && data[i] == data[i + 2]) return i;
  }
  return limit;
}

// The 16-bit sum of count bytes added to sum. A 32-bit total keeps the low
// 16 bits right whatever its length.
inline std::uint16_t addBytes(std::uint16_t sum, const unsigned char* at, std::uint32_t count) {
  std::uint32_t total = 0;
  for (std::uint32_t k = 0; k < count; ++k) total += at[k];
  return static_cast<std::uint16_t>(sum + total);
}

// Who sums the bytes of the source for the stage's checksum: the scan, a
// stretch at a time; the sink, from what it counts anyway (its member
// sum(), the sum of every byte handed to it); or nobody, when the caller
// needs no sum (the stage's checksum is then left as it stood).
enum class ByteSum { ByScan, BySink, None };

// A sink that looks for the group starts itself: its member
// plainToGroup(data, i, limit) takes the plain bytes from i on, as plain
// would, up to the first position in [i, limit) where findGroupStart would
// stop, and answers that position. It reads the bytes up to data[limit + 1]
// and cannot stop the scan. A sink whose work on a plain byte is cheap does
// the test in the same loop instead of a scan of its own over the bytes.
template <class Sink>
concept FindsGroupStarts = requires(Sink& sink, const unsigned char* data, std::uint32_t at) {
  { sink.plainToGroup(data, at, at) } -> std::same_as<std::uint32_t>;
};

// Runs the run-length stage from its start state to the end of the source,
// handing the pieces to sink. The sink has the constants WithMarkers and
// Sum (a ByteSum) and the members plain and run, which answer false to
// stop the scan at once (a write failed), and may have plainToGroup.
// Answers false when the sink stopped it.
template <class Sink>
bool scanSource(RunEncoder& runs, Sink& sink) {
  ByteInput& input = runs.input();
  std::uint16_t checksum = runs.checksum();
  auto addWindow = [&](const unsigned char* at, std::uint32_t count) {
    if constexpr (Sink::Sum == ByteSum::ByScan) checksum = addBytes(checksum, at, count);
  };
  auto ended = [&] {
    if constexpr (Sink::Sum == ByteSum::BySink) return static_cast<std::uint16_t>(checksum + sink.sum());
    return checksum;
  };
  bool holding = false;        // a run is held back
  unsigned heldByte = 0;
  std::uint64_t heldCount = 0;
  for (;;) {
    if (input.available() == 0) {
      if (!input.refill()) break;
      continue;
    }
    const unsigned char* const data = input.data();
    const auto count = static_cast<std::uint32_t>(input.available());
    std::uint32_t i = 0;
    auto stop = [&](std::uint32_t at) {
      input.advance(at);
      addWindow(data, at);
      runs.end(ended());
      return false;
    };

    if (holding) {
      while (i < count && data[i] == heldByte) ++i;
      heldCount += i;
      if (i < count) {
        holding = false;
        if (!sink.run(heldByte, heldCount)) return stop(i);
      }
    }
    while (i + 3 <= count) {
      std::uint32_t j;
      if constexpr (FindsGroupStarts<Sink>) {
        j = sink.plainToGroup(data, i, count - 2);
      } else {
        j = findGroupStart<Sink::WithMarkers>(data, i, count - 2);
        if (j > i && !sink.plain(data + i, j - i)) return stop(j);
      }
      i = j;
      if (j == count - 2) break;
      const unsigned byte = data[j];
      std::uint32_t e = j + 1;
      while (e < count && data[e] == byte) ++e;
      if (e == count) {
        holding = true;
        heldByte = byte;
        heldCount = e - j;
        i = count;
        break;
      }
      if (!sink.run(byte, e - j)) return stop(e);
      i = e;
    }
    // The last bytes of the window start groups that may go on past it.
    for (; i < count; ++i) {
      if (holding && data[i] == heldByte) {
        ++heldCount;
        continue;
      }
      if (holding && !sink.run(heldByte, heldCount)) return stop(i);
      holding = true;
      heldByte = data[i];
      heldCount = 1;
    }
    addWindow(data, count);
    input.advance(count);
  }
  const bool complete = !holding || sink.run(heldByte, heldCount);
  runs.end(ended());
  return complete;
}

}  // namespace codecs::runscan
