// The -lh1- decoder over any packed bytes.
#include <memory>

#include "codec_drive.h"
#include "codecs/lh1_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec_fuzz::Setup setup;
  if (!codec_fuzz::setUpFrom(data, size, setup)) return 0;
  // One decoder serves every input of the run, so reset has to clear what the last one left, or a
  // failure may not replay alone.
  static auto decoder = std::make_unique<codecs::Lh1Decoder>();
  codec_fuzz::drive(*decoder, setup, [&](auto& d, codecs::ByteInput& input) { d.reset(input, setup.length); });
  return 0;
}
