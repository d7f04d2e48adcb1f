// The DOS-path resolver on any paths, over a fixed tree mapped as three
// drives, two of them inside the first: C: its root, D: its folder SUB and
// E: its folder "My Dir".
//
// Input: lines. ">path" changes the directory (3Bh), "#X" selects drive X,
// any other line is resolved.
//
// Checked: a resolved path lies on its drive: the host path is the drive's
// root, or below it; it is the root joined with the components, and each
// component is a plain host name (not empty, ".", ".." and without '/' or
// NUL); an existing entry exists on the host and a name to create does
// not; its folder exists below the root, also as the host resolves links;
// every drive's current directory stays below its root.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/host_paths.h"

namespace {

std::array<std::string, 3> roots;   // canonical host roots of C:, D:, E:

bool below(const std::string& path, const std::string& root) {
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

void checkCurrentDirectories() {
  for (int d = 0; d < 3; ++d) {
    const std::string current = dos::host::currentHostDirectory(2 + d);
    FUZZ_CHECK(below(current, roots[static_cast<std::size_t>(d)]), "drive %c: is at \"%s\"", 'C' + d, current.c_str());
    FUZZ_CHECK(below(canonical(current), roots[static_cast<std::size_t>(d)]), "drive %c: is at \"%s\" on the host",
               'C' + d, current.c_str());
  }
}

void checkResolved(std::string_view dosPath) {
  const std::optional<dos::host::ResolvedPath> path = dos::host::resolvePath(dosPath);
  if (!path) return;
  const std::string shown(dosPath);
  FUZZ_CHECK(path->drive >= 2 && path->drive <= 4, "\"%s\" is on drive %d", shown.c_str(), path->drive);
  const std::string& root = roots[static_cast<std::size_t>(path->drive - 2)];
  FUZZ_CHECK(below(path->hostPath, root), "\"%s\" resolved to \"%s\", outside %s", shown.c_str(), path->hostPath.c_str(),
             root.c_str());
  FUZZ_CHECK(path->hostPath == dos::host::hostPathOf(path->drive, path->components),
             "\"%s\": the host path is not the root and the components", shown.c_str());
  for (const std::string& component : path->components) {
    FUZZ_CHECK(!component.empty() && component != "." && component != ".." &&
                   component.find('/') == std::string::npos && component.find('\0') == std::string::npos,
               "\"%s\" has the component \"%s\"", shown.c_str(), component.c_str());
  }
  struct stat st {};
  const bool present = lstat(path->hostPath.c_str(), &st) == 0;
  FUZZ_CHECK(present == path->exists, "\"%s\" is %s but resolved as %s", shown.c_str(), present ? "there" : "missing",
             path->exists ? "existing" : "a name to create");
  if (path->components.empty()) return;
  const std::string folder = path->hostPath.substr(0, path->hostPath.rfind('/'));
  FUZZ_CHECK(stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode), "\"%s\": its folder %s is not one", shown.c_str(),
             folder.c_str());
  FUZZ_CHECK(below(canonical(folder), root), "\"%s\": its folder %s lies outside %s on the host", shown.c_str(),
             folder.c_str(), root.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  for (const char* folder : {"c/SUB/DEEP", "c/My Dir/inner", "c/case", "c/x.y.z", "c/..."})
    fuzz::makeFolder(folder);
  for (const char* file : {"c/A.TXT", "c/SUB/B.TXT", "c/SUB/DEEP/F.TXT", "c/Long Name.text", "c/My Dir/inner file.txt",
                           "c/CASE.TXT", "c/UPPER.TXT", "c/upper.txt", "c/SUB/.hidden"}) {
    const std::string path = fuzz::hostPath(file);
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) fuzz::fail("cannot make %s", path.c_str());
    std::fclose(f);
  }
  roots = {canonical(fuzz::hostPath("c")), canonical(fuzz::hostPath("c/SUB")), canonical(fuzz::hostPath("c/My Dir"))};
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dos::configureDrives("C=" + roots[0] + ";D=" + roots[1] + ";E=" + roots[2]);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (int line = 0; line < 64 && start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    start = end + 1;
    if (!item.empty() && item[0] == '>') {
      dos::changeDirectory(item.substr(1));
      checkCurrentDirectories();
    } else if (!item.empty() && item[0] == '#') {
      if (item.size() > 1) dos::selectDrive((item[1] & 0x1F) - 1);
    } else {
      checkResolved(item);
    }
  }
  return 0;
}
