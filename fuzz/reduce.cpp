// The reduce decoder (ZIP methods 2 to 5) over any packed bytes; the flags
// byte picks the factor.
#include <memory>

#include "codec_drive.h"
#include "codecs/reduce_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec_fuzz::Setup setup;
  if (!codec_fuzz::setUpFrom(data, size, setup)) return 0;
  static auto decoder = std::make_unique<codecs::ReduceDecoder>();
  const int factor = 1 + static_cast<int>(setup.flags % 4);
  codec_fuzz::drive(*decoder, setup, [&](auto& d, codecs::ByteInput& input) { d.reset(input, setup.length, factor); });
  return 0;
}
