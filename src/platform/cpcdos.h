// Concurrent PC DOS (INT E0h; cpcdos.cpp): the two system calls the free
// space of that system is taken with, when OS names it.
//
//     dos::cpcResetDrives(1u << 2);                      // E0h/25h: C:
//     const std::uint32_t records = dos::cpcFreeRecords(2);   // E0h/2Eh: C:, 128-byte records
//
// Ownership: nothing is held. The DMA address calls (34h, 33h, 1Ah) that
// go with 2Eh have nothing to stand for here: the answer comes back as a
// value. Failures: a drive that is not mapped, or whose free space cannot
// be read, has 0 records.
#pragma once

#include <cstdint>

namespace dos {

void cpcResetDrives(std::uint16_t driveVector);   // E0h/25h
std::uint32_t cpcFreeRecords(int drive);          // E0h/2Eh: free 128-byte records, 0 = A

}  // namespace dos
