// The implode decoder (ZIP method 6) over any packed bytes; the flags byte
// picks the window and the number of tables as ZIP's flag bits 1 and 2 do.
// Its block form is checked against its walk.
#include <memory>

#include "codec_drive.h"
#include "codecs/implode_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  codec_fuzz::Setup setup;
  if (!codec_fuzz::setUpFrom(data, size, setup)) return 0;
  static auto decoder = std::make_unique<codecs::ImplodeDecoder>();
  static auto walker = std::make_unique<codecs::ImplodeDecoder>();
  codec_fuzz::driveBothForms(*decoder, *walker, setup, [&](auto& d, codecs::ByteInput& input) {
    d.reset(input, setup.length, (setup.flags & 2) != 0, (setup.flags & 4) != 0);
  });
  return 0;
}
