// Z: the zoom into an ARC, ZIP or LZH archive or an LBR library. The members' headers are listed in the
// archive table layout, then the members become the catalogue that the
// browse loop shows, while the directory's first 128 records wait in the
// last 128 slots of the RecordStore. Z on a directory logs it.
#include "commands/zoom.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "arc/library_directory.h"
#include "arc/lzh_directory.h"
#include "arc/stored_listing.h"
#include "arc/zip_directory.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "catalogue/stored_names.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/date_time.h"
#include "console/errors.h"
#include "console/options.h"
#include "fileops/transfer_buffer.h"

namespace {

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
void fillMemberRecords(RecordStore& store, const MemberList& list) {
  std::array<std::array<char, 11>, ArcMaxMembers> names;
  for (int i = 0; i < list.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    FileEntry entry;
    store.getRecord(i, entry);
    if (list.kind == ArchiveKind::Zip || list.kind == ArchiveKind::Lzh)
      memberRecord(list.stored[at], i, entry);
    else
      memberRecord(list.headers[at], i, entry);
    std::memcpy(names[at].data(), entry.name.data(), 8);
    std::memcpy(names[at].data() + 8, entry.ext.data(), 3);
    keepDistinct(names, i);
    std::memcpy(entry.name.data(), names[at].data(), 8);
    std::memcpy(entry.ext.data(), names[at].data() + 8, 3);
    store.putRecord(entry);
  }
}


// ARC, and the ARK of CP/M and PAK's own extension; LBR for a library; ZIP;
// LZH and LHA, unless the first bytes are another kind's; a file of any other name whose first bytes are a plausible
// header, a library's control entry, a ZIP header or an LZH header, since
// collections hold archives under odd names; and a program (.COM, .EXE, or
// the first bytes "MZ") with a ZIP or an LZH archive after its stub, a
// self-extracting archive.
std::optional<ArchiveKind> archiveKind(const FileEntry& entry) {
  for (const char* ext : {"ARC", "ARK", "PAK"})
    if (std::memcmp(entry.ext.data(), ext, 3) == 0) return ArchiveKind::Arc;
  if (std::memcmp(entry.ext.data(), "LBR", 3) == 0) return ArchiveKind::Library;
  if (std::memcmp(entry.ext.data(), "ZIP", 3) == 0) return ArchiveKind::Zip;
  // Collections hold crunched files and other archives named .LZH: the
  // bytes decide first.
  const bool lzhName = std::memcmp(entry.ext.data(), "LZH", 3) == 0 || std::memcmp(entry.ext.data(), "LHA", 3) == 0;
  dos::File file(dos::openFile(entryName(entry), 0));
  if (file.get() == dos::NoHandle) return lzhName ? std::optional(ArchiveKind::Lzh) : std::nullopt;
  // Room for a whole LZH header of any usual size: it is told by parsing.
  std::array<unsigned char, 1024> start{};
  const long got = dos::readFile(file.get(), start.data(), start.size());
  if (got >= 16 && isLibraryStart(std::span(start).first(16))) return ArchiveKind::Library;
  if (got >= 4 && isZipStart(std::span(start).first(4))) return ArchiveKind::Zip;
  // Before ARC's test: an LZH header of 26 bytes begins with the ARC
  // marker, and its sum is a stronger sign than ARC's fields.
  if (got > 0 && isLzhStart(std::span(start).first(static_cast<std::size_t>(got)))) return ArchiveKind::Lzh;
  if (got >= ArcHeaderSize && plausibleArcHeader(std::span(start).first(ArcHeaderSize), entry.size - ArcHeaderSize))
    return ArchiveKind::Arc;
  if (lzhName) return ArchiveKind::Lzh;
  const bool program = std::memcmp(entry.ext.data(), "COM", 3) == 0 || std::memcmp(entry.ext.data(), "EXE", 3) == 0 ||
                       (got >= 2 && start[0] == 'M' && start[1] == 'Z');
  if (program && holdsZipArchive(file.get())) return ArchiveKind::Zip;
  if (program && holdsLzhArchive(file.get())) return ArchiveKind::Lzh;
  return std::nullopt;
}

}  // namespace

ZoomedCatalogue::ZoomedCatalogue(Catalogue& catalogue, RecordStore& store, std::string archiveName,
                                 dos::File archive)
    : catalogue_(&catalogue),
      store_(&store),
      archiveName_(std::move(archiveName)),
      archiveFile_(std::move(archive)),
      entryCount_(catalogue.entryCount),
      currentIndex_(catalogue.currentIndex),
      taggedK1_(catalogue.taggedK1),
      taggedK2_(catalogue.taggedK2) {
  archive_.archiveHandle = archiveFile_.get();
  catalogue.zoomState = ZoomState::Zoomed;
  store_->moveRecords(ArcParkSlot, 0, ArcMaxMembers);
  catalogue.taggedK1 = 0;
  catalogue.taggedK2 = 0;
}

ZoomedCatalogue::ZoomedCatalogue(ZoomedCatalogue&& other) noexcept
    : catalogue_(other.catalogue_), store_(other.store_), archiveName_(std::move(other.archiveName_)),
      archiveFile_(std::move(other.archiveFile_)), archive_(std::move(other.archive_)),
      entryCount_(other.entryCount_), currentIndex_(other.currentIndex_), taggedK1_(other.taggedK1_),
      taggedK2_(other.taggedK2_), ended_(other.ended_) {
  other.owns_ = false;
}

ZoomedCatalogue::~ZoomedCatalogue() {
  if (!owns_) return;
  store_->moveRecords(0, ArcParkSlot, ArcMaxMembers);
  Catalogue& catalogue = *catalogue_;
  catalogue.entryCount = entryCount_;
  catalogue.currentIndex = currentIndex_;
  catalogue.taggedK1 = taggedK1_;
  catalogue.taggedK2 = taggedK2_;
  // The stream input that reads the archive goes with it.
  if (store_->transfer.inputHandle == archive_.archiveHandle) store_->transfer.inputHandle = dos::NoHandle;
  if (!ended_) catalogue.zoomState = ZoomState::Off;
  // archiveFile_ closes as the object goes.
}

void ZoomedCatalogue::showMemberLine(const FileEntry& entry, bool timestamps) const {
  char stamp[64] = "";
  if (timestamps)
    std::snprintf(stamp, sizeof stamp, " %8ld C=%d  %s ", static_cast<long>(entry.size), static_cast<int>(entry.method),
                  formatDateTime(entry.time, entry.date));
  const std::string name(entry.name.data(), entry.name.size());
  const std::string ext = "." + std::string(entry.ext.data(), entry.ext.size());
  consolePrint("\n%.*s:%4d. %c:%-8.8s%s %6dK %s:%c", static_cast<int>(archiveName_.size()), archiveName_.data(),
               catalogue_->currentIndex + 1, catalogue_->loggedLetter(), name.c_str(), ext.c_str(),
               static_cast<int>(sizeInK(entry.size, 2)), stamp, TagMarks[entry.tagState < 3 ? entry.tagState : 0]);
}

void zoomCommand(Session& session, FileEntry& entry) {
  if (entry.isDirectory()) {
    newLine();
    newLine();
    // Refused: the logged directory stays.
    if (!logDirectory(session.catalogue, session.store, entryName(entry))) return;
    resumeRestartPoint();
  }
  if (const std::optional<ArchiveKind> kind = archiveKind(entry)) zoomArchive(session, entryName(entry), *kind);
}

void zoomArchive(Session& session, std::string_view fileName, ArchiveKind kind) {
  Catalogue& catalogue = session.catalogue;
  if (catalogue.entryCount + ArcMaxMembers > StoreSlots) {
    warn(Message::CantZoom);
    return;
  }
  const std::string archiveName(fileName);
  consolePrint("\nDirectory for %s\n", archiveName.c_str());
  dos::File archive;
  if (Stop stop = openForRead(archiveName, archive)) abandon(*stop);

  // Until the members are in place, an abandoned read of the headers gives
  // the directory back as this object goes.
  ZoomedCatalogue zoom(catalogue, session.store, archiveName, std::move(archive));
  const dos::Handle archiveHandle = zoom.archive().archiveHandle;
  MemberList& members = zoom.archive().members;
  int count = 0;
  switch (kind) {
    case ArchiveKind::Library:
      count = readLibraryList(archiveHandle, members);
      printLibraryListing(members);
      break;
    case ArchiveKind::Zip:
      count = readZipList(archiveHandle, members);
      printStoredListing(members);
      break;
    case ArchiveKind::Lzh:
      count = readLzhList(archiveHandle, members);
      printStoredListing(members);
      break;
    case ArchiveKind::Arc:
      count = readMemberList(archiveHandle, members);
      printListing(members);
      break;
  }
  fillMemberRecords(session.store, members);
  catalogue.entryCount = count;
  catalogue.currentIndex = 0;
  session.zoom.emplace(std::move(zoom));
}

void leaveZoom(Session& session) {
  Catalogue& catalogue = session.catalogue;
  session.zoom->ended();
  session.zoom.reset();
  consolePrint("\n\n");
  if (catalogue.zoomState == ZoomState::MemberWritten) logDirectory(catalogue, session.store, catalogue.currentDir);
  catalogue.zoomState = ZoomState::Off;
}
