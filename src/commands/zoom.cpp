// Z: the zoom into an ARC archive. The members' headers are listed in the
// archive table layout, then the members become the catalogue of a nested
// browse loop while the directory's first 128 records wait in the last 128
// slots of the RecordStore. Z on a directory logs it.
#include "arc/zoomed_archive.h"
#include "commands/zoom.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "catalogue/stored_names.h"
#include "console/console.h"
#include "console/date_time.h"
#include "console/errors.h"
#include "console/options.h"
#include "fileops/transfer_buffer.h"

namespace {

// Member i becomes record i.
void fillMemberRecords(const MemberList& list) {
  for (int i = 0; i < list.count; ++i) {
    FileEntry entry;
    getRecord(i, entry);
    memberRecord(list.headers[static_cast<std::size_t>(i)], i, entry);
    putRecord(entry);
  }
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
void zoomLoop(std::string_view archiveName, KeyDispatch dispatch) {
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
      if (dispatch(entry)) return;
    } catch (const LoopPointResume&) {
      resumed = true;
    }
  }
}

void forgetArchive() {
  if (transfer.inputHandle == archiveHandle) transfer.inputHandle = dos::NoHandle;
  archiveHandle = dos::NoHandle;
}

// The directory's catalogue while the members take its place: its first
// records wait in the last slots, its figures here. The end of the zoom
// gives them back and lets the archive go. An early end (an abandoned
// read of the headers) also leaves the zoom at once; a zoom left by Z is
// marked ended first and keeps zoomState, which may ask for the directory
// to be read again.
class ParkedCatalogue {
 public:
  ParkedCatalogue()
      : entryCount_(entryCount), currentIndex_(currentIndex), taggedK1_(taggedK1), taggedK2_(taggedK2) {
    zoomState = 1;
    moveRecords(ArcParkSlot, 0, ArcMaxMembers);
    taggedK1 = 0;
    taggedK2 = 0;
  }
  ParkedCatalogue(const ParkedCatalogue&) = delete;
  ParkedCatalogue& operator=(const ParkedCatalogue&) = delete;
  ~ParkedCatalogue() {
    moveRecords(0, ArcParkSlot, ArcMaxMembers);
    entryCount = entryCount_;
    currentIndex = currentIndex_;
    taggedK1 = taggedK1_;
    taggedK2 = taggedK2_;
    forgetArchive();
    if (!ended_) zoomState = 0;
  }
  void ended() { ended_ = true; }

 private:
  int entryCount_;
  int currentIndex_;
  std::int64_t taggedK1_;
  std::int64_t taggedK2_;
  bool ended_ = false;
};

}  // namespace

void zoomCommand(FileEntry& entry, KeyDispatch dispatch) {
  if (entry.isDirectory()) {
    newLine();
    newLine();
    if (!logDirectory(entryName(entry))) return;   // refused: the logged directory stays
    resumeRestartPoint();
  }
  if (std::memcmp(entry.ext.data(), "ARC", 3) == 0) zoomArchive(entryName(entry), dispatch);
}

void zoomArchive(std::string_view fileName, KeyDispatch dispatch) {
  if (entryCount + ArcMaxMembers > StoreSlots) {
    warn(Message::CantZoom);
    return;
  }
  const std::string archiveName(fileName);
  consolePrint("\nDirectory for %s\n", archiveName.c_str());
  dos::File archive;
  if (Stop stop = openForRead(archiveName, archive)) abandon(*stop);
  archiveHandle = archive.get();

  {
    // Whatever ends the zoom, early or by Z, gives the directory back.
    ParkedCatalogue parked;
    MemberList& members = zoomedMembers();
    const int count = readMemberList(archive.get(), members);
    printListing(members);
    fillMemberRecords(members);
    entryCount = count;
    currentIndex = 0;
    zoomLoop(archiveName, dispatch);
    parked.ended();
  }
  archive.close();
  consolePrint("\n\n");
  if (zoomState == 2) logDirectory(currentDir);
  zoomState = 0;
}
