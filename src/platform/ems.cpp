// The stand-in expanded memory manager (INT 67h), present when VORDEL_EMS=1.
//
// It holds 64 logical pages of 16 KB for up to 15 handles, and a page
// frame of 4 physical pages. Mapping a logical page points the physical
// page at that page's storage, so what is written through the frame stays
// with the logical page. Status bytes are those of LIM EMS 4.0.
//
// Test hooks: VORDEL_EMS_BUSY=n makes the next n calls answer 82h (busy);
// VORDEL_EMS_FAIL=fn:status (hex) makes every call of function fn answer
// status.
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/ems.h"
#include "platform/host/ems_manager.h"

namespace dos {

namespace {

constexpr std::uint8_t Ok = 0x00;
constexpr std::uint8_t SoftwareFailure = 0x80;
constexpr std::uint8_t Busy = 0x82;
constexpr std::uint8_t BadHandle = 0x83;
constexpr std::uint8_t NoMoreHandles = 0x85;
constexpr std::uint8_t MoreThanExist = 0x87;
constexpr std::uint8_t MoreThanFree = 0x88;
constexpr std::uint8_t ZeroPages = 0x89;
constexpr std::uint8_t LogicalOutOfRange = 0x8A;
constexpr std::uint8_t PhysicalOutOfRange = 0x8B;

constexpr std::uint16_t TotalPages = 64;
constexpr std::uint16_t FrameSegment = 0xE000;
constexpr std::uint16_t Unmap = 0xFFFF;

using Page = std::array<unsigned char, EmsPageSize>;

struct HandleState {
  bool open = false;
  std::vector<std::unique_ptr<Page>> pages;
};

struct Manager {
  bool started = false;
  std::array<HandleState, 16> handles;   // handle 0 belongs to the system
  std::array<Page, EmsPhysicalPages> frame{};
  std::array<unsigned char*, EmsPhysicalPages> mapped{};
  long busyLeft = 0;
};

Manager& manager() {
  static Manager state;
  if (!state.started) {
    state.started = true;
    for (int p = 0; p < EmsPhysicalPages; ++p) state.mapped[static_cast<std::size_t>(p)] = state.frame[static_cast<std::size_t>(p)].data();
    const char* busy = std::getenv("VORDEL_EMS_BUSY");
    state.busyLeft = busy != nullptr ? std::strtol(busy, nullptr, 10) : 0;
  }
  return state;
}

std::uint16_t pagesInUse() {
  std::size_t used = 0;
  for (const HandleState& handle : manager().handles) used += handle.pages.size();
  return static_cast<std::uint16_t>(used);
}

// The status a hook forces on function fn, or Ok for the real call.
std::uint8_t hookStatus(std::uint8_t function) {
  if (!emsDevicePresent()) return SoftwareFailure;
  Manager& state = manager();
  if (state.busyLeft > 0) {
    --state.busyLeft;
    return Busy;
  }
  if (const char* fail = std::getenv("VORDEL_EMS_FAIL")) {
    char* end = nullptr;
    const unsigned long failing = std::strtoul(fail, &end, 16);
    if (end != fail && *end == ':' && failing == function) {
      const unsigned long status = std::strtoul(end + 1, nullptr, 16);
      return static_cast<std::uint8_t>(status);
    }
  }
  return Ok;
}

HandleState* handleOf(std::uint16_t handle) {
  if (handle == 0 || handle >= manager().handles.size()) return nullptr;
  HandleState& state = manager().handles[handle];
  return state.open ? &state : nullptr;
}

}  // namespace

namespace host {

void resetEmsManager() {
  Manager& state = manager();
  state = Manager{};
  manager();
}

}  // namespace host

bool emsDevicePresent() {
  const char* flag = std::getenv("VORDEL_EMS");
  return flag != nullptr && std::strcmp(flag, "1") == 0;
}

std::uint8_t emsGetStatus() { return hookStatus(0x40); }

std::uint8_t emsGetPageFrame(std::uint16_t& segment) {
  const std::uint8_t status = hookStatus(0x41);
  if (status == Ok) segment = FrameSegment;
  return status;
}

std::uint8_t emsAllocatePages(std::uint16_t count, std::uint16_t& handle) {
  if (const std::uint8_t status = hookStatus(0x43); status != Ok) return status;
  if (count == 0) return ZeroPages;
  if (count > TotalPages) return MoreThanExist;
  if (count > TotalPages - pagesInUse()) return MoreThanFree;
  Manager& state = manager();
  for (std::uint16_t h = 1; h < state.handles.size(); ++h) {
    HandleState& slot = state.handles[h];
    if (slot.open) continue;
    slot.open = true;
    slot.pages.clear();
    for (std::uint16_t p = 0; p < count; ++p) slot.pages.push_back(std::make_unique<Page>());
    handle = h;
    return Ok;
  }
  return NoMoreHandles;
}

std::uint8_t emsMapPage(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle) {
  if (const std::uint8_t status = hookStatus(0x44); status != Ok) return status;
  HandleState* owner = handleOf(handle);
  if (owner == nullptr) return BadHandle;
  if (physical >= EmsPhysicalPages) return PhysicalOutOfRange;
  Manager& state = manager();
  if (logical == Unmap) {
    state.mapped[physical] = state.frame[physical].data();
    return Ok;
  }
  if (logical >= owner->pages.size()) return LogicalOutOfRange;
  state.mapped[physical] = owner->pages[logical]->data();
  return Ok;
}

std::uint8_t emsDeallocatePages(std::uint16_t handle) {
  if (const std::uint8_t status = hookStatus(0x45); status != Ok) return status;
  HandleState* owner = handleOf(handle);
  if (owner == nullptr) return BadHandle;
  Manager& state = manager();
  // Physical pages that showed the released pages show the bare frame again.
  for (const std::unique_ptr<Page>& page : owner->pages) {
    for (int p = 0; p < EmsPhysicalPages; ++p) {
      if (state.mapped[static_cast<std::size_t>(p)] == page->data()) state.mapped[static_cast<std::size_t>(p)] = state.frame[static_cast<std::size_t>(p)].data();
    }
  }
  owner->pages.clear();
  owner->open = false;
  return Ok;
}

unsigned char* emsPhysicalPage(int physical) {
  if (physical < 0 || physical >= EmsPhysicalPages) return nullptr;
  return manager().mapped[static_cast<std::size_t>(physical)];
}

}  // namespace dos
