// The member checks of the ZIP and LZH walk targets (see stored_members.h).
#include "stored_members.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "arc/member_source.h"
#include "arc/stored_listing.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "fileops/transfer_buffer.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"

namespace {

// Members read through their decoders, and how much of each at most: a
// run stays quick.
constexpr int MembersRead = 6;
// A member stated longer than 1,048,576 bytes is read only that far, so an overrun past its stated
// length would go unseen.
constexpr std::size_t ReadCap = 1u << 20;

void checkRecord(const StoredMember& member, int index) {
  FileEntry entry{};
  memberRecord(member, index, entry);
  FUZZ_CHECK(entry.size == member.length && entry.crc == member.crc && entry.method == member.method &&
                 entry.member == static_cast<std::uint32_t>(index),
             "memberRecord changed the figures of member %d", index + 1);
  const std::string name = entryName(entry);
  FUZZ_CHECK(name.find_first_of("\\/:*?") == std::string::npos && name != "." && name != "..",
             "a member record is named \"%s\"", fuzz::shown(name).c_str());
  // The cast matters where char is signed: byte E9h would compare as -23 and be taken for a
  // control byte.
  for (const char c : name)
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20, "a member record's name holds the byte %02X",
               static_cast<unsigned char>(c));
  FUZZ_CHECK(dos::host::deviceOf(name) == dos::host::Device::None, "a member record names the device %s",
             name.c_str());
}

// The member through the reader, as V reads it.
void readMember(const FileEntry& entry) {
  TransferBuffer& transfer = fuzz::store().transfer;
  selectMember(fuzz::zoomed(), transfer, entry);
  transfer.inputCount = 2048;
  const auto reader = std::make_unique<MemberReader>();
  reader->open(fuzz::zoomed(), transfer, entry);
  std::size_t got = 0;
  // Values up to 255 are bytes and anything above ends the member. The count is kept outside the
  // try, so bytes delivered before a member is abandoned are still held against its length.
  try {
    while (reader->next() <= 255 && got < ReadCap) ++got;
  } catch (const LoopPointResume&) {
  }
  // Only too many bytes is a failure; a damaged member may stop short.
  FUZZ_CHECK(static_cast<std::int64_t>(got) <= entry.size, "a member of %lld bytes gave %zu",
             static_cast<long long>(entry.size), got);
}

}  // namespace

namespace fuzz {

// The caller has already filled the list from the open archive. Records and listing are checked
// from the list alone; only the reads after them need the zoomed state and the handle.
void checkStoredMembers(const MemberList& list, dos::Handle archive) {
  for (int i = 0; i < list.count; ++i) checkRecord(list.stored[static_cast<std::size_t>(i)], i);
  printStoredListing(list);
  fuzz::checkPrintable(fuzz::takeConsole(), "the listing");

  fuzz::catalogue().zoomState = ZoomState::Zoomed;
  fuzz::zoomed().archiveHandle = archive;
  // A refused member still uses one of the six places: with 128 members, only indices 0 to 5 are
  // tried.
  for (int i = 0; i < std::min(list.count, MembersRead); ++i) {
    FileEntry entry{};
    memberRecord(list.stored[static_cast<std::size_t>(i)], i, entry);
    if (memberRefused(list, entry)) continue;
    readMember(entry);
  }
  fuzz::takeConsole();
  // The state is shared between runs, so it is put back before the next input.
  fuzz::catalogue().zoomState = ZoomState::Off;
  fuzz::zoomed().archiveHandle = dos::NoHandle;
}

}  // namespace fuzz
