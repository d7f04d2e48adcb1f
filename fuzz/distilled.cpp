// The distilled decoder (ARC method 11) on any member data, and round trips
// through its test packer.
#include "codec_fuzz.h"
#include "codecs/distilled.h"
#include "codecs/distilled_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codecfuzz::memberOne<codecs::DistilledDecoder>(data, size, codecs::distilBytes);
  return 0;
}
