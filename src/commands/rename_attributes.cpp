// R, "." and Y: rename, make directory, set attributes.
//
// Each command changes the disk and then keeps the catalogue in step in
// place, reading the directory again only when a rename may have moved the
// file elsewhere.
#include "commands/rename_attributes.h"

#include <algorithm>
#include <cctype>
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

// Every kind of entry but volume labels, for a look-up by path.
constexpr std::uint16_t AnyEntryMask = 0xFFF7;
// The attribute that an answer starts from: archive only.
constexpr std::uint8_t DefaultAttributes = dos::AttrArchive;

void setEntryName(FileEntry& entry, const char name[11]) {
  std::copy(name, name + 8, entry.name.begin());
  std::copy(name + 8, name + 11, entry.ext.begin());
}

bool sameName(const FileEntry& entry, const char name[11]) {
  return std::equal(entry.name.begin(), entry.name.end(), name) &&
         std::equal(entry.ext.begin(), entry.ext.end(), name + 8);
}

// While zoomed, R renames only the member's entry, so that a later C or M
// extracts the member under the new name; the disk is not touched. The new
// name must be one plain member name: no path, no wildcard, and none that
// another member already holds.
void renameMember(Session& session, FileEntry& entry, const std::string& answer) {
  Fcb block;
  if (firstOf(PathSeparators, answer) != -1 || firstOf(Wildcards, answer) != -1 ||
      parseFcb(block, answer) != 0) {
    warn(Message::CannotRename);
    return;
  }
  const int own = session.store.storeCursor;
  FileEntry other;
  for (int i = 0; i < session.catalogue.entryCount; ++i) {
    session.store.getRecord(i, other);
    if (i != own && sameName(other, block.name)) {
      session.store.storeCursor = own;
      warn(Message::CannotRename);
      return;
    }
  }
  session.store.storeCursor = own;
  // The members keep the order of the archive listing.
  setEntryName(entry, block.name);
  session.store.putRecord(entry);
}

// The 11-character name under which the directory now holds the renamed
// entry. A new name that is not a plain 8.3 name (a blank inside it, a
// second dot, a long name) is kept on disk as given and listed under
// another form, so the catalogue takes the name the directory answers
// rather than what the answer parses to, which could be another file's.
void renamedName(const std::string& answer, char name[11]) {
  dos::DirEntry found;
  if (dos::findFirstPath(answer, AnyEntryMask, found)) {
    std::copy(found.name, found.name + 11, name);
    return;
  }
  Fcb block;
  parseFcb(block, answer);
  std::copy(block.name, block.name + 11, name);
}

std::uint8_t attributesFromAnswer(const std::string& answer) {
  std::uint8_t attributes = DefaultAttributes;
  for (const char c : answer) {
    switch (std::toupper(static_cast<unsigned char>(c))) {
      case 'A': attributes &= static_cast<std::uint8_t>(~dos::AttrArchive); break;
      case 'H': attributes |= dos::AttrHidden; break;
      case 'R': attributes |= dos::AttrReadOnly; break;
      case 'S': attributes |= dos::AttrSystem; break;
      default: break;
    }
  }
  return attributes;
}

}  // namespace

void renameEntry(Session& session, FileEntry& entry) {
  Catalogue& catalogue = session.catalogue;
  consolePrint("  New name? ");
  std::string answer;
  if (promptLine(answer)) {
    return;
  }
  if (catalogue.zoomState != ZoomState::Off) {
    renameMember(session, entry, answer);
    return;
  }
  if (!dos::renameFile(entryName(entry), answer)) {
    warn(Message::CannotRename);
    return;
  }
  if (firstOf(PathSeparators, answer) != -1) {
    // The file may now lie in another directory.
    const std::string logged = catalogue.currentDir;
    logDirectory(catalogue, session.store, logged);
    return;
  }
  char name[11];
  renamedName(answer, name);
  setEntryName(entry, name);
  session.store.putRecord(entry);
  sortCatalogue(session.store, catalogue.entryCount);
}

void makeDirectory(Session& session) {
  Catalogue& catalogue = session.catalogue;
  consolePrint("  New directory name? ");
  std::string answer;
  if (promptLine(answer)) {
    return;
  }
  const bool inLoggedDirectory = isLoggedDirectory(catalogue, answer);
  if (!dos::makeDirectory(answer)) {
    warn(Message::CantCreateDirectory, answer);
    return;
  }
  if (inLoggedDirectory) {
    refreshEntry(catalogue, session.store, answer);
    sortCatalogue(session.store, catalogue.entryCount);
  }
}

void setAttributes(Session& session) {
  Catalogue& catalogue = session.catalogue;
  consolePrint("  Attributes to set (A,H,S,R or None)? ");
  std::string answer;
  if (promptLine(answer)) {
    return;
  }
  const std::uint8_t wanted = attributesFromAnswer(answer);
  FileEntry entry;
  for (int i = 0; i < catalogue.entryCount; ++i) {
    session.store.getRecord(i, entry);
    if (checkAbort()) {
      return;
    }
    if (entry.tagState != 1) {
      continue;
    }
    consolePrint("\nSetting --> %c: %-8.8s.%3.3s to %s  ", catalogue.loggedLetter(), entry.name.data(), entry.ext.data(),
                 answer.c_str());
    // A alone takes away the archive bit and leaves the others as they are.
    const std::uint8_t attributes =
        wanted != 0 ? wanted : static_cast<std::uint8_t>(entry.attributes & ~dos::AttrArchive);
    if (dos::setAttributes(entryName(entry), attributes)) {
      entry.attributes = attributes;
    } else {
      warn(Message::CantResetAttributes);
    }
    tagEntry(catalogue, session.store, entry, TagDone);
  }
  newLine();
}
