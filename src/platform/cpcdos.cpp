// Concurrent PC DOS system calls (INT E0h) that free space uses: 25h reset
// drives and 2Eh free space in 128-byte records. The DMA address calls
// (34h, 33h, 1Ah) have nothing to stand for here: the answer comes back
// as a value.
#include "platform/cpcdos.h"
#include "platform/files.h"

namespace dos {

namespace {

constexpr std::int64_t RecordSize = 128;
constexpr std::uint32_t MaxRecords = 0xFFFFFF;   // the call answers three bytes

}  // namespace

void cpcResetDrives(std::uint16_t driveVector) {
  // Host directories are read afresh at every search; nothing is cached.
  static_cast<void>(driveVector);
}

std::uint32_t cpcFreeRecords(int drive) {
  const std::int64_t bytes = freeSpace(drive + 1);
  if (bytes <= 0) return 0;
  const std::int64_t records = bytes / RecordSize;
  return records > MaxRecords ? MaxRecords : static_cast<std::uint32_t>(records);
}

}  // namespace dos
