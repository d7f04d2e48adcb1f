// The DOS-path resolver on any paths, over the tree of links of
// fuzz_support.h, mapped as three drives, two of them inside the first:
// C: its root, D: its folder SUB and E: its folder "My Dir".
//
// Input: lines. ">path" changes the directory (3Bh), "#X" selects drive X,
// any other line is resolved.
//
// Checked: a resolved path lies on its drive: the host path is the drive's
// root, or below it; it is the root joined with the components, and each
// component is a plain host name (not empty, ".", ".." and without '/' or
// NUL); an existing entry that is no link exists on the host and a name to
// create does not; its folder exists; every drive's current directory
// stays below its root. The walk ends (a loop of links shows as a time-out).
// Also as the host follows links: the
// folder of a resolved path and every current directory lie inside the
// drive, and an entry that leads out of it does not open.
#include <sys/stat.h>

#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/host/paths.h"

namespace {

using fuzz::below;
using fuzz::canonical;

const std::string& rootOf(int drive) { return fuzz::linkTree().roots[static_cast<std::size_t>(drive - 2)]; }

void checkCurrentDirectories() {
  for (int d = 2; d <= 4; ++d) {
    const std::string current = dos::host::currentHostDirectory(d);
    FUZZ_CHECK(below(current, rootOf(d)), "drive %c: is at \"%s\"", 'A' + d, current.c_str());
    FUZZ_CHECK(below(canonical(current), rootOf(d)), "drive %c: is at \"%s\" on the host", 'A' + d, current.c_str());
  }
}

// Reading an entry that lies outside its drive must fail.
void checkNothingOutsideOpens([[maybe_unused]] std::string_view dosPath, [[maybe_unused]] const std::string& hostPath,
                              [[maybe_unused]] const std::string& root) {
  const std::string target = canonical(hostPath);
  if (target.empty() || below(target, root) || dos::host::deviceOf(dosPath) != dos::host::Device::None) return;
  const dos::Handle handle = dos::openFile(dosPath, 0);
  if (handle != dos::NoHandle) dos::closeFile(handle);
  FUZZ_CHECK(handle == dos::NoHandle, "\"%s\" opened %s, outside %s", std::string(dosPath).c_str(), target.c_str(),
             root.c_str());
}

void checkResolved(std::string_view dosPath) {
  const std::optional<dos::host::ResolvedPath> path = dos::host::resolvePath(dosPath);
  if (!path) return;
  const std::string shown(dosPath);
  FUZZ_CHECK(path->drive >= 2 && path->drive <= 4, "\"%s\" is on drive %d", shown.c_str(), path->drive);
  const std::string& root = rootOf(path->drive);
  if (path->escapes) {
    // A path through a link that leads out, dangles or loops names nothing
    // on the host, and nothing opens through it.
    FUZZ_CHECK(path->hostPath.empty(), "\"%s\" leaves its drive but resolved to \"%s\"", shown.c_str(),
               path->hostPath.c_str());
    const dos::Handle handle = dos::openFile(dosPath, 0);
    if (handle != dos::NoHandle) dos::closeFile(handle);
    FUZZ_CHECK(handle == dos::NoHandle || dos::host::deviceOf(dosPath) != dos::host::Device::None,
               "\"%s\" leaves its drive but opened", shown.c_str());
    return;
  }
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
  // A link's own entry may stand for it or for its target (a dangling one
  // is a file that can't be opened); any other entry is what it is.
  if (!present || !S_ISLNK(st.st_mode)) {
    FUZZ_CHECK(present == path->exists, "\"%s\" is %s but resolved as %s", shown.c_str(), present ? "there" : "missing",
               path->exists ? "existing" : "a name to create");
  }
  checkNothingOutsideOpens(dosPath, path->hostPath, root);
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
  fuzz::linkTree();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dos::configureDrives(fuzz::linkTree().mapping);
  for (const std::string_view item : fuzz::inputLines(data, size, 64)) {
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
