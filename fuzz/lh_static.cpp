// The -lh4- to -lh7- decoder over any packed bytes; the flags byte picks
// the method.
#include <memory>

#include "codec_drive.h"
#include "codecs/lh_static_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec_fuzz::Setup setup;
  if (!codec_fuzz::setUpFrom(data, size, setup)) return 0;
  static auto decoder = std::make_unique<codecs::LhStaticDecoder>();
  const auto method = static_cast<codecs::LhMethod>(setup.flags % 4);
  codec_fuzz::drive(*decoder, setup, [&](auto& d, codecs::ByteInput& input) { d.reset(input, setup.length, method); });
  return 0;
}
