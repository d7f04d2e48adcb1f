/*
 * Produces packed bytes for decoders to read back: pack turns a packer choice into encoder options
 * and calls the crunch or the CrLZH encoder, and text supplies repeatable input for it. No state
 * is kept between calls.
 */
#include "support/packed_samples.h"

#include <vector>

#include "codecs/crunch_encoder.h"

namespace packedtest {

const char* packerName(Packer packer) {
  switch (packer) {
    case Packer::Crunch1: return "crunched, generation 1";
    case Packer::Crunch2: return "crunched, generation 2";
    case Packer::Crunch2Resets: return "crunched, generation 2, resets and nulls";
    case Packer::CrLzh1: return "CrLZH, generation 1";
    case Packer::CrLzh2: return "CrLZH, generation 2";
  }
  return "";
}

std::string pack(Packer packer, std::string_view data, std::string_view nameArea, bool pad) {
  codecs::PackedFileOptions options;
  options.nameArea = nameArea;
  options.pad = pad;
  options.generation = (packer == Packer::Crunch1 || packer == Packer::CrLzh1) ? 1 : 2;
  if (packer == Packer::Crunch2Resets) {
    // The other packers leave both options at the defaults of PackedFileOptions.
    options.resetAfterFull = 300;
    options.nullEvery = 97;
  }
  const std::vector<unsigned char> in(data.begin(), data.end());
  const bool crunched = packer != Packer::CrLzh1 && packer != Packer::CrLzh2;
  const std::vector<unsigned char> file = crunched ? codecs::crunchFile(in, options) : codecs::crlzhFile(in, options);
  return std::string(file.begin(), file.end());
}

std::string text(std::size_t size) {
  static const char* words[] = {"crunch ", "the ", "file ", "into ", "fewer ", "codes ", "and ", "back\r\n"};
  std::string out;
  // The fixed seed makes equal sizes give equal bytes on every run; the unsigned arithmetic simply
  // wraps.
  unsigned seed = 7;
  while (out.size() < size) {
    seed = seed * 1103515245u + 12345u;
    out += words[(seed >> 16) % 8];
    if ((seed >> 8) % 29 == 0) out += std::to_string(seed % 100000);
  }
  // The last word may overshoot: text(5) draws "fewer " and is cut to "fewer".
  out.resize(size);
  return out;
}

}  // namespace packedtest
