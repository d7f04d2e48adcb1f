// The shrink decoder (ZIP method 1) over any packed bytes, its block form
// against its walk.
#include <memory>

#include "codec_drive.h"
#include "codecs/shrink_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec_fuzz::Setup setup;
  if (!codec_fuzz::setUpFrom(data, size, setup)) return 0;
  static auto decoder = std::make_unique<codecs::ShrinkDecoder>();
  static auto walker = std::make_unique<codecs::ShrinkDecoder>();
  codec_fuzz::driveBothForms(*decoder, *walker, setup,
                             [&](auto& d, codecs::ByteInput& input) { d.reset(input, setup.length); });
  return 0;
}
