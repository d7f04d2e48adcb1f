// Free space of a drive in whole K, asked of DOS, or under Concurrent PC DOS
// 4.1 of its own system-call interface.
#include "catalogue/paths.h"
#include "platform/dos.h"

std::int64_t driveFreeK(int drive, bool concurrentDos) {
  if (!concurrentDos) {
    std::int64_t bytes = dos::freeSpace(drive + 1);
    return bytes < 0 ? 0 : bytes / 1024;
  }
  // Reset the drive first, so that the count is read afresh from the disk.
  dos::cpcResetDrives(static_cast<std::uint16_t>(1u << drive));
  const std::int64_t records = dos::cpcFreeRecords(drive);
  return records * 128 / 1024;
}
