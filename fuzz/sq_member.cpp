// The SQ reader in member mode (zoomed into an archive) on any bytes: the
// member's data is a node count, the node table and the bit stream, read
// through memberBytes and bounded by the member's packed size.
//
// Checked: openSqueezed answers 0 exactly when the count is 1..257 and the
// first byte of every node pair is there (a missing byte reads as FFh), 2
// for a count above 257 and 3 otherwise; it reads no name or checksum; it
// takes exactly the header's bytes from the member; the decoder never
// reads past the packed size and delivers at most 127 bytes a bit.
#include <cstring>

#include "arc/member_source.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "fuzz_support.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

constexpr std::size_t OutputBound(std::size_t size) { return 1016 * (size + 1) + 255; }

int expectedResult(const std::uint8_t* data, std::size_t size, std::size_t& headerBytes) {
  const unsigned low = size > 0 ? data[0] : 0xFF;
  const unsigned high = size > 1 ? data[1] : 0xFF;
  const std::size_t count = low | (high << 8);
  headerBytes = 2;
  if (count > 257) return 2;
  if (count == 0) return 3;
  headerBytes = 2 + 4 * count;
  // The first byte of the last pair, at 2 + 4 (count - 1), must be there.
  return size >= 4 * count - 1 ? 0 : 3;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile archive("MEMBER.ARC");
  archive.write(data, size);
  fuzz::resetTransfer();
  zoomState = 1;
  archiveHandle = archive.handle();
  FileEntry entry = fuzz::fileEntry("MEMBER.BIN", 1 << 30);
  entry.method = 4;
  entry.packedSize = static_cast<std::uint32_t>(size);
  selectMember(entry);
  transfer.inputCount = 2048;

  fuzz::settleUnsqueezer();
  setSqueezedInput(memberBytes);
  static SqWorkArea work;
  std::memset(&work, 0xA5, sizeof work);
  SqueezedInfo info;
  const int result = openSqueezed(work, info);
  std::size_t headerBytes = 0;
  const int expected = expectedResult(data, size, headerBytes);
  FUZZ_CHECK(result == expected, "openSqueezed answered %d, expected %d", result, expected);
  FUZZ_CHECK(info.storedName == nullptr && info.storedChecksum == 0, "member mode reported a stored name or checksum");
  for (unsigned char c : work.name) FUZZ_CHECK(c == 0xA5, "member mode wrote into the name area");
  if (result != 0) return 0;
  const std::size_t taken = size - memberSize;
  FUZZ_CHECK(taken == std::min(size, headerBytes), "the header took %zu of %zu bytes, expected %zu", taken, size,
             std::min(size, headerBytes));

  std::size_t delivered = 0;
  const std::size_t bound = OutputBound(size);
  for (unsigned byte = nextUnsqueezedByte(); byte <= 255; byte = nextUnsqueezedByte()) {
    FUZZ_CHECK(++delivered <= bound, "more than %zu bytes decoded from %zu", bound, size);
  }
  FUZZ_CHECK(memberSize <= size, "memberSize went from %zu to %u", size, memberSize);
  return 0;
}
