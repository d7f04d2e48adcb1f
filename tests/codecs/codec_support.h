// Shared helpers of the codec tests: sample inputs, a decoder driven
// through awkward input chunks and output rooms, and the fixture folder.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "codecs/byte_input.h"

namespace codec_test {

using Bytes = std::vector<unsigned char>;

inline Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A reproducible stream of pseudo-random bytes.
inline Bytes randomBytes(std::size_t count, std::uint32_t seed) {
  Bytes out(count);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : out) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = static_cast<unsigned char>(state >> 24);
  }
  return out;
}

// Text with repeats near and far and fresh words, so every kind of match
// and the growth of a dictionary up to its limits occur.
inline Bytes textBytes(std::size_t count) {
  static const char* const words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ", "lazy ", "dog ",
                                      "ARCHIVE ", "member ", "\r\n", "0x90 ", "\x90", "window ", "table "};
  Bytes out;
  std::uint32_t state = 12345;
  while (out.size() < count) {
    state = state * 1103515245u + 12345u;
    const std::string word = words[(state >> 16) % std::size(words)];
    out.insert(out.end(), word.begin(), word.end());
    if ((state >> 8) % 7 == 0) out.push_back(static_cast<unsigned char>('a' + (state >> 20) % 26));
    if ((state >> 4) % 23 == 0) out.push_back(static_cast<unsigned char>(state >> 24));
  }
  out.resize(count);
  return out;
}

struct Sample {
  const char* name;
  Bytes bytes;
};

// The inputs every round trip goes through.
inline std::vector<Sample> samples() {
  Bytes mixed = textBytes(150000);
  const Bytes noise = randomBytes(60000, 7);
  mixed.insert(mixed.end(), noise.begin(), noise.end());
  const Bytes tail = textBytes(90000);
  mixed.insert(mixed.end(), tail.begin(), tail.end());
  return {
      {"empty", {}},
      {"one byte", {0x41}},
      {"two bytes", {0x90, 0x00}},
      {"run", Bytes(70000, 'a')},
      {"run of 0x90", Bytes(3000, 0x90)},
      {"text", textBytes(40000)},
      {"random", randomBytes(30000, 1)},
      {"mixed large", mixed},
  };
}

// Feeds a ByteInput `chunk` bytes at a time.
class ChunkFeeder {
 public:
  ChunkFeeder(std::span<const unsigned char> bytes, std::size_t chunk) : bytes_(bytes), chunk_(chunk) {}
  codecs::ByteInput input() { return codecs::ByteInput(&ChunkFeeder::refill, this); }

 private:
  static bool refill(void* context, codecs::ByteInput& input) {
    auto* self = static_cast<ChunkFeeder*>(context);
    if (self->at_ >= self->bytes_.size()) return false;
    const std::size_t count = std::min(self->chunk_, self->bytes_.size() - self->at_);
    input.setWindow(self->bytes_.data() + self->at_, count);
    self->at_ += count;
    return true;
  }
  std::span<const unsigned char> bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

// What a decoder produced, and the fault it ended with.
template <typename Fault>
struct Decoded {
  Bytes bytes;
  Fault fault;
  bool done;
};

// Runs a decoder over packed bytes: start(decoder, input) resets it, then
// reads go `room` bytes at a time until one gives nothing. A decoder that
// keeps answering nothing-and-not-done would be a hang; reads stop there.
template <typename Decoder, typename Start>
auto decodeWith(Decoder& decoder, std::span<const unsigned char> packed, Start start, std::size_t chunk = 1 << 20,
                std::size_t room = 1 << 16) {
  ChunkFeeder feeder(packed, chunk);
  codecs::ByteInput input = feeder.input();
  start(decoder, input);
  Decoded<decltype(decoder.fault())> result{{}, decoder.fault(), false};
  Bytes area(room);
  for (;;) {
    const std::size_t got = decoder.read(area.data(), area.size());
    if (got == 0) break;
    if (got > area.size()) break;
    result.bytes.insert(result.bytes.end(), area.begin(), area.begin() + static_cast<std::ptrdiff_t>(got));
  }
  // A decoder that failed stays failed and gives nothing more.
  if (decoder.read(area.data(), area.size()) != 0) result.bytes.push_back(0);
  result.fault = decoder.fault();
  result.done = decoder.done();
  return result;
}

// The folder of real archives beside the checkout, or "" when absent.
inline std::filesystem::path wildFolder() {
  std::filesystem::path folder = std::filesystem::path(VORDEL_SOURCE_DIR) / ".." / "shared" / "fixtures" / "wild";
  std::error_code error;
  return std::filesystem::is_directory(folder, error) ? folder : std::filesystem::path();
}

inline Bytes readWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t le32(std::span<const unsigned char> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
inline std::uint16_t le16(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

}  // namespace codec_test
