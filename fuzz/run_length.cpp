// runLengthStage over any bytes, compared with the run coding as the
// archive format defines it: b 90h n is n bytes b in all (n = 1 adds none),
// 90h 00h is a literal 90h that becomes the byte a later run repeats, a
// run at the very start repeats 00h, and a marker without its count ends
// the data. The stage reads nothing after it has answered the end.
#include <string>

#include "arc/member_source.h"
#include "fuzz_support.h"

namespace {

const std::uint8_t* feedData = nullptr;
std::size_t feedSize = 0;
std::size_t feedPosition = 0;
std::size_t readsAfterEnd = 0;

unsigned feed() {
  if (feedPosition >= feedSize) {
    ++readsAfterEnd;
    return EndMark;
  }
  return feedData[feedPosition++];
}

std::string expand(const std::uint8_t* data, std::size_t size) {
  std::string out;
  unsigned char last = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0x90) {
      last = data[i];
      out.push_back(static_cast<char>(last));
      continue;
    }
    if (++i == size) break;
    if (data[i] == 0) {
      last = 0x90;
      out.push_back(static_cast<char>(last));
    } else {
      out.append(data[i] - 1u, static_cast<char>(last));
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  feedData = data;
  feedSize = size;
  feedPosition = 0;
  readsAfterEnd = 0;
  setRunLengthInput(feed);
  std::string out;
  const std::size_t bound = 128 * size;
  for (unsigned byte = runLengthStage(); byte <= 255; byte = runLengthStage()) {
    out.push_back(static_cast<char>(byte));
    FUZZ_CHECK(out.size() <= bound, "more than %zu bytes from %zu", bound, size);
  }
  FUZZ_CHECK(readsAfterEnd <= 1, "the stage read %zu times after the end", readsAfterEnd);
  const std::string expected = expand(data, size);
  FUZZ_CHECK(out == expected, "%zu bytes from %zu, expected %zu", out.size(), size, expected.size());
  return 0;
}
