// The SQ decoder in file mode on any bytes, in memory: the header checks,
// then the stream drained byte by byte and in blocks, whole and through
// the unpleasant input.
//
// Checked: the decoder answers NotSqueezed exactly when the first word is
// not the magic (a missing byte reads as FFh); an accepted header leaves a
// name of at most 255 characters; the stream stays within what the input
// can encode (at most 127 bytes a bit); the byte-wise and the block forms
// give the same bytes and take the same input, and so do the whole and
// the unpleasant input.
#include <cstring>
#include <memory>
#include <string>

#include "codec_support.h"
#include "codecs/unsqueeze.h"

namespace {

// b 0x90 n gives up to 255 bytes for two symbols of one bit each; the bit
// stream may read one byte past the input.
std::size_t outputBound(std::size_t inputSize) { return 1016 * (inputSize + 1) + 255; }

struct Decoded {
  codecs::SqOpenFault result = codecs::SqOpenFault::None;
  std::string name;
  std::uint16_t checksum = 0;
  std::string bytes;
  std::size_t taken = 0;
};

Decoded decode(std::string_view data, testsupport::Feed feed, bool blocks) {
  Decoded out;
  testsupport::MemoryInput input(data, feed, static_cast<unsigned>(data.size()));
  const auto decoder = std::make_unique<codecs::SqDecoder>();
  out.result = decoder->openFile(input.input());
  if (out.result != codecs::SqOpenFault::None) return out;
  FUZZ_CHECK(std::strlen(decoder->storedName()) < codecs::SqNameArea, "the stored name is longer than 255");
  out.name = decoder->storedName();
  out.checksum = decoder->storedChecksum();
  const std::size_t bound = outputBound(data.size());
  if (blocks) {
    unsigned char block[1024];   // room runs up to 1003
    // Blocks of varying room, so that runs cross them.
    for (std::size_t room = 1;; room = room % 997 + 7) {
      const std::size_t got = decoder->read(block, room);
      out.bytes.append(reinterpret_cast<const char*>(block), got);
      FUZZ_CHECK(out.bytes.size() <= bound, "more than %zu bytes decoded from %zu", bound, data.size());
      if (got < room) break;
    }
  } else {
    for (unsigned byte = decoder->get(); byte <= 255; byte = decoder->get()) {
      out.bytes.push_back(static_cast<char>(byte));
      FUZZ_CHECK(out.bytes.size() <= bound, "more than %zu bytes decoded from %zu", bound, data.size());
    }
  }
  out.taken = input.taken();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Decoded whole = decode(bytes, testsupport::Feed::Whole, false);
  const unsigned low = size > 0 ? data[0] : 0xFF;
  const unsigned high = size > 1 ? data[1] : 0xFF;
  const bool magic = (low | (high << 8)) == codecs::SqMagic;
  FUZZ_CHECK((whole.result == codecs::SqOpenFault::NotSqueezed) == !magic,
             "the decoder answered %d with the first word %02X %02X", static_cast<int>(whole.result), low, high);
  for (const auto& [feed, blocks] : {std::pair{testsupport::Feed::Whole, true}, std::pair{testsupport::Feed::Unpleasant, false},
                                     std::pair{testsupport::Feed::Unpleasant, true}}) {
    const Decoded other = decode(bytes, feed, blocks);
    FUZZ_CHECK(other.result == whole.result && other.name == whole.name && other.checksum == whole.checksum,
               "the header reads otherwise (%s input, %s)", testsupport::feedName(feed), blocks ? "blocks" : "bytes");
    FUZZ_CHECK(other.bytes == whole.bytes, "%zu bytes decoded, %zu whole byte by byte (%s input, %s)", other.bytes.size(),
               whole.bytes.size(), testsupport::feedName(feed), blocks ? "blocks" : "bytes");
    FUZZ_CHECK(other.taken == whole.taken, "%zu bytes taken, %zu whole byte by byte (%s input, %s)", other.taken,
               whole.taken, testsupport::feedName(feed), blocks ? "blocks" : "bytes");
  }
  return 0;
}
