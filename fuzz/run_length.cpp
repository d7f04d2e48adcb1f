// The RunLengthDecoder over any bytes, whole and through the unpleasant
// input, compared with the run coding as the archive format defines it:
// b 90h n is n bytes b in all (n = 1 adds none), 90h 00h is a literal 90h
// that becomes the byte a later run repeats, a run at the very start
// repeats 00h, and a marker without its count ends the data. The stage
// asks for no more input after its input has ended.
#include <string>

#include "codec_support.h"
#include "codecs/run_length.h"

namespace {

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
  const std::string expected = expand(data, size);
  const std::size_t bound = 128 * size;
  for (testsupport::Feed feed : testsupport::BothFeeds) {
    testsupport::MemoryInput input(std::string_view(reinterpret_cast<const char*>(data), size), feed,
                                   static_cast<unsigned>(size));
    codecs::RunLengthDecoder runs;
    runs.reset(input.input());
    std::string out;
    for (unsigned byte = runs.get(); byte <= 255; byte = runs.get()) {
      out.push_back(static_cast<char>(byte));
      FUZZ_CHECK(out.size() <= bound, "more than %zu bytes from %zu", bound, size);
    }
    FUZZ_CHECK(input.endsAnswered() <= 1, "the stage asked %zu times after the end", input.endsAnswered());
    FUZZ_CHECK(out == expected, "%zu bytes from %zu, expected %zu (%s input)", out.size(), size, expected.size(),
               testsupport::feedName(feed));
  }
  return 0;
}
