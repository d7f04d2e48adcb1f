// Expanded memory (INT 67h; ems.cpp): the in-process stand-in manager,
// present only when VORDEL_EMS=1, which holds the catalogue's records
// instead of a conventional block.
//
//     if (dos::emsDevicePresent()) {                           // 35h vector 67h
//       std::uint16_t frame = 0, handle = 0;
//       dos::emsGetStatus();                                   // 40h
//       dos::emsGetPageFrame(frame);                           // 41h
//       dos::emsAllocatePages(4, handle);                      // 43h: 0, or 87h, 88h ...
//       dos::emsMapPage(0, 2, handle);                         // 44h: logical 2 in physical 0
//       unsigned char* bytes = dos::emsPhysicalPage(0);        // what the frame shows
//       dos::emsDeallocatePages(handle);                       // 45h
//     }
//
// Ownership: the pages of a handle belong to its allocator until 45h; what
// is written through a physical page stays with the logical page mapped
// there. A pointer from emsPhysicalPage shows whatever that physical page
// maps at the time it is read through. Failures are the status bytes of
// LIM EMS 4.0 (80h no manager, 82h busy, 83h bad handle, 85h no handle
// left, 87h/88h too many pages, 89h no pages, 8Ah/8Bh page out of range);
// the caller decides whether to retry (82h) or give up. The test hooks that force them are described in
// test_hooks.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

// The in-process stand-in manager, present only when VORDEL_EMS=1. Each call
// answers the status byte (0 success, 82h busy). Test hooks: VORDEL_EMS_BUSY=n
// makes the next n calls answer 82h; VORDEL_EMS_FAIL=fn:status (hex, e.g.
// "44:8a") makes function fn answer status.
bool emsDevicePresent();   // 35h vector 67h, device name "EMMXXXX0"
std::uint8_t emsGetStatus();                                   // 40h
std::uint8_t emsGetPageFrame(std::uint16_t& segment);          // 41h
std::uint8_t emsAllocatePages(std::uint16_t count, std::uint16_t& handle);   // 43h
std::uint8_t emsMapPage(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle);  // 44h
std::uint8_t emsDeallocatePages(std::uint16_t handle);         // 45h
inline constexpr std::size_t EmsPageSize = 16384;
inline constexpr int EmsPhysicalPages = 4;
// The bytes of a physical page of the frame, as last mapped.
unsigned char* emsPhysicalPage(int physical);

}  // namespace dos
