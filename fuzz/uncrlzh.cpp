// The CrLZH header and decoder (both generations) on any file, and round
// trips through the test packer.
#include "codecs/uncrlzh.h"

#include "packed_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codecfuzz::packedFileOne<codecs::CrLzhDecoder>(data, size, codecs::crlzhFile);
  return 0;
}
