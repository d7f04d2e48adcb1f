// F: find in the catalogue, or over a whole directory tree.
//
// The catalogue search moves currentIndex to the first entry matching a
// name or mask. The disk search walks every directory below a start
// directory and lists the matching files with their full paths:
//
//     diskSearch(catalogue, "\\*.BAK")
//       start path "\" and pattern "*.BAK"; the DirectoryList holds "\"
//       searchDirectory(0, ...)   lists the root, appends its subdirectories
//         searchDirectory(1, ...) then enters each of them in turn ...
//       foundPath(i)              rebuilds "\SUB\DEEP\" from the parents
//
// One search and one transfer area serve every level, so a level finishes
// its listing before it descends, and each level climbs back with "..".
#include "commands/find.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "commands/session.h"
#include "console/console.h"
#include "console/errors.h"
#include "platform/dos.h"

namespace {

constexpr int DirectoryLimit = 512;
constexpr int KeyCtrlC = 0x03;
constexpr int KeyCtrlS = 0x13;
constexpr int KeyCtrlX = 0x18;
// Found lines shown before the first pause; later pauses come every 24.
constexpr int PauseAfter = 23;

// One directory of the walk: its name (entry 0: the start path) and the
// index of its parent (-1 for entry 0).
struct DirectoryName {
  char* name;
  std::int16_t parent;
};

// The DirectoryList of the search in progress. An abandoned search leaves
// it allocated; the next search releases it first.
DirectoryName* directoryList = nullptr;
int directoryCount = 0;
int filesSearched = 0;
int filesFound = 0;
int pauseCounter = 0;
dos::FcbSearch search;       // shared by every level of the walk
dos::DirEntry found;
std::string foundPathBuffer;

// Makes a directory current again when the scope ends, however it ends.
class DirectoryGuard {
 public:
  explicit DirectoryGuard(std::string directory) : directory_(std::move(directory)) {}
  DirectoryGuard(const DirectoryGuard&) = delete;
  DirectoryGuard& operator=(const DirectoryGuard&) = delete;
  ~DirectoryGuard() { dos::changeDirectory(directory_); }

 private:
  std::string directory_;
};

void releaseDirectoryList() {
  if (directoryList == nullptr) {
    return;
  }
  for (int i = 0; i < directoryCount; ++i) {
    std::free(directoryList[i].name);
  }
  std::free(directoryList);
  directoryList = nullptr;
  directoryCount = 0;
}

void appendDirectory(const std::string& name, int parent) {
  directoryList[directoryCount].name = duplicateOrDie(name);
  directoryList[directoryCount].parent = static_cast<std::int16_t>(parent);
  ++directoryCount;
  if (directoryCount >= DirectoryLimit) {
    abandon(Message::TooManyDirectories, DirectoryLimit);
  }
}

bool isStopKey(int key) { return key == KeyCtrlC || key == KeyCtrlX; }

// Shown before every found line: the screen pause, then the one-key poll
// that can stop the search or hold it with Ctrl-S.
void pauseBeforeFoundLine() {
  if (++pauseCounter > PauseAfter) {
    consolePrint("Press any key to continue search, ^X to abort.");
    if (isStopKey(dos::readKeyNoEcho())) {
      resumeLoopPoint();
    }
    pauseCounter = 0;
    newLine();
  }
  const int key = dos::pollKey();
  if (isStopKey(key)) {
    resumeLoopPoint();
  }
  if (key == KeyCtrlS) {
    dos::readKeyNoEcho();
  }
}

void appendFoundPath(int index) {
  const DirectoryName& entry = directoryList[index];
  if (entry.parent < 0) {
    foundPathBuffer += entry.name;
    return;
  }
  appendFoundPath(entry.parent);
  foundPathBuffer += entry.name;
  foundPathBuffer += '\\';
}

// The drive letter and start directory of a walk, or empty when the start
// path names no directory that can be entered.
std::string startDirectory(const Catalogue& catalogue, const std::string& startPath, bool named) {
  if (!startPath.empty() && !named) {
    return {};
  }
  if (startPath.size() >= 2 && startPath[1] == ':') {
    const int drive = std::toupper(static_cast<unsigned char>(startPath[0])) - 'A';
    if (drive < 0 || drive >= 26 || !dos::driveExists(drive)) {
      return {};
    }
  }
  return fullDirectory(catalogue, startPath);
}

}  // namespace

std::string foundPath(int index) {
  foundPathBuffer.clear();
  appendFoundPath(index);
  return foundPathBuffer;
}

namespace {

// The mask for the current directory of the walk: the 8.3 name of the
// entry that a plain name names there, else the pattern as parsed.
void maskHere(const SearchPattern& pattern, char mask[11]) {
  std::copy(pattern.parsed, pattern.parsed + 11, mask);
  if (pattern.plainName.empty()) return;
  const std::string named = shortNameOf(pattern.plainName);
  if (named.empty()) return;
  Fcb block;
  parseFcb(block, named);
  std::copy(block.name, block.name + 11, mask);
}

}  // namespace

void searchDirectory(int parent, const SearchPattern& pattern) {
  const int first = directoryCount;
  char mask[11];
  maskHere(pattern, mask);
  for (bool ok = dos::fcbFindFirstName(search, found); ok; ok = dos::fcbFindNextName(search, found)) {
    if (checkAbort()) {
      resumeLoopPoint();
    }
    if ((found.attributes & dos::AttrDirectory) != 0) {
      // A link to a directory is seen but not entered: it may lead back
      // into the tree, or off the drive.
      if (found.name[0] != '.' && !found.isLink) {
        appendDirectory(entryName(found.name), parent);
      }
      continue;
    }
    ++filesSearched;
    if (matchMask(mask, found.name)) {
      pauseBeforeFoundLine();
      consolePrint("Found --> %s%s\n", foundPath(parent).c_str(), entryName(found.name).c_str());
      ++filesFound;
    }
  }
  const int last = directoryCount;
  for (int i = first; i < last; ++i) {
    // A subdirectory that cannot be entered is skipped; the walk stays
    // where it is.
    if (dos::changeDirectory(directoryList[i].name)) {
      searchDirectory(i, pattern);
    }
  }
  dos::changeDirectory("..");
}

void findFile(Session& session) {
  Catalogue& catalogue = session.catalogue;
  consolePrint("  Find what? ");
  const std::string answer = readLine();
  FileEntry entry;
  const char* mask = catalogue.findMask + 1;
  if (answer.empty()) {
    for (int i = catalogue.currentIndex + 1; i < catalogue.entryCount; ++i) {
      session.store.getRecord(i, entry);
      if (matchMask(mask, entry)) {
        catalogue.currentIndex = i;
        return;
      }
    }
    return;
  }
  if (firstOf(PathSeparators, answer) != -1) {
    diskSearch(catalogue, answer);
    return;
  }
  // A name without wildcards that names an entry here (a long host name
  // among them) finds that entry by its 8.3 name; while zoomed the
  // catalogue holds members, which the disk knows nothing of.
  const std::string named = catalogue.zoomState == ZoomState::Off ? shortNameOf(answer) : std::string();
  Fcb block;
  block.drive = 0;
  parseFcb(block, named.empty() ? answer : named);
  catalogue.findMask[0] = 0;
  for (int i = 0; i < 11; ++i) {
    // A short name matches every name that begins with it.
    catalogue.findMask[1 + i] = block.name[i] == ' ' ? '?' : block.name[i];
  }
  for (int i = 0; i < catalogue.entryCount; ++i) {
    session.store.getRecord(i, entry);
    if (matchMask(mask, entry)) {
      catalogue.currentIndex = i;
      return;
    }
  }
}

void diskSearch(const Catalogue& catalogue, std::string_view answer) {
  consolePrint("\nSearching for \"%.*s\". Press ^S to pause, ^X to abort.\n", static_cast<int>(answer.size()),
               answer.data());
  pauseCounter = 1;

  std::string startPath(answer);
  const bool named = directoryPart(startPath);
  // Unlike the catalogue search, blanks stay blanks: a name without
  // wildcards matches only that exact name.
  Fcb block;
  parseFcb(block, startPath.size() == answer.size() ? std::string("*.*") : baseName(answer));
  SearchPattern pattern;
  std::copy(block.name, block.name + 11, pattern.parsed);
  if (startPath.size() != answer.size()) pattern.plainName = baseName(answer);
  if (firstOf(Wildcards, pattern.plainName) >= 0) pattern.plainName.clear();
  const std::string directory = startPath;
  joinPath(startPath, "");

  releaseDirectoryList();
  filesSearched = 0;
  filesFound = 0;
  directoryList = static_cast<DirectoryName*>(allocateOrDie(DirectoryLimit * sizeof(DirectoryName)));
  directoryList[0].name = duplicateOrDie(startPath);
  directoryList[0].parent = -1;
  directoryCount = 1;

  const std::string start = startDirectory(catalogue, startPath, named);
  if (start.empty()) {
    releaseDirectoryList();
    warn(Message::CantChdir, directory);
    return;
  }
  const int drive = start[0] - 'A';
  dos::selectDrive(drive);
  if (!dos::changeDirectory(start)) {
    releaseDirectoryList();
    selectLoggedDirectory(catalogue);
    warn(Message::CantChdir, start);
    return;
  }

  {
    // The searched drive keeps the start directory as its current one also
    // when the walk is stopped deep inside the tree.
    const DirectoryGuard backToStart(start);
    searchDirectory(0, pattern);
  }
  selectLoggedDirectory(catalogue);

  consolePrint("\n%d directories searched, %d files searched, %d files found.\n", directoryCount - 1, filesSearched,
               filesFound);
  releaseDirectoryList();
}
