// The crushed decoder (ARC method 10) on any member data, and round trips
// through its test packer.
#include "codec_fuzz.h"
#include "codecs/crushed.h"
#include "codecs/crushed_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codecfuzz::memberOne<codecs::CrushedDecoder>(data, size, codecs::crushBytes);
  return 0;
}
