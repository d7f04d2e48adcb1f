// Member extraction (extractMember, as C and M run it while zoomed) on any
// method byte, header figures and packed data (input layout:
// fuzz::MemberInput); methods 8 and 9 go through the block path.
//
// Checked: the file holds exactly what the byte-wise path delivers for the
// same member: the viewer's source for every method but 8, and for method 8
// the dynamic decoder's bytes with the run codes expanded by the block
// rule (a literal 90h 00h leaves the repeated byte alone); both paths
// abandon alike; the CRC reported is the CRC of the file; "CRC failed" is
// printed exactly when it differs from the header's, and error 21 exactly
// for a method 8 member whose width byte is not 12.
#include <algorithm>
#include <memory>
#include <string>

#include "arc/member_source.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "codecs/lzw_dynamic.h"
#include "fuzz_support.h"
#include "console/errors.h"

namespace {

constexpr std::size_t DrainCap = 16u << 20;

struct Drained {
  std::string bytes;
  bool abandoned = false;
};

template <class Next>
Drained drain(Next source) {
  Drained out;
  try {
    for (unsigned byte = source(); byte <= 255 && out.bytes.size() < DrainCap; byte = source())
      out.bytes.push_back(static_cast<char>(byte));
  } catch (const LoopPointResume&) {
    out.abandoned = true;
  }
  return out;
}

// The run codes of method 8's block path: b 90h n is n bytes b in all;
// 90h 00h writes 90h and leaves b as it was; b is 00h at the start.
std::string expandByBlockRule(const std::string& raw) {
  std::string out;
  unsigned char last = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (byte != 0x90) {
      out.push_back(static_cast<char>(byte));
      last = byte;
      continue;
    }
    if (++i == raw.size()) break;   // a marker without its count ends the member
    const auto count = static_cast<unsigned char>(raw[i]);
    if (count == 0) {
      out.push_back(static_cast<char>(0x90));
    } else {
      out.append(count - 1u, static_cast<char>(last));
    }
  }
  return out;
}

// What the byte-wise path gives for the member.
Drained byteWise(const FileEntry& entry) {
  TransferBuffer& transfer = fuzz::store().transfer;
  ZoomedArchive& archive = fuzz::zoomed();
  selectMember(archive, transfer, entry);
  if (entry.method == 8) {
    transfer.inputCount = fuzz::store().copyBufferSize / 2;
    TransferInput packed(transfer, &archive.memberSize);
    const auto decoder = std::make_unique<codecs::DynamicLzwDecoder>();
    decoder->reset(8, packed.input());
    Drained raw = drain([&] { return decoder->get(); });
    raw.abandoned = decoder->fault() == codecs::DynamicLzwFault::StringTooLong;
    raw.bytes = expandByBlockRule(raw.bytes);
    // Every member ends at its stated length.
    if (raw.bytes.size() > static_cast<std::size_t>(entry.size)) raw.bytes.resize(static_cast<std::size_t>(entry.size));
    return raw;
  }
  transfer.inputCount = 2048;
  const auto reader = std::make_unique<MemberReader>();
  reader->open(archive, transfer, entry.method);
  Drained drained = drain([&] { return reader->next(); });
  drained.abandoned = drained.abandoned || reader->fault() == MemberFault::StringTooLong;
  return drained;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::MemberInput input;
  if (!fuzz::parseMemberInput(data, size, input)) return 0;
  static fuzz::DriveFile archive("MEMBER.ARC");
  static fuzz::DriveFile output("OUTPUT.BIN");
  archive.write(input.packed, input.packedSize);
  output.clear();
  fuzz::resetTransfer();
  fuzz::takeConsole();
  fuzz::catalogue().zoomState = ZoomState::Zoomed;
  fuzz::zoomed().archiveHandle = archive.handle();
  const FileEntry entry = fuzz::memberEntry(input);

  selectMember(fuzz::zoomed(), fuzz::store().transfer, entry);
  int result = -1;
  std::uint32_t crc = 0;
  bool abandoned = false;
  try {
    const Extraction extraction =
        extractMember(fuzz::zoomed(), fuzz::store().transfer, output.handle(), entry, fuzz::store().copyBufferSize);
    result = extraction.result;
    crc = extraction.crc;
    // The copy engine's answer to an overflowed string, which the command
    // abandons with.
    if (result == ExtractionStringTooLong) abandon(Message::NotEnoughMemory);
  } catch (const LoopPointResume&) {
    abandoned = true;
  }
  const std::string written = output.read();
  const std::string console = fuzz::takeConsole();
  const bool full = written.size() >= fuzz::FileSizeLimit;

  std::string expected;
  if (input.method == 8 && (input.packedSize == 0 || input.packed[0] != 12)) {
    const int width = input.packedSize == 0 ? -1 : input.packed[0];
    expected = "\a\nFile packed with " + std::to_string(width) + " bits, I can only handle 12\n";
  }
  if (!abandoned) {
    FUZZ_CHECK(result == 0 || result == 1 || (result == 2 && full), "extractMember answered %d after %zu bytes",
               result, written.size());
    // 1 tells an output that stopped short of the member's length from a
    // whole one: only a whole one may replace a file.
    if (result == 0 || result == 1) {
      const bool whole = static_cast<std::int64_t>(written.size()) >= entry.size;
      FUZZ_CHECK((result == 0) == whole, "extractMember answered %d after %zu bytes of %lld", result, written.size(),
                 static_cast<long long>(entry.size));
      FUZZ_CHECK(crc == fuzz::crc16(written), "the extraction's CRC is %04X, the file's %04X", crc,
                 fuzz::crc16(written));
      if (fuzz::crc16(written) != entry.crc) expected += "\a CRC failed\n";
    }
  } else {
    expected += "\a\nSorry - not enough memory\n";
  }
  if (!full) {
    FUZZ_CHECK(console == expected, "extraction of method %d printed \"%s\", expected \"%s\"", input.method,
               console.c_str(), expected.c_str());
  }

  const Drained reference = byteWise(entry);
  FUZZ_CHECK(reference.abandoned == abandoned, "method %d: the block path %s, the byte path %s", input.method,
             abandoned ? "abandoned" : "did not abandon", reference.abandoned ? "abandoned" : "did not");
  if (abandoned) return 0;
  const std::size_t compared = std::min({written.size(), reference.bytes.size(), DrainCap});
  const bool cut = full || reference.bytes.size() >= DrainCap;
  FUZZ_CHECK(cut ? written.compare(0, compared, reference.bytes, 0, compared) == 0 : written == reference.bytes,
             "method %d: the file holds %zu bytes, the byte path gives %zu, first difference at %zu", input.method,
             written.size(), reference.bytes.size(),
             static_cast<std::size_t>(std::mismatch(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(compared),
                                                    reference.bytes.begin())
                                          .first -
                                      written.begin()));
  return 0;
}
