// Z: the zoom into an ARC archive. The members' headers are listed in the
// archive table layout, then the members become the catalogue of a nested
// browse loop while the directory's first 128 records wait in the last 128
// slots of the RecordStore. The member list stays for the whole zoom: it
// holds where each member's data lies, in 64 bits, which the records have
// no room for.
#include "arc/zoom.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "catalogue/stored_names.h"
#include "fileops/transfer_buffer.h"
#include "shell/browser.h"
#include "shell/console.h"
#include "shell/dispatcher.h"
#include "shell/errors.h"
#include "shell/options.h"

dos::Handle archiveHandle = dos::NoHandle;
std::uint32_t memberSize = 0;
std::uint32_t memberLength = 0;

namespace {

MemberList members;

// The catalogue as the zoom found it.
struct SavedCatalogue {
  int entryCount;
  int currentIndex;
  std::int64_t taggedK1;
  std::int64_t taggedK2;
};

// A member whose name an earlier member of the archive already has takes
// the first free ~N alias, so that M never writes one member over another.
void keepDistinct(std::span<std::array<char, 11>> names, int member) {
  const auto taken = [&](const char* name) {
    for (int i = 0; i < member; ++i)
      if (std::memcmp(names[static_cast<std::size_t>(i)].data(), name, 11) == 0) return true;
    return false;
  };
  char* name = names[static_cast<std::size_t>(member)].data();
  if (!taken(name)) return;
  char alias[11];
  for (int n = 1;; ++n) {
    aliasFileName(name, n, alias);
    if (!taken(alias)) break;
  }
  std::memcpy(name, alias, 11);
}

// Member i becomes record i.
void fillMemberRecords(const MemberList& list) {
  std::array<std::array<char, 11>, ArcMaxMembers> names;
  for (int i = 0; i < list.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    FileEntry entry;
    getRecord(i, entry);
    memberRecord(list.headers[at], i, entry);
    std::memcpy(names[at].data(), entry.name.data(), 8);
    std::memcpy(names[at].data() + 8, entry.ext.data(), 3);
    keepDistinct(names, i);
    std::memcpy(entry.name.data(), names[at].data(), 8);
    std::memcpy(entry.ext.data(), names[at].data() + 8, 3);
    putRecord(entry);
  }
}

void showMemberLine(std::string_view archiveName, const FileEntry& entry) {
  char stamp[64] = "";
  if (timestampsOn)
    std::snprintf(stamp, sizeof stamp, " %8ld C=%d  %s ", static_cast<long>(entry.size), static_cast<int>(entry.method),
                  formatDateTime(entry.time, entry.date));
  const std::string name(entry.name.data(), entry.name.size());
  std::string ext(1, '.');
  ext.append(entry.ext.data(), entry.ext.size());
  consolePrint("\n%.*s:%4d. %c:%-8.8s%s %6dK %s:%c", static_cast<int>(archiveName.size()), archiveName.data(),
               currentIndex + 1, loggedLetter(), name.c_str(), ext.c_str(), static_cast<int>(sizeInK(entry.size, 2)),
               stamp, TagMarks[entry.tagState < 3 ? entry.tagState : 0]);
}

// The nested browse loop, with its own loop point: an abandoned command
// comes back here, on the logged drive and directory, still zoomed.
void zoomLoop(std::string_view archiveName) {
  bool resumed = false;
  for (;;) {
    try {
      if (resumed) {
        resumed = false;
        selectLoggedDirectory();
      }
      if (entryCount <= 0) return;
      FileEntry entry;
      getRecord(currentIndex, entry);
      showMemberLine(archiveName, entry);
      if (dispatchKey(entry)) return;
    } catch (const LoopPointResume&) {
      resumed = true;
    }
  }
}

void restoreCatalogue(const SavedCatalogue& saved) {
  moveRecords(0, ArcParkSlot, ArcMaxMembers);
  entryCount = saved.entryCount;
  currentIndex = saved.currentIndex;
  taggedK1 = saved.taggedK1;
  taggedK2 = saved.taggedK2;
}

void forgetArchive() {
  if (transfer.inputHandle == archiveHandle) transfer.inputHandle = dos::NoHandle;
  archiveHandle = dos::NoHandle;
}

// ARC, and the ARK of CP/M and PAK's own extension; a file of any other name
// whose first bytes are a plausible header, since collections hold
// archives under odd names.
bool looksLikeArchive(const FileEntry& entry) {
  for (const char* ext : {"ARC", "ARK", "PAK"})
    if (std::memcmp(entry.ext.data(), ext, 3) == 0) return true;
  dos::File file(dos::openFile(entryName(entry), 0));
  if (file.get() == dos::NoHandle) return false;
  std::array<unsigned char, ArcHeaderSize> start{};
  if (dos::readFile(file.get(), start.data(), start.size()) != ArcHeaderSize) return false;
  return plausibleArcHeader(start, entry.size - ArcHeaderSize);
}

}  // namespace

MemberList& zoomedMembers() { return members; }

void memberRecord(const ArcHeader& header, int member, FileEntry& entry) {
  // The whole stored name, its separators made '_': distinct stored names
  // stay distinct, and an extracted member always lands inside its
  // destination.
  char name[11];
  memberFileName(storedName(header), name);
  std::memcpy(entry.name.data(), name, 8);
  std::memcpy(entry.ext.data(), name + 8, 3);
  entry.attributes = 0;
  entry.size = header.length;
  entry.time = header.time;
  entry.date = header.date;
  entry.tagState = 0;
  entry.method = static_cast<std::uint8_t>(header.method);
  entry.packedSize = header.packedSize;
  entry.member = static_cast<std::uint32_t>(member);
  entry.crc = header.crc;
}

void zoomCommand(FileEntry& entry) {
  if (entry.isDirectory()) {
    newLine();
    newLine();
    if (!logDirectory(entryName(entry))) return;   // refused: the logged directory stays
    resumeRestartPoint();
  }
  if (looksLikeArchive(entry)) zoomArchive(entryName(entry));
}

void zoomArchive(std::string_view fileName) {
  if (entryCount + ArcMaxMembers > StoreSlots) {
    reportError(ErrorAction::Warning, 6);
    return;
  }
  const std::string archiveName(fileName);
  consolePrint("\nDirectory for %s\n", archiveName.c_str());
  dos::File archive = openForRead(archiveName);
  archiveHandle = archive.get();

  const SavedCatalogue saved{entryCount, currentIndex, taggedK1, taggedK2};
  zoomState = 1;
  moveRecords(ArcParkSlot, 0, ArcMaxMembers);
  taggedK1 = 0;
  taggedK2 = 0;
  try {
    const int count = readMemberList(archive.get(), members);
    printListing(members);
    fillMemberRecords(members);
    entryCount = count;
    currentIndex = 0;
    zoomLoop(archiveName);
  } catch (...) {
    // Whatever ends the zoom early still gives the directory back.
    restoreCatalogue(saved);
    forgetArchive();
    zoomState = 0;
    throw;
  }
  restoreCatalogue(saved);
  forgetArchive();
  archive.close();
  consolePrint("\n\n");
  if (zoomState == 2) logDirectory(currentDir);
  zoomState = 0;
}

void selectMember(const FileEntry& entry) {
  // Records carry the places memberRecord gave them, below 128.
  dos::seekFile(archiveHandle, 0, members.dataOffsets[entry.member % ArcMaxMembers]);
  transfer.inputHandle = archiveHandle;
  transfer.inputPosition = InputEmpty;
  memberSize = entry.packedSize;
  memberLength = static_cast<std::uint32_t>(entry.size);
}
