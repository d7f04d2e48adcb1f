// zlib's raw inflate (ZIP method 8) over any packed bytes, as the codec
// that wraps it answers: it ends, never stalls, never gives more than the
// stated length.
#include <memory>

#include "codec_drive.h"
#include "codecs/inflate_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec_fuzz::Setup setup;
  if (!codec_fuzz::setUpFrom(data, size, setup)) return 0;
  static auto decoder = std::make_unique<codecs::InflateDecoder>();
  codec_fuzz::drive(*decoder, setup, [&](auto& d, codecs::ByteInput& input) { d.reset(input, setup.length); });
  return 0;
}
