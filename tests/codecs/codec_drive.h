// Driving a codec's decoder in tests: its input handed over in chunks of a
// chosen size through the refill callback, its output taken in areas of a
// chosen size, with a bound on the calls so that a decoder that stalls or
// runs on fails the test instead of hanging it. Also the check values of
// the formats, and small readers for the real files under
// ../shared/fixtures/wild/ (an ARC member, an LBR member).
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "codecs/byte_input.h"
#include "codecs/packed_file_header.h"
#include "support/unpleasant_input.h"

namespace codectest {

using Bytes = std::vector<unsigned char>;

Bytes bytesOf(std::string_view text);

// The input side: the bytes in chunks of `chunk` (0: all at once).
class ChunkedInput {
 public:
  explicit ChunkedInput(std::span<const unsigned char> bytes, std::size_t chunk = 0);
  codecs::ByteInput& input() { return input_; }
  std::size_t refills() const { return refills_; }

 private:
  static bool refill(void* context, codecs::ByteInput& input);
  std::span<const unsigned char> bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
  std::size_t refills_ = 0;
  codecs::ByteInput input_;
};

// What a decoder gave until it said it was finished: its bytes, and
// whether it stalled (read answered nothing while not finished) or ran
// past the bound on calls.
struct Drained {
  Bytes bytes;
  bool stalled = false;
};

// The output taken in areas of the sizes given, in turn. An LZ decoder
// copies a match from the area while it reaches no further back than the
// area's start, so areas shorter and longer than its matches reach both
// ways.
template <class Decoder>
Drained drainInAreas(Decoder& decoder, std::span<const std::size_t> areas, std::size_t mostBytes = std::size_t{1} << 26) {
  Drained result;
  std::vector<unsigned char> buffer(*std::max_element(areas.begin(), areas.end()));
  for (std::size_t turn = 0; !decoder.finished(); ++turn) {
    const std::size_t area = areas[turn % areas.size()];
    const std::size_t count = decoder.read(buffer.data(), area);
    result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    if ((count == 0 && !decoder.finished()) || result.bytes.size() > mostBytes) {
      result.stalled = true;
      break;
    }
  }
  return result;
}

// The output taken in areas of one size.
template <class Decoder>
Drained drain(Decoder& decoder, std::size_t area, std::size_t mostBytes = std::size_t{1} << 26) {
  const std::size_t areas[] = {area};
  return drainInAreas(decoder, areas, mostBytes);
}

// What a whole decode gave: the bytes, the decoder's fault, and whether it
// stalled; for the CP/M files also whether the limit stopped it, and the
// stored name.
template <class Fault>
struct Decoded {
  Bytes bytes;
  Fault fault{};
  bool stalled = false;
  bool reachedLimit = false;
  std::string name;
};

// A member of the stated length (the PAK methods).
template <class Decoder>
auto decodeMember(std::span<const unsigned char> packed, std::uint64_t length, std::size_t inChunk = 0,
                  std::size_t outArea = 4096) {
  ChunkedInput input(packed, inChunk);
  auto decoder = std::make_unique<Decoder>();
  decoder->reset(input.input(), length);
  Drained drained = drain(*decoder, outArea);
  return Decoded<decltype(decoder->fault())>{drained.bytes, decoder->fault(), drained.stalled, false, {}};
}

// The same through short, uneven input windows (support/unpleasant_input.h),
// the output taken in areas of the sizes given, in turn.
template <class Decoder>
auto decodeMemberUnpleasantly(std::span<const unsigned char> packed, std::uint64_t length,
                              std::span<const std::size_t> areas) {
  testsupport::MemoryInput input(std::string_view(reinterpret_cast<const char*>(packed.data()), packed.size()),
                                 testsupport::Feed::Unpleasant);
  auto decoder = std::make_unique<Decoder>();
  decoder->reset(input.input(), length);
  Drained drained = drainInAreas(*decoder, areas);
  return Decoded<decltype(decoder->fault())>{drained.bytes, decoder->fault(), drained.stalled, false, {}};
}

// Every round-trip sample, packed by pack(bytes), decodes to its bytes
// with no fault through decodeMemberUnpleasantly.
template <class Decoder, class Pack>
void expectRoundTripsUnpleasantly(Pack pack, std::span<const std::size_t> areas);

inline constexpr std::uint64_t NoLimit = std::uint64_t{1} << 40;

// A crunched or CrLZH file: its header read, then its data within limit.
template <class Decoder>
auto decodePackedFile(std::span<const unsigned char> file, std::uint64_t limit = NoLimit, std::size_t inChunk = 0,
                      std::size_t outArea = 4096) {
  codecs::PackedHeader header;
  const codecs::PackedHeaderFault parsed = codecs::parsePackedHeader(file, header);
  ChunkedInput input(file.subspan(std::min(header.dataOffset, file.size())), inChunk);
  auto decoder = std::make_unique<Decoder>();
  decoder->reset(input.input(), header, limit);
  Drained drained = drain(*decoder, outArea);
  Decoded<decltype(decoder->fault())> result{drained.bytes, decoder->fault(), drained.stalled,
                                             decoder->reachedLimit(), std::string(header.nameView())};
  if (parsed != codecs::PackedHeaderFault::None) result.name = "(no header)";
  return result;
}

// Every cut of the packed bytes from `from` on ends with the fault for
// input that ended early, after nothing but a first part of the data.
// decode(bytes) decodes them, in small input chunks.
template <class Decode, class Fault>
void expectCutsEndEarly(const Bytes& packed, const Bytes& data, std::size_t from, Decode decode, Fault inputEnded) {
  for (std::size_t keep = from; keep + 1 < packed.size(); keep += 1 + keep / 3) {
    SCOPED_TRACE(keep);
    const auto result = decode(Bytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep)));
    EXPECT_EQ(result.fault, inputEnded);
    EXPECT_FALSE(result.stalled);
    EXPECT_TRUE(std::equal(result.bytes.begin(), result.bytes.end(), data.begin()));
  }
}

// A flipped bit every `step` bytes from `from` on never makes the decoder
// stall or give more than `limit` bytes. decode(bytes) decodes them.
template <class Decode>
void expectFlipsEndWithin(const Bytes& packed, std::size_t from, std::size_t step, std::size_t limit, Decode decode) {
  for (std::size_t at = from; at < packed.size(); at += step) {
    SCOPED_TRACE(at);
    Bytes damaged = packed;
    damaged[at] ^= static_cast<unsigned char>(1u << (at % 8));
    const auto result = decode(damaged);
    EXPECT_FALSE(result.stalled);
    EXPECT_LE(result.bytes.size(), limit);
  }
}

// Stated lengths or limits short of the data give exactly that much of it,
// without a fault. decode(length) decodes with it.
template <class Decode>
void expectStopsAtTheLength(const Bytes& data, Decode decode) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, data.size() / 3 + 7}) {
    SCOPED_TRACE(length);
    const auto result = decode(length);
    EXPECT_EQ(result.fault, decltype(result.fault){});
    EXPECT_TRUE(result.bytes == Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(length)));
  }
}

// Inputs shared by the round trips: empty, one byte, runs (of 0x90 too),
// text, random bytes, and sizes that fill the tables.
struct Sample {
  std::string name;
  Bytes bytes;
};
const std::vector<Sample>& roundTripSamples();
Bytes textBytes(std::size_t size, unsigned seed);
Bytes randomBytes(std::size_t size, unsigned seed);

std::uint16_t crc16(std::span<const unsigned char> bytes);   // CRC-16/ARC
std::uint16_t sum16(std::span<const unsigned char> bytes);   // the CP/M files' additive sum

// The real files: empty when ../shared is absent.
std::optional<Bytes> wildFile(std::string_view name);

// The first member of an ARC-format archive.
struct ArcMember {
  int method = 0;
  std::string name;
  std::uint32_t length = 0;
  std::uint16_t crc = 0;
  Bytes packed;
};
std::optional<ArcMember> firstArcMember(const Bytes& archive);

// The active members of an LBR library, each its sectors less the pad count.
struct LbrMember {
  std::string name;
  Bytes bytes;
};
std::vector<LbrMember> lbrMembers(const Bytes& library);

template <class Decoder, class Pack>
void expectRoundTripsUnpleasantly(Pack pack, std::span<const std::size_t> areas) {
  for (const auto& sample : roundTripSamples()) {
    SCOPED_TRACE(sample.name);
    const Bytes packed = pack(sample.bytes);
    const auto result = decodeMemberUnpleasantly<Decoder>(packed, sample.bytes.size(), areas);
    EXPECT_EQ(result.fault, decltype(result.fault){});
    EXPECT_FALSE(result.stalled);
    EXPECT_TRUE(result.bytes == sample.bytes);
  }
}

}  // namespace codectest
