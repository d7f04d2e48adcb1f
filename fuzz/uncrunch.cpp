// The crunched-file header and decoder (both generations) on any file,
// and round trips through the test packer.
#include "codecs/uncrunch.h"

#include "packed_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codecfuzz::packedFileOne<codecs::CrunchDecoder>(data, size, codecs::crunchFile);
  return 0;
}
