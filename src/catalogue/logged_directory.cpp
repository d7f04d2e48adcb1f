// Where the logged directory is: going back to it, and telling whether a
// path names it.
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "platform/dos.h"

namespace {

char upper(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; }

std::string currentDirectoryOf(int drive) {   // 0 = default, 1 = A
  return dos::currentDirectory(drive).value_or(std::string());
}

}  // namespace

// Both calls are needed: in DOS, changing a drive's directory doesn't make that drive the current
// one.
void selectLoggedDirectory(const Catalogue& catalogue) {
  dos::selectDrive(catalogue.loggedDrive);
  dos::changeDirectory(catalogue.currentDir);
}

// Resolves the path by going there and reading the directory back, so DOS works out relative
// steps. With A: logged, "B:SUB" selects B:, enters SUB and yields "B:\" plus what DOS reports.
std::string fullDirectory(const Catalogue& catalogue, std::string_view path) {
  std::string buf(path);
  directoryPart(buf);
  const char logged = catalogue.loggedLetter();
  char drive = logged;
  if (buf.size() >= 2 && buf[1] == ':') {
    drive = upper(buf[0]);
    if (drive == logged) {
      buf.erase(0, 2);
    } else {
      dos::selectDrive(drive - 'A');
    }
  }
  // Only a path on the logged drive can be empty here, so no drive switch needs undoing.
  if (buf.empty()) return catalogue.currentDir;

  std::string remembered;
  // Each DOS drive keeps its own current directory, so the other drive's is saved before the
  // change and put back below.
  if (drive != logged) remembered = currentDirectoryOf(drive - 'A' + 1);
  dos::changeDirectory(buf);
  std::string answer;
  answer += drive;
  answer += ":\\";
  answer += currentDirectoryOf(0);
  if (drive != logged) {
    std::string back;
    back += drive;
    back += ":\\";
    back += remembered;
    dos::changeDirectory(back);
  }
  selectLoggedDirectory(catalogue);
  return answer;
}

bool isLoggedDirectory(Catalogue& catalogue, std::string_view path) {
  const std::string dir = fullDirectory(catalogue, path);
  bool equal = dir.size() == catalogue.currentDir.size();
  for (std::size_t i = 0; equal && i < dir.size(); ++i) equal = upper(dir[i]) == upper(catalogue.currentDir[i]);
  // While zoomed the answer is false even on a match; the match is recorded in zoomState instead.
  if (catalogue.zoomState != ZoomState::Off) {
    if (equal) catalogue.zoomState = ZoomState::MemberWritten;
    return false;
  }
  return equal;
}
