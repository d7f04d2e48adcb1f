// The SQ decoder in member mode (an archive member of method 4) on any
// bytes, in memory: the data is a node count, the node table and the bit
// stream.
//
// Checked: the decoder answers None exactly when the count is 1..257 and
// the first byte of every node pair is there (a missing byte reads as
// FFh), TooManyNodes for a count above 257 and Truncated otherwise; it
// reads no name or checksum; it takes exactly the header's bytes; it
// delivers at most 127 bytes a bit; the unpleasant input gives the same.
#include <memory>
#include <string>

#include "codec_support.h"
#include "codecs/unsqueeze.h"

namespace {

constexpr std::size_t OutputBound(std::size_t size) { return 1016 * (size + 1) + 255; }

codecs::SqOpenFault expectedResult(const std::uint8_t* data, std::size_t size, std::size_t& headerBytes) {
  const unsigned low = size > 0 ? data[0] : 0xFF;
  const unsigned high = size > 1 ? data[1] : 0xFF;
  const std::size_t count = low | (high << 8);
  headerBytes = 2;
  if (count > 257) return codecs::SqOpenFault::TooManyNodes;
  if (count == 0) return codecs::SqOpenFault::Truncated;
  headerBytes = 2 + 4 * count;
  // The first byte of the last pair, at 2 + 4 (count - 1), must be there.
  return size >= 4 * count - 1 ? codecs::SqOpenFault::None : codecs::SqOpenFault::Truncated;
}

std::string decode(const std::uint8_t* data, std::size_t size, testsupport::Feed feed) {
  testsupport::MemoryInput input(std::string_view(reinterpret_cast<const char*>(data), size), feed,
                                 static_cast<unsigned>(size));
  const auto decoder = std::make_unique<codecs::SqDecoder>();
  const codecs::SqOpenFault result = decoder->openMember(input.input());
  std::size_t headerBytes = 0;
  const codecs::SqOpenFault expected = expectedResult(data, size, headerBytes);
  FUZZ_CHECK(result == expected, "the decoder answered %d, expected %d", static_cast<int>(result), static_cast<int>(expected));
  FUZZ_CHECK(decoder->storedName()[0] == '\0' && decoder->storedChecksum() == 0,
             "member mode reported a stored name or checksum");
  if (result != codecs::SqOpenFault::None) return {};
  FUZZ_CHECK(input.taken() == std::min(size, headerBytes), "the header took %zu of %zu bytes, expected %zu",
             input.taken(), size, std::min(size, headerBytes));
  std::string out;
  const std::size_t bound = OutputBound(size);
  for (unsigned byte = decoder->get(); byte <= 255; byte = decoder->get()) {
    out.push_back(static_cast<char>(byte));
    FUZZ_CHECK(out.size() <= bound, "more than %zu bytes decoded from %zu", bound, size);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string whole = decode(data, size, testsupport::Feed::Whole);
  const std::string unpleasant = decode(data, size, testsupport::Feed::Unpleasant);
  FUZZ_CHECK(whole == unpleasant, "%zu bytes whole, %zu through the unpleasant input", whole.size(), unpleasant.size());
  return 0;
}
