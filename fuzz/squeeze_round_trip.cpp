// The squeeze round trip in the codecs alone: any file squeezed by the
// encoder (both passes) and decoded again by the decoder, all in memory.
//
// Input: the first byte chooses the form. Even: the rest is the file as it
// stands. Odd: the next two bytes (little-endian) are a repeat count, and
// the file is the rest repeated that many times, up to 256 KiB, so that the
// counts can pass 65,535 and the code can need more than 16 bits. Bits 1
// to 3 of the first byte choose the output region (16 bytes to 64 KiB);
// bit 4 the unpleasant input for both passes.
//
// Checked: the squeezed stream's header names the file and holds the sum
// of its bytes; decoding gives back every byte, and reads the stream to
// its last byte.
#include <memory>
#include <optional>
#include <string>

#include "codec_support.h"
#include "codecs/unsqueeze.h"
#include "support/memory_squeeze.h"

namespace {

constexpr std::size_t LargestFile = 256u << 10;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string file = fuzz::repeatedFile(data, size, LargestFile);
  // An empty file codes to a table of no nodes, which no reader takes: Q S
  // passes such a file on as it is instead of squeezing it.
  if (file.empty()) return 0;
  const unsigned choice = data[0];
  const std::size_t region = std::size_t{16} << (2 * ((choice >> 1) & 7) % 13);
  const testsupport::Feed feed = fuzz::feedOf(choice >> 4);

  const std::optional<std::string> squeezed = testsupport::squeezeInMemory(file, feed, region, "INPUT.BIN");
  FUZZ_CHECK(squeezed.has_value(), "encodeBody failed");
  const std::string& stream = *squeezed;

  const std::string header = std::string("\x76\xFF", 2) + static_cast<char>(fuzz::sum16(file) & 0xFF) +
                             static_cast<char>(fuzz::sum16(file) >> 8) + std::string("INPUT.BIN", 10);
  FUZZ_CHECK(stream.compare(0, header.size(), header) == 0, "the squeezed header is wrong");

  testsupport::MemoryInput input(stream, feed, 3);
  const auto decoder = std::make_unique<codecs::SqDecoder>();
  const codecs::SqOpenFault opened = decoder->openFile(input.input());
  FUZZ_CHECK(opened == codecs::SqOpenFault::None, "the squeezed stream of %zu bytes does not open (%d)", stream.size(),
             static_cast<int>(opened));
  FUZZ_CHECK(decoder->storedChecksum() == fuzz::sum16(file), "the stored checksum is not the file's sum");
  std::string restored;
  for (unsigned byte = decoder->get(); byte <= 255 && restored.size() <= file.size(); byte = decoder->get())
    restored.push_back(static_cast<char>(byte));
  FUZZ_CHECK(restored == file, "%zu bytes came back from %zu, squeezed into %zu", restored.size(), file.size(),
             stream.size());
  // The stream ends with the end code's last byte, fetched in a pair with
  // the byte after it when its length is odd.
  FUZZ_CHECK(input.taken() == stream.size(), "the decoder took %zu of %zu bytes", input.taken(), stream.size());
  return 0;
}
