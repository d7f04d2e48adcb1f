// The ZIP walk and its listing on any bytes: readZipList (by the central
// directory, else by the local headers), the member record of each member,
// the table printStoredListing prints, and each of the first members read
// through its decoder.
//
// Checked: the walk ends with at most 128 members, all counted; nothing is
// printed but message 13 while walking; every member's data starts inside
// the file or just past it (never before its start), and no directory
// entry is a member. Member records hold no path, wildcard, control byte
// or device; the listing sends the terminal no control byte but its line
// feeds, bells and the reverse-video sequences. A member read through its
// decoder never gives more than its stated length.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "arc/member_source.h"
#include "arc/stored_listing.h"
#include "arc/zip_directory.h"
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
  try {
    while (reader->next() <= 255 && got < ReadCap) ++got;
  } catch (const LoopPointResume&) {
  }
  FUZZ_CHECK(static_cast<std::int64_t>(got) <= entry.size, "a member of %lld bytes gave %zu",
             static_cast<long long>(entry.size), got);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile archive("INPUT.ZIP");
  archive.write(data, size);
  fuzz::resetTransfer();
  fuzz::takeConsole();

  MemberList& list = fuzz::zoomed().members;
  list.dataOffsets.fill(-1);
  const int count = readZipList(archive.handle(), list);
  const std::string walked = fuzz::takeConsole();
  FUZZ_CHECK(walked.empty() || walked == "\a\nFile is not an archive.\n", "the walk printed \"%s\"",
             fuzz::shown(walked).c_str());
  FUZZ_CHECK(count == list.count && count >= 0 && count <= ArcMaxMembers && list.found >= count,
             "readZipList answered %d, held %d, found %d", count, list.count, list.found);
  FUZZ_CHECK(list.kind == ArchiveKind::Zip, "the list is not a ZIP's");
  for (int i = 0; i < count; ++i) {
    const StoredMember& member = list.stored[static_cast<std::size_t>(i)];
    FUZZ_CHECK(list.dataOffsets[static_cast<std::size_t>(i)] >= 0, "member %d has its data at %lld", i + 1,
               static_cast<long long>(list.dataOffsets[static_cast<std::size_t>(i)]));
    FUZZ_CHECK(member.path.empty() || (member.path.back() != '/' && member.path.back() != '\\'),
               "the directory entry \"%s\" is a member", fuzz::shown(member.path).c_str());
    FUZZ_CHECK(member.check == CrcCheck::Crc32, "member %d is not checked by its CRC-32", i + 1);
    checkRecord(member, i);
  }

  printStoredListing(list);
  fuzz::checkPrintable(fuzz::takeConsole(), "the listing");

  zoomState = ZoomState::Zoomed;
  fuzz::zoomed().archiveHandle = archive.handle();
  for (int i = 0; i < std::min(count, MembersRead); ++i) {
    FileEntry entry{};
    memberRecord(list.stored[static_cast<std::size_t>(i)], i, entry);
    if (memberRefused(list, entry)) continue;
    readMember(entry);
  }
  fuzz::takeConsole();
  zoomState = ZoomState::Off;
  fuzz::zoomed().archiveHandle = dos::NoHandle;
  return 0;
}
