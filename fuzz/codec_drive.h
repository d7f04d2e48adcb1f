// What the codec fuzz targets share: the packed bytes handed to a decoder
// through input windows of a size the input picks, its output taken in
// rooms of another size, and the checks that every decoder must pass: the
// output never exceeds the stated length, every read either makes progress
// or ends in done or a fault, and a decoder that failed stays failed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "codecs/byte_input.h"

namespace codec_fuzz {

#define CODEC_CHECK(condition, ...)    \
  do {                                 \
    if (!(condition)) {                \
      std::fprintf(stderr, __VA_ARGS__); \
      std::fputc('\n', stderr);        \
      std::abort();                    \
    }                                  \
  } while (0)

// The first bytes of a fuzz input: the stated length, the input window and
// the output room, and a byte of flags for the decoder.
struct Setup {
  std::uint64_t length = 0;
  std::size_t chunk = 1;
  std::size_t room = 1;
  unsigned flags = 0;
  const std::uint8_t* packed = nullptr;
  std::size_t packedSize = 0;
};

inline bool setUpFrom(const std::uint8_t* data, std::size_t size, Setup& setup) {
  if (size < 6) return false;
  setup.length = (data[0] | data[1] << 8 | (data[2] & 3u) << 16);  // up to 256 KB
  setup.chunk = 1 + data[3] % 61;
  setup.room = data[4] < 128 ? 1 + data[4] % 17 : 4096;
  setup.flags = data[5];
  setup.packed = data + 6;
  setup.packedSize = size - 6;
  return true;
}

struct Feeder {
  const std::uint8_t* bytes;
  std::size_t size;
  std::size_t chunk;
  std::size_t at = 0;
  static bool refill(void* context, codecs::ByteInput& input) {
    auto* self = static_cast<Feeder*>(context);
    if (self->at >= self->size) return false;
    const std::size_t count = std::min(self->chunk, self->size - self->at);
    input.setWindow(self->bytes + self->at, count);
    self->at += count;
    return true;
  }
};

// Runs the decoder over the setup: start(decoder, input) resets it.
// Answers the number of bytes produced, which go into `into` when given.
template <typename Decoder, typename Start>
std::uint64_t drive(Decoder& decoder, const Setup& setup, Start start, std::vector<unsigned char>* into = nullptr) {
  Feeder feeder{setup.packed, setup.packedSize, setup.chunk};
  codecs::ByteInput input(&Feeder::refill, &feeder);
  start(decoder, input);
  static std::array<unsigned char, 4096> area;
  using Fault = decltype(decoder.fault());
  std::uint64_t total = 0;
  for (;;) {
    const std::size_t got = decoder.read(area.data(), setup.room);
    CODEC_CHECK(got <= setup.room, "read gave %zu bytes into a room of %zu", got, setup.room);
    total += got;
    if (into != nullptr) into->insert(into->end(), area.begin(), area.begin() + static_cast<std::ptrdiff_t>(got));
    CODEC_CHECK(total <= setup.length, "output %llu beyond the stated %llu", static_cast<unsigned long long>(total),
                static_cast<unsigned long long>(setup.length));
    if (got == 0) break;
  }
  const bool failed = decoder.fault() != Fault::None;
  CODEC_CHECK(decoder.done() || failed, "a read gave nothing, yet neither done nor failed");
  CODEC_CHECK(decoder.done() == (total == setup.length), "done does not match the length produced");
  if (failed) {
    CODEC_CHECK(decoder.read(area.data(), area.size()) == 0, "a failed decoder gave more bytes");
    CODEC_CHECK(decoder.fault() != Fault::None, "a failed decoder lost its fault");
  }
  return total;
}

// For the decoders with a block form (read) and the walk of the format
// (readWalked): the block form, driven as above, must give exactly the
// bytes and the fault that the walk gives with the whole input at once.
template <typename Decoder, typename Start>
void driveBothForms(Decoder& block, Decoder& walker, const Setup& setup, Start start) {
  static std::vector<unsigned char> filled, walked;
  filled.clear();
  walked.clear();
  drive(block, setup, start, &filled);
  codecs::ByteInput input(std::span<const unsigned char>(setup.packed, setup.packedSize));
  start(walker, input);
  static std::array<unsigned char, 4096> area;
  for (std::size_t got; (got = walker.readWalked(area.data(), area.size())) != 0;)
    walked.insert(walked.end(), area.begin(), area.begin() + static_cast<std::ptrdiff_t>(got));
  CODEC_CHECK(filled == walked, "the block form gave %zu bytes, the walk %zu (or other bytes)", filled.size(),
              walked.size());
  CODEC_CHECK(block.fault() == walker.fault(), "the block form and the walk end with different faults");
}

}  // namespace codec_fuzz
