// What the codec fuzz targets share (they link the codecs alone): the
// input split into a mode, the chunk sizes and a stated length, the
// decoder driven to its end with its input in those chunks, and the
// checks that every decoder must pass on any input: it ends, it never
// stalls, and it never gives more than the stated length.
//
//   offset  size  field
//   0       1     bit 0: round trip (the rest is data for the test packer)
//   1       1     input chunk size (0: all at once)
//   2       2     output area size less one
//   4       4     stated length (at most 1 MiB is used)
//   8       ...   packed data, or the data to pack
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "codecs/byte_input.h"

namespace codecfuzz {

[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "codec check failed: %s\n", what);
  std::abort();
}
#define CODEC_CHECK(condition, what) \
  do {                               \
    if (!(condition)) ::codecfuzz::fail(what); \
  } while (0)

struct Input {
  bool roundTrip = false;
  std::size_t chunk = 0;
  std::size_t area = 1;
  std::uint64_t length = 0;
  std::span<const unsigned char> data;
};
inline constexpr std::size_t HeaderBytes = 8;
inline constexpr std::uint64_t LongestOutput = 1 << 20;
// Data packed in a round trip stays small, so that a run stays quick.
inline constexpr std::size_t LongestRoundTrip = 1 << 16;

inline bool parse(const std::uint8_t* bytes, std::size_t size, Input& input) {
  if (size < HeaderBytes) return false;
  input.roundTrip = (bytes[0] & 1) != 0;
  input.chunk = bytes[1];
  input.area = (static_cast<std::size_t>(bytes[2]) | (static_cast<std::size_t>(bytes[3]) << 8)) + 1;
  const std::uint64_t length = static_cast<std::uint64_t>(bytes[4]) | (static_cast<std::uint64_t>(bytes[5]) << 8) |
                               (static_cast<std::uint64_t>(bytes[6]) << 16) |
                               (static_cast<std::uint64_t>(bytes[7]) << 24);
  input.length = length % (LongestOutput + 1);
  input.data = std::span<const unsigned char>(bytes + HeaderBytes, size - HeaderBytes);
  return true;
}

// The input side, in chunks.
class Chunks {
 public:
  Chunks(std::span<const unsigned char> data, std::size_t chunk)
      : data_(data), chunk_(chunk == 0 ? data.size() : chunk), input_(refill, this) {}
  codecs::ByteInput& input() { return input_; }

 private:
  static bool refill(void* context, codecs::ByteInput& input) {
    auto& self = *static_cast<Chunks*>(context);
    if (self.at_ >= self.data_.size()) return false;
    const std::size_t count = self.data_.size() - self.at_ < self.chunk_ ? self.data_.size() - self.at_ : self.chunk_;
    input.setWindow(self.data_.data() + self.at_, count);
    self.at_ += count;
    return true;
  }
  std::span<const unsigned char> data_;
  std::size_t chunk_;
  std::size_t at_ = 0;
  codecs::ByteInput input_;
};

// Reads the decoder to its end; the bytes it gave.
template <class Decoder>
std::vector<unsigned char> drain(Decoder& decoder, std::size_t area, std::uint64_t length) {
  std::vector<unsigned char> out;
  std::vector<unsigned char> buffer(area);
  while (!decoder.finished()) {
    const std::size_t count = decoder.read(buffer.data(), area);
    CODEC_CHECK(count <= area, "more than the area");
    CODEC_CHECK(count != 0 || decoder.finished(), "no output and not finished");
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    CODEC_CHECK(out.size() <= length, "more than the stated length");
  }
  CODEC_CHECK(decoder.read(buffer.data(), area) == 0, "output after the end");
  return out;
}

// A PAK member: the decoder on any data within the stated length; in a
// round trip, the test packer's member decoded to its data.
template <class Decoder, class Pack>
void memberOne(const std::uint8_t* bytes, std::size_t size, Pack pack) {
  Input input;
  if (!parse(bytes, size, input)) return;
  static auto decoder = std::make_unique<Decoder>();
  if (input.roundTrip) {
    const auto plain = input.data.first(std::min(input.data.size(), LongestRoundTrip));
    const std::vector<unsigned char> packed = pack(plain);
    Chunks chunks(packed, input.chunk);
    decoder->reset(chunks.input(), plain.size());
    const auto out = drain(*decoder, input.area, plain.size());
    CODEC_CHECK(decoder->fault() == decltype(decoder->fault()){}, "round trip fault");
    CODEC_CHECK(std::equal(out.begin(), out.end(), plain.begin(), plain.end()), "round trip differs");
    return;
  }
  Chunks chunks(input.data, input.chunk);
  decoder->reset(chunks.input(), input.length);
  drain(*decoder, input.area, input.length);
}

}  // namespace codecfuzz
