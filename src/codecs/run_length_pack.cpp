/*
 * Packs in one greedy pass, each step writing a 0x90 pair or one run.
 */
#include "codecs/run_length_pack.h"

#include "codecs/run_length_stage.h"

namespace codecs {

std::vector<unsigned char> packRuns(std::span<const unsigned char> data) {
  std::vector<unsigned char> out;
  out.reserve(data.size() + data.size() / 8);
  std::size_t at = 0;
  while (at < data.size()) {
    const unsigned char byte = data[at];
    if (byte == RunLengthStage::Marker) {
      out.push_back(RunLengthStage::Marker);
      out.push_back(0);
      ++at;
      continue;
    }
    // The count must fit one byte, so 300 equal bytes go out as runs of 255 and 45.
    std::size_t run = 1;
    while (at + run < data.size() && run < 255 && data[at + run] == byte) ++run;
    out.push_back(byte);
    // Two equal bytes stay plain: coded, they would take three.
    if (run >= 3) {
      out.push_back(RunLengthStage::Marker);
      out.push_back(static_cast<unsigned char>(run));
    } else if (run == 2) {
      out.push_back(byte);
    }
    at += run;
  }
  return out;
}

}  // namespace codecs
