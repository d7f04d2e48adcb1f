// The unsqueezing copy on any bytes: the decoder opened over the
// TransferBuffer and drained into a file by decodeToFile, and the
// unsqueezing copy (Q U) of the same bytes into a folder of its own (the
// decoder alone, in memory, is the target sq_file).
//
// Checked: openSqueezed answers 1 exactly when the first word is not the
// magic (a missing byte reads as FFh); an accepted header leaves a
// NUL-terminated name whose output name holds no path; decodeToFile's
// verdict agrees with the sum of the bytes it wrote, and the output stays
// within what the input can encode (at most 127 bytes a bit); the
// unsqueezing copy writes one file, inside its destination, with the same
// bytes as decodeToFile (or the input unchanged when it is of no packed
// form; crunched and CrLZH files are the target packed_copy's),
// and reports a bad checksum exactly when the sum differs.
#include <cstring>
#include <memory>

#include "console/console.h"
#include "console/errors.h"
#include "fileops/transfer_buffer.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"
#include "squeeze/unsqueeze_copy.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

// b 0x90 n gives up to 255 bytes for two symbols of one bit each; the bit
// stream may read one byte past the input.
std::size_t outputBound(std::size_t inputSize) { return 1016 * (inputSize + 1) + 255; }

struct Decoded {
  int result = -1;
  std::string storedName;
  std::uint16_t checksum = 0;
  std::string bytes;
};

Decoded decodeDirectly(fuzz::DriveFile& input, fuzz::DriveFile& output, const std::uint8_t* data, std::size_t size) {
  Decoded out;
  fuzz::resetTransfer();
  TransferBuffer& transfer = fuzz::store().transfer;
  transfer.layOutStreams(fuzz::store().copyBufferSize);
  transfer.inputHandle = input.handle();
  const auto decoder = std::make_unique<codecs::SqDecoder>();
  TransferInput source(transfer);
  out.result = static_cast<int>(decoder->openFile(source.input()));
  FUZZ_CHECK(out.result >= 0 && out.result <= static_cast<int>(codecs::SqOpenFault::NameTooLong),
             "openSqueezed answered %d", out.result);

  const unsigned low = size > 0 ? data[0] : 0xFF;
  const unsigned high = size > 1 ? data[1] : 0xFF;
  const bool magic = (low | (high << 8)) == 0xFF76;
  FUZZ_CHECK((out.result == 1) == !magic, "openSqueezed answered %d with the first word %02X %02X", out.result, low, high);
  if (out.result != 0) return out;

  FUZZ_CHECK(std::strlen(decoder->storedName()) < codecs::SqNameArea, "the stored name has no NUL in its 256 bytes");
  out.storedName = decoder->storedName();
  out.checksum = decoder->storedChecksum();
  const std::string fileName = storedFileName(decoder->storedName());
  FUZZ_CHECK(fileName.find_first_of("\\/:*?") == std::string::npos && fileName != "." && fileName != "..",
             "storedFileName answered \"%s\"", fileName.c_str());
  for (const char c : fileName)
    FUZZ_CHECK(c >= 0x20 && c < 0x7F, "storedFileName answered a name holding the byte %02X",
               static_cast<unsigned>(static_cast<unsigned char>(c)));

  output.clear();
  const int status = decodeToFile(transfer, *decoder, output.handle(), out.checksum);
  out.bytes = output.read();
  FUZZ_CHECK(status == 0 || status == 1, "decodeToFile answered %d after %zu bytes", status, out.bytes.size());
  FUZZ_CHECK((status == 0) == (fuzz::sum16(out.bytes) == out.checksum),
             "decodeToFile answered %d, the sum of its %zu bytes is %04X, the header's %04X", status, out.bytes.size(),
             fuzz::sum16(out.bytes), out.checksum);
  FUZZ_CHECK(out.bytes.size() <= outputBound(size), "%zu bytes decoded from %zu", out.bytes.size(), size);
  return out;
}

void unsqueezeCopy(const Decoded& decoded, const std::uint8_t* data, std::size_t size) {
  const fuzz::UnsqueezeRun run = fuzz::unsqueezeInput(size);
  const std::string& console = run.console;
  const bool abandoned = run.abandoned;
  const std::vector<std::string>& made = run.made;
  if (made.empty()) return;
  const std::string written = fuzz::readHostFile(fuzz::hostPath("OUT/" + made[0]));

  // Crunched and CrLZH files are unpacked too: the target packed_copy's.
  if (size >= 2 && data[0] == 0x76 && (data[1] == 0xFE || data[1] == 0xFD)) return;
  if (decoded.result != 0 || storedFileName(decoded.storedName.c_str()).empty()) {
    // Not squeezed: passed on unchanged under its own name.
    FUZZ_CHECK(!abandoned, "passing on an unsqueezed file was abandoned");
    FUZZ_CHECK(made[0] == "input.bin", "an unsqueezed file was passed on as \"%s\"", made[0].c_str());
    FUZZ_CHECK(written == std::string(reinterpret_cast<const char*>(data), size), "the file passed on differs");
    return;
  }
  const std::string name = storedFileName(decoded.storedName.c_str());
  if (abandoned || dos::host::deviceOf(name) != dos::host::Device::None) return;
  FUZZ_CHECK(written == decoded.bytes, "Q U wrote %zu bytes, decodeToFile %zu", written.size(), decoded.bytes.size());
  const bool sumDiffers = fuzz::sum16(written) != decoded.checksum;
  // The stored name is shown with its control bytes as '^' and a letter.
  const std::string expected =
      fuzz::shown("(" + nameForScreen(storedNameTail(decoded.storedName.c_str())) + ")") +
      (sumDiffers ? "\a CRC failed\n" : "");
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
  static fuzz::DriveFile output("OUTPUT.BIN");
  input.write(data, size);
  const Decoded decoded = decodeDirectly(input, output, data, size);
  unsqueezeCopy(decoded, data, size);
  return 0;
}
