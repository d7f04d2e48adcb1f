// The crunched and CrLZH targets: the header parser on the data, then the
// decoder on what follows the header, within the stated length as a
// limit; in a round trip, the test packer's file decoded to its data with
// a good sum.
#pragma once

#include "codec_fuzz.h"
#include "codecs/crunch_encoder.h"
#include "codecs/packed_file_header.h"

namespace codecfuzz {

template <class Decoder, class Pack>
void packedFileOne(const std::uint8_t* data, std::size_t size, Pack pack) {
  Input input;
  if (!parse(data, size, input)) return;
  static auto decoder = std::make_unique<Decoder>();
  if (input.roundTrip) {
    const auto plain = input.data.first(std::min(input.data.size(), LongestRoundTrip));
    codecs::PackedFileOptions options;
    options.generation = 1 + (input.chunk & 1);
    options.resetAfterFull = input.chunk & 2 ? 50 : 0;
    options.nullEvery = input.chunk & 4 ? 7 : 0;
    const std::vector<unsigned char> file = pack(plain, options);
    codecs::PackedHeader header;
    CODEC_CHECK(codecs::parsePackedHeader(file, header) == codecs::PackedHeaderFault::None, "packer's header");
    Chunks chunks(std::span(file).subspan(header.dataOffset), input.chunk);
    decoder->reset(chunks.input(), header, plain.size() + 1);
    const auto out = drain(*decoder, input.area, plain.size() + 1);
    CODEC_CHECK(decoder->fault() == decltype(decoder->fault()){}, "round trip fault");
    CODEC_CHECK(std::equal(out.begin(), out.end(), plain.begin(), plain.end()), "round trip differs");
    return;
  }
  codecs::PackedHeader header;
  const codecs::PackedHeaderFault fault = codecs::parsePackedHeader(input.data, header);
  if (fault != codecs::PackedHeaderFault::None) return;
  CODEC_CHECK(header.nameLength <= codecs::PackedHeader::LongestName, "name too long");
  CODEC_CHECK(header.dataOffset <= input.data.size(), "data beyond the input");
  Chunks chunks(input.data.subspan(header.dataOffset), input.chunk);
  decoder->reset(chunks.input(), header, input.length);
  drain(*decoder, input.area, input.length);
}

}  // namespace codecfuzz
