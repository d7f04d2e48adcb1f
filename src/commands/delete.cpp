// D and E: delete the current entry, erase tagged or untagged files.
//
// Both commands end in deleteEntry, which asks its questions, deletes on
// disk and takes the entry out of the catalogue, so that the catalogue stays
// dense and sorted without reading the directory again. A directory goes
// with the files it holds (emptyDirectory), never with its subdirectories:
// any subdirectory keeps it.
#include "commands/delete.h"

#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "catalogue/tag_state.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/errors.h"
#include "platform/dos.h"

namespace {

// Files of every kind but directories: normal, hidden and system.
constexpr std::uint8_t FileSearchAttributes = dos::AttrHidden | dos::AttrSystem;
// The same, with directories: what keeps a directory from being removed.
constexpr std::uint8_t AnySearchAttributes = FileSearchAttributes | dos::AttrDirectory;
// Every kind of entry but volume labels, for a look-up by path.
constexpr std::uint16_t AnyEntryMask = 0xFFF7;

// The answer to a question just asked: one key, and only Y says yes.
bool answeredYes() { return readKeyUpper() == 'Y'; }

// True when the named entry of the current directory is a symbolic link.
// Such an entry is removed as a link: the walk never enters it, so that
// nothing outside the directory being deleted is touched.
bool isLink(const std::string& name) {
  dos::DirEntry found;
  return dos::findFirstPath(name, AnyEntryMask, found) && found.isLink;
}

// Removes a directory entry that is a symbolic link, the link alone.
bool removeLink(const std::string& name) {
  return dos::removeDirectory(name) || dos::deleteFile(name);
}

// Removes a real directory with its files. Answers true when it is gone;
// false (with the reason already shown) when it stays.
bool removeDirectoryTree(const Session& session, const std::string& name) {
  const Catalogue& catalogue = session.catalogue;
  if (!dos::changeDirectory(name)) {
    abandon(Message::CantChdir, name);
  }
  const int remaining = emptyDirectory();
  if (!dos::changeDirectory("..")) {
    abandon(Message::CantChdir, "..");
  }
  if (remaining != 0) {
    return false;
  }
  if (session.options.concurrentDos) {
    // That system caches the directory it has just emptied; start afresh
    // from the logged directory before removing it.
    dos::resetDisks();
    dos::selectDrive(catalogue.loggedDrive);
    if (!dos::changeDirectory(catalogue.currentDir)) {
      abandon(Message::CantChdir, catalogue.currentDir);
    }
  }
  if (!dos::removeDirectory(name)) {
    warn(Message::CantErase, name);
    return false;
  }
  return true;
}

// Takes a deleted entry out of the catalogue: out of the tag totals and the
// directory total, and the records behind it move up one place.
void removeFromCatalogue(Session& session, FileEntry& entry, int index) {
  Catalogue& catalogue = session.catalogue;
  tagEntry(catalogue, session.store, entry, TagDone);
  catalogue.totalK -= sizeInK(entry.size, 2);
  --catalogue.entryCount;
  if (index < catalogue.entryCount) {
    session.store.moveRecords(index, index + 1, catalogue.entryCount - index);
  }
}

}  // namespace

int deleteEntry(Session& session, FileEntry& entry, bool ask, int index) {
  const std::string name = entryName(entry);
  const bool directory = entry.isDirectory();
  if (directory) {
    ask = true;
  }
  if (name == "." || name == "..") {
    warn(Message::CantEraseDots);
    return 0;
  }
  if (ask) {
    consolePrint("  Delete %s? ", directory ? "directory" : "file");
    if (!answeredYes()) {
      return 0;
    }
  }
  if ((entry.attributes & dos::AttrReadOnly) != 0) {
    consolePrint("\a  R/O. Delete? ");
    if (!answeredYes()) {
      return 0;
    }
    if (!dos::setAttributes(name, 0)) {
      warn(Message::CantResetAttributes);
      return 0;
    }
  }
  if (directory) {
    if (isLink(name)) {
      if (!removeLink(name)) {
        warn(Message::CantErase, name);
        return 0;
      }
    } else if (!removeDirectoryTree(session, name)) {
      return 0;
    }
  } else if (!dos::deleteFile(name)) {
    warn(Message::CantErase, name);
    return 0;
  }
  removeFromCatalogue(session, entry, index);
  return 1;
}

int emptyDirectory() {
  Fcb block;
  parseFcb(block, "*.*");   // eleven '?'
  dos::FcbSearch search;
  dos::DirEntry found;
  if (dos::fcbFindFirst(search, block.name, FileSearchAttributes, found)) {
    consolePrint("\n\aDirectory contains files. Delete all files? ");
    if (!answeredYes()) {
      return 1;
    }
  }
  // Read-only files survive this and are reported below with the
  // subdirectories.
  dos::fcbDelete(block.name, FileSearchAttributes);

  bool failed = false;
  dos::FcbSearch rest;
  for (bool ok = dos::fcbFindFirst(rest, block.name, AnySearchAttributes, found); ok;
       ok = dos::fcbFindNext(rest, found)) {
    if (found.name[0] != '.') {
      warn(Message::CantErase, entryName(found.name));
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

void eraseFiles(Session& session) {
  Catalogue& catalogue = session.catalogue;
  consolePrint("\n  Erase tagged or untagged files (T/U)? ");
  const int which = readKeyUpper();
  if (which != 'T' && which != 'U') {
    return;
  }
  consolePrint("\n  Do you wish to be prompted (Y/N/A)? ");
  const int prompted = readKeyUpper();
  if (prompted != 'Y' && prompted != 'N') {
    return;
  }
  const bool tagged = which == 'T';
  const bool ask = prompted == 'Y';
  newLine();
  FileEntry entry;
  for (int i = 0; i < catalogue.entryCount; ++i) {
    session.store.getRecord(i, entry);
    if (checkAbort()) {
      return;
    }
    // Only state 1 counts as tagged: a done entry is erased with the
    // untagged ones.
    const bool selected = tagged ? entry.tagState == 1 : entry.tagState != 1;
    if (!selected || entry.isDirectory()) {
      continue;
    }
    consolePrint("Deleting --> %c:%-8.8s.%3.3s  ", catalogue.loggedLetter(), entry.name.data(), entry.ext.data());
    if (deleteEntry(session, entry, ask, i) == 1) {
      --i;   // the next record has moved into place i
    }
    newLine();
  }
}
