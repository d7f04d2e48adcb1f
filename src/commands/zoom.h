// Z: zoom into an archive (its listing, then its members as the catalogue
// the browse loop shows), or log a directory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "arc/member_list.h"
#include "arc/zoomed_archive.h"
#include "catalogue/file_entry.h"
#include "platform/dos.h"

class Catalogue;
class RecordStore;
struct Session;

// The members of an open archive in place of the directory's catalogue:
// the directory's first 128 records wait in the last 128 slots of the
// RecordStore and its figures here, the catalogue's own taking the
// members'. Ending it gives them back and lets the
// archive go. A zoom that ends before it is marked ended (a read of the
// headers abandoned half-way) also leaves zoomState Off; a zoom left by Z
// is marked ended and keeps zoomState, which may ask for the directory to
// be read again.
class ZoomedCatalogue {
 public:
  ZoomedCatalogue(Catalogue& catalogue, RecordStore& store, std::string archiveName, dos::File archive);
  ZoomedCatalogue(ZoomedCatalogue&& other) noexcept;
  ZoomedCatalogue(const ZoomedCatalogue&) = delete;
  ZoomedCatalogue& operator=(const ZoomedCatalogue&) = delete;
  ZoomedCatalogue& operator=(ZoomedCatalogue&&) = delete;
  ~ZoomedCatalogue();

  // The current-entry line of a member: the archive's name before it.
  void showMemberLine(const FileEntry& entry, bool timestamps) const;
  void ended() { ended_ = true; }
  // The open archive, its members and the member selected for decoding.
  ZoomedArchive& archive() { return archive_; }

 private:
  Catalogue* catalogue_;   // the session's, whose figures become the members'
  RecordStore* store_;     // the session's, where the directory's records wait
  std::string archiveName_;
  dos::File archiveFile_;
  ZoomedArchive archive_;
  int entryCount_;
  int currentIndex_;
  std::int64_t taggedK1_;
  std::int64_t taggedK2_;
  bool owns_ = true;
  bool ended_ = false;
};

void zoomCommand(Session& session, FileEntry& entry);
// Lists the archive (or library) and makes its members the catalogue.
void zoomArchive(Session& session, std::string_view fileName, ArchiveKind kind = ArchiveKind::Arc);
// Z while zoomed, and a zoom without members: the directory's catalogue
// again, read anew when a member was written into it.
void leaveZoom(Session& session);
