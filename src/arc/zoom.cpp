// Z: the zoom into an ARC archive. The members' headers are listed in the
// archive table layout, then the members become the catalogue of a nested
// browse loop while the directory's first 128 records wait in the last 128
// slots of the RecordStore.
#include "arc/zoom.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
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

// The headers live only while the listing is built.
std::array<ArcHeader, ArcMaxMembers> headerTable;

// The catalogue as the zoom found it.
struct SavedCatalogue {
  int entryCount;
  int currentIndex;
  std::int64_t taggedK1;
  std::int64_t taggedK2;
};

std::string_view storedName(const ArcHeader& header) {
  return std::string_view(header.name, strnlen(header.name, ArcNameField));
}

int readMemberList(dos::Handle archive) {
  int count = 0;
  while (count < ArcMaxMembers && readArcHeader(archive, headerTable[static_cast<std::size_t>(count)]) == 1) {
    dos::seekFile(archive, 1, headerTable[static_cast<std::size_t>(count)].packedSize);
    ++count;
  }
  return count;
}

void printListing(int count) {
  consolePrint("Name            Length   Stowage    SF  Size now  Date       Time     CRC\n");
  consolePrint("============  ========  ========  ====  ========  =========  ======  ====\n");
  std::uint32_t dataOffset = 0;
  std::int64_t totalLength = 0;
  std::int64_t totalPacked = 0;
  for (int i = 0; i < count; ++i) {
    const ArcHeader& header = headerTable[static_cast<std::size_t>(i)];
    const std::string name(storedName(header));
    consolePrint("%-12s  %8ld  %s  %3ld%%  %8ld  %s  %04x\n", name.c_str(), static_cast<long>(header.length),
                 stowageName(header.method), savedPercent(header.length, header.packedSize),
                 static_cast<long>(header.packedSize), formatDateTime(header.time, header.date),
                 static_cast<unsigned>(header.crc));
    dataOffset += ArcHeaderSize;
    FileEntry entry;
    getRecord(i, entry);
    memberRecord(header, dataOffset, entry);
    putRecord(entry);
    totalLength += header.length;
    totalPacked += header.packedSize;
    dataOffset += header.packedSize;
  }
  consolePrint("        ====  ========            ====  ========\n");
  consolePrint("Total %6ld  %8ld            %3ld%%  %8ld  \n\n", static_cast<long>(count), static_cast<long>(totalLength),
               savedPercent(totalLength, totalPacked), static_cast<long>(totalPacked));
}

void showMemberLine(std::string_view archiveName, const FileEntry& entry) {
  char stamp[64] = "";
  if (timestampsOn)
    std::snprintf(stamp, sizeof stamp, " %8ld C=%d  %s ", static_cast<long>(entry.size), static_cast<int>(entry.method),
                  formatDateTime(entry.time, entry.date));
  const std::string name(entry.name.data(), entry.name.size());
  const std::string ext = "." + std::string(entry.ext.data(), entry.ext.size());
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

}  // namespace

namespace {

// The member's 8 + 3 name becomes a file name with bit 7 cleared
// (entryName). A stored byte whose low seven bits are a separator, a
// wildcard, a dot or a control code would then turn the name into a path
// or a pattern, so such a byte becomes '_'. A name that is a device (CON,
// NUL or PRN, whatever the extension) would send the member to the
// console, nowhere or the printer: it gets a '_' after its stem, so that
// the bytes land in a file of that name.
void keepNameInside(char name[11]) {
  for (int i = 0; i < 11; ++i) {
    const unsigned char low = static_cast<unsigned char>(name[i]) & 0x7F;
    const bool blank = low == ' ';
    if (!blank && (low < 0x20 || low == 0x7F || std::strchr("\\/:*?\"<>|.", low) != nullptr)) name[i] = '_';
  }
  char stem[9] = {};
  int length = 0;
  for (int i = 0; i < 8; ++i) {
    // Devices are named in either case, so the stem is compared upper-cased.
    char c = static_cast<char>(name[i] & 0x7F);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != ' ') stem[length++] = c;
  }
  for (const char* device : {"CON", "NUL", "PRN"}) {
    if (std::strcmp(stem, device) != 0) continue;
    int end = 0;
    for (int i = 0; i < 8; ++i)
      if ((name[i] & 0x7F) != ' ') end = i + 1;
    if (end < 8) name[end] = '_';
    else name[7] = '_';
  }
}

}  // namespace

void memberRecord(const ArcHeader& header, std::uint32_t dataOffset, FileEntry& entry) {
  // Only the final component of the stored name is used, so that an
  // extracted member always lands inside its destination.
  std::string_view name = storedName(header);
  const std::size_t cut = name.find_last_of("\\/:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  dos::ParsedName parsed = dos::parseFileName(name);
  keepNameInside(parsed.name);
  std::memcpy(entry.name.data(), parsed.name, 8);
  std::memcpy(entry.ext.data(), parsed.name + 8, 3);
  entry.attributes = 0;
  entry.size = header.length;
  entry.time = header.time;
  entry.date = header.date;
  entry.tagState = 0;
  entry.method = static_cast<std::uint8_t>(header.method);
  entry.packedSize = header.packedSize;
  entry.dataOffset = dataOffset;
  entry.crc = header.crc;
}

void zoomCommand(FileEntry& entry) {
  if (entry.isDirectory()) {
    newLine();
    newLine();
    if (!logDirectory(entryName(entry))) return;   // refused: the logged directory stays
    resumeRestartPoint();
  }
  if (std::memcmp(entry.ext.data(), "ARC", 3) == 0) zoomArchive(entryName(entry));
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
    const int count = readMemberList(archive.get());
    printListing(count);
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
  dos::seekFile(archiveHandle, 0, entry.dataOffset);
  transfer.inputHandle = archiveHandle;
  transfer.inputPosition = InputEmpty;
  memberSize = entry.packedSize;
  memberLength = static_cast<std::uint32_t>(entry.size);
}
