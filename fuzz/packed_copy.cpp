// The unsqueezing copy (Q U) of crunched and CrLZH files on any bytes: the
// packed reader drained in memory, against the copy of the same bytes into
// a folder of its own.
//
// Checked: nothing lands outside the destination and at most one file in
// it; a file of no packed form (or one whose name is unusable) is passed on
// unchanged; a damaged or cut file leaves nothing but the message that it
// was not copied; otherwise the output holds exactly the decoded bytes,
// under a name with no path and no control byte, and a bad checksum is
// reported exactly when the reader says so.
#include <span>
#include <string>

#include "codecs/byte_input.h"
#include "console/console.h"
#include "console/errors.h"
#include "fileops/transfer_buffer.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"
#include "squeeze/packed_reader.h"
#include "squeeze/unsqueeze_copy.h"

namespace {

// The run stage makes at most 255 bytes of one byte pair, and a string is
// at most 4,096 bytes: a bound that catches a reader that runs on.
constexpr std::size_t MostBytes = std::size_t{1} << 26;

struct Decoded {
  PackedForm form = PackedForm::None;
  std::string hostName;
  std::string shownName;
  PackedEnd end = PackedEnd::Whole;
  std::string bytes;
};

Decoded decodeInMemory(const std::uint8_t* data, std::size_t size) {
  Decoded out;
  codecs::ByteInput input(std::span<const unsigned char>(data, size));
  PackedReader reader;
  fuzz::takeConsole();
  out.form = reader.open(input);
  fuzz::takeConsole();   // a generation not known is reported here too
  if (out.form == PackedForm::None) return out;
  out.hostName = reader.hostName();
  out.shownName = nameForScreen(reader.writtenName());
  FUZZ_CHECK(out.hostName.find_first_of("\\/:*?") == std::string::npos && out.hostName != "." &&
                 out.hostName != "..",
             "the host name is \"%s\"", out.hostName.c_str());
  for (const char c : out.hostName)
    FUZZ_CHECK(c >= 0x20 && c < 0x7F, "the host name holds the byte %02X",
               static_cast<unsigned>(static_cast<unsigned char>(c)));
  unsigned char block[4096];
  for (;;) {
    const std::size_t got = reader.read(block, sizeof block);
    out.bytes.append(reinterpret_cast<const char*>(block), got);
    FUZZ_CHECK(out.bytes.size() <= MostBytes, "more than %zu bytes from %zu", MostBytes, size);
    if (got < sizeof block) break;
  }
  out.end = reader.end();
  return out;
}

void unpackCopy(const Decoded& decoded, const std::uint8_t* data, std::size_t size) {
  const fuzz::UnsqueezeRun run = fuzz::unsqueezeInput(size);
  const std::string& console = run.console;
  const bool abandoned = run.abandoned;
  const std::vector<std::string>& made = run.made;

  if (decoded.form == PackedForm::None || decoded.hostName.empty()) {
    FUZZ_CHECK(!abandoned, "passing on a file of no packed form was abandoned");
    FUZZ_CHECK(made.size() == 1 && made[0] == "input.bin", "a file of no packed form was not passed on");
    const std::string written = fuzz::readHostFile(fuzz::hostPath("OUT/" + made[0]));
    FUZZ_CHECK(written == std::string(reinterpret_cast<const char*>(data), size), "the file passed on differs");
    return;
  }
  // The squeezed form is the target sq_copy's.
  if (decoded.form == PackedForm::Squeezed) return;
  if (abandoned || dos::host::deviceOf(decoded.hostName) != dos::host::Device::None) return;
  const std::string progress = fuzz::shown("(" + decoded.shownName + ")");
  if (decoded.end == PackedEnd::Damaged) {
    FUZZ_CHECK(made.empty(), "a damaged file left \"%s\"", made.empty() ? "" : made[0].c_str());
    FUZZ_CHECK(console.rfind(progress, 0) == 0 && console.find("NOT COPIED") != std::string::npos,
               "a damaged file printed \"%s\"", console.c_str());
    return;
  }
  FUZZ_CHECK(made.size() == 1, "no output for a file that decoded");
  const std::string written = fuzz::readHostFile(fuzz::hostPath("OUT/" + made[0]));
  FUZZ_CHECK(written == decoded.bytes, "Q U wrote %zu bytes, the reader %zu", written.size(), decoded.bytes.size());
  const std::string expected = progress + (decoded.end == PackedEnd::BadChecksum ? "\a CRC failed\n" : "");
  FUZZ_CHECK(console == expected, "Q U printed \"%s\", expected \"%s\"", console.c_str(), expected.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  fuzz::makeFolder("OUT");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile input("INPUT.BIN");
  input.write(data, size);
  const Decoded decoded = decodeInMemory(data, size);
  unpackCopy(decoded, data, size);
  return 0;
}
