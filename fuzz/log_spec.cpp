// Logging a drive, directory and mask (L and the first word of the command
// line), and the full directory of a target (fullDirectory and
// isLoggedDirectory), on any text over the tree of links of fuzz_support.h.
//
// Input: lines. "=text" asks fullDirectory, "?text" isLoggedDirectory, any
// other line is logged; the first logged line stands for the first word.
//
// Checked after a log: the logged drive is a mapped drive and the current
// one; logSpec is its letter, a colon and a mask that names no directory
// (empty after a directory name with a trailing separator: nothing is
// read); currentDir is its letter, ":\" and its current directory, which
// lies below the drive's root; the catalogue holds at most its slots,
// every entry matches the mask and is found again by its name as it was
// read, and totalK is the sum of their sizes. After fullDirectory: the
// answer is a drive, ":\" and a directory (on a mapped drive, one below
// its root), and the logged drive, currentDir and every drive's current
// directory are as they were. With VORDEL_FUZZ_LINKS_INSIDE, a current
// directory also lies inside its drive as the host follows links.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/record_store.h"
#include "fuzz_support.h"
#include "platform/host/paths.h"

namespace {

using fuzz::below;

bool isTreeDrive(int drive) { return drive >= 2 && drive <= 4; }
const std::string& rootOf(int drive) { return fuzz::linkTree().roots[static_cast<std::size_t>(drive - 2)]; }

void checkInside(int drive, const std::string& shown) {
  const std::string current = dos::host::currentHostDirectory(drive);
  FUZZ_CHECK(below(current, rootOf(drive)), "after \"%s\" drive %c: is at %s", shown.c_str(), 'A' + drive,
             current.c_str());
#if VORDEL_FUZZ_LINKS_INSIDE
  FUZZ_CHECK(below(fuzz::canonical(current), rootOf(drive)), "after \"%s\" drive %c: is at %s on the host",
             shown.c_str(), 'A' + drive, current.c_str());
#endif
}

void checkLogged(std::string_view text) {
  const Catalogue& catalogue = fuzz::catalogue();
  const std::string shown(text);
  FUZZ_CHECK(isTreeDrive(catalogue.loggedDrive) && dos::currentDrive() == catalogue.loggedDrive,
             "after \"%s\" drive %d is logged, %d current", shown.c_str(), catalogue.loggedDrive, dos::currentDrive());
  const char letter = static_cast<char>('A' + catalogue.loggedDrive);
  FUZZ_CHECK(catalogue.logSpec.size() >= 2 && catalogue.logSpec[0] == letter && catalogue.logSpec[1] == ':',
             "after \"%s\" logSpec is \"%s\"", shown.c_str(), catalogue.logSpec.c_str());
  const std::string mask = catalogue.logSpec.substr(2);
  FUZZ_CHECK(mask.find_first_of(PathSeparators) == std::string::npos, "after \"%s\" the mask is \"%s\"", shown.c_str(),
             mask.c_str());
  const std::string expected = std::string(1, letter) + ":\\" + dos::currentDirectory(0).value_or("?");
  FUZZ_CHECK(catalogue.currentDir == expected, "after \"%s\" currentDir is \"%s\", not \"%s\"", shown.c_str(),
             catalogue.currentDir.c_str(), expected.c_str());
  checkInside(catalogue.loggedDrive, shown);

  FUZZ_CHECK(catalogue.entryCount >= 0 && catalogue.entryCount <= StoreSlots, "after \"%s\" %d entries", shown.c_str(),
             catalogue.entryCount);
  Fcb block;
  if (parseFcb(block, mask) != 0) {
    FUZZ_CHECK(catalogue.entryCount == 0, "\"%s\" names no mask but read %d entries", mask.c_str(),
               catalogue.entryCount);
    return;
  }
  std::int64_t total = 0;
  for (int i = 0; i < catalogue.entryCount; ++i) {
    FileEntry entry;
    fuzz::store().getRecord(i, entry);
    const std::string name = entryName(entry);
    FUZZ_CHECK(matchMask(block.name, entry), "\"%s\" read %s, which it does not match", catalogue.logSpec.c_str(),
               name.c_str());
    dos::DirEntry found;
    // A link that leads out of the drive is listed but can't be reached.
    if (name != "." && name != ".." && dos::host::deviceOf(name) == dos::host::Device::None &&
        !dos::pathLeavesDrive(name)) {
      FUZZ_CHECK(dos::findFirstPath(name, 0xFFF7, found) && found.attributes == entry.attributes &&
                     static_cast<std::int64_t>(found.size) == entry.size,
                 "\"%s\" read %s, which is not there as read", catalogue.logSpec.c_str(), name.c_str());
    }
    total += sizeInK(entry.size, 2);
  }
  FUZZ_CHECK(total == catalogue.totalK, "after \"%s\" totalK is %lld, the entries hold %lld", shown.c_str(),
             static_cast<long long>(catalogue.totalK), static_cast<long long>(total));
}

struct Where {
  int drive;
  std::string dir;
  std::vector<std::vector<std::string>> current;
  bool operator==(const Where&) const = default;
};

Where where() {
  Where now{dos::currentDrive(), fuzz::catalogue().currentDir, {}};
  for (int d = 2; d <= 4; ++d) now.current.push_back(dos::host::currentComponents(d));
  return now;
}

void checkFullDirectory(std::string_view text, bool logged) {
  const std::string shown(text);
  const Where before = where();
  if (logged) {
    isLoggedDirectory(fuzz::catalogue(), text);
  } else {
    const std::string answer = fullDirectory(fuzz::catalogue(), text);
    FUZZ_CHECK(answer.size() >= 3 && answer[1] == ':' && answer[2] == '\\', "fullDirectory(\"%s\") is \"%s\"",
               shown.c_str(), answer.c_str());
    // A letter that names no drive leaves the current drive's directory
    // under that letter, as DOS answers it; the callers compare it with
    // currentDir, which it never equals.
    if (!isTreeDrive(answer[0] - 'A')) return;
    const std::optional<dos::host::ResolvedPath> path = dos::host::resolvePath(answer);
    FUZZ_CHECK(path && path->exists && below(path->hostPath, rootOf(path->drive)),
               "fullDirectory(\"%s\") is \"%s\", which names no directory of its drive", shown.c_str(), answer.c_str());
  }
  FUZZ_CHECK(where() == before, "%s(\"%s\") left another drive or directory current",
             logged ? "isLoggedDirectory" : "fullDirectory", shown.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  fuzz::linkTree();
  fuzz::store().openStore(true, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dos::configureDrives(fuzz::linkTree().mapping);
  fuzz::resetTransfer();
  for (const std::string_view item : fuzz::inputLines(data, size, 16)) {
    if (!item.empty() && (item[0] == '=' || item[0] == '?')) {
      checkFullDirectory(item.substr(1), item[0] == '?');
    } else {
      // A log that is refused (a directory through a link that leaves the
      // drive) keeps the logged drive and directory as they were.
      const Where before = where();
      if (logDirectory(fuzz::catalogue(), fuzz::store(), item)) {
        checkLogged(item);
      } else {
        FUZZ_CHECK(where() == before, "the refused log \"%s\" left another drive or directory current",
                   std::string(item).c_str());
      }
    }
  }
  fuzz::takeConsole();
  return 0;
}
