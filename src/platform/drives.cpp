// Drives and directories: the letter mapping, each drive's current
// directory, and DOS path resolution (0Eh, 19h, 47h, 39h, 3Ah, 3Bh, 0Dh).
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/drives.h"
#include "platform/host/dir_listing.h"
#include "platform/host/path_walk.h"
#include "platform/host/paths.h"

namespace dos {

namespace {

struct DriveState {
  bool mapped = false;
  std::string root;                  // canonical host directory
  std::vector<std::string> current;  // host names below root
};

std::array<DriveState, host::DriveCount> drives;
int currentDriveIndex = 2;
bool configured = false;

bool isSeparator(char ch) { return ch == '\\' || ch == '/'; }

std::optional<std::string> canonicalDirectory(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  struct stat st {};
  if (stat(resolved, &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::string(resolved);
}

// One "X=path" item of a mapping; false when it is malformed or the path
// is not a directory.
bool mapDrive(std::string_view item) {
  while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
  while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
  if (item.size() < 3 || item[1] != '=') return false;
  char letter = item[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return false;
  const std::optional<std::string> root = canonicalDirectory(std::string(item.substr(2)));
  if (!root) return false;
  DriveState& drive = drives[static_cast<std::size_t>(letter - 'A')];
  drive.mapped = true;
  drive.root = *root;
  drive.current.clear();
  return true;
}

// The drive whose root holds the working directory (the deepest), at the
// working directory; else the first mapped drive at its root.
void chooseStartDrive() {
  std::optional<std::string> working;
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) != nullptr) working = canonicalDirectory(buffer);
  const std::vector<std::string> workingParts = working ? host::splitHostPath(*working) : std::vector<std::string>{};
  int best = -1;
  std::size_t bestDepth = 0;
  for (int d = 0; d < host::DriveCount; ++d) {
    const DriveState& drive = drives[static_cast<std::size_t>(d)];
    if (!drive.mapped || !working) continue;
    const std::vector<std::string> rootParts = host::splitHostPath(drive.root);
    if (rootParts.size() > workingParts.size()) continue;
    if (!std::equal(rootParts.begin(), rootParts.end(), workingParts.begin())) continue;
    if (best < 0 || rootParts.size() > bestDepth) {
      best = d;
      bestDepth = rootParts.size();
    }
  }
  if (best >= 0) {
    currentDriveIndex = best;
    drives[static_cast<std::size_t>(best)].current.assign(workingParts.begin() + static_cast<std::ptrdiff_t>(bestDepth), workingParts.end());
    return;
  }
  for (int d = 0; d < host::DriveCount; ++d) {
    if (drives[static_cast<std::size_t>(d)].mapped) {
      currentDriveIndex = d;
      return;
    }
  }
}

bool mapped(int drive) { return drive >= 0 && drive < host::DriveCount && drives[static_cast<std::size_t>(drive)].mapped; }

// Drive 0 = default, 1 = A, as 36h and 47h count.
int driveFromDosNumber(int number) { return number == 0 ? currentDriveIndex : number - 1; }

}  // namespace

namespace host {

void ensureDrivesConfigured() {
  if (configured) return;
  const char* mapping = getenv("VORDEL_DRIVES");
  configureDrives(mapping != nullptr ? mapping : "C=/");
}

std::string hostPathOf(int drive, const std::vector<std::string>& components) {
  return joinComponents(drives[static_cast<std::size_t>(drive)].root, components);
}

std::string currentHostDirectory(int drive) {
  ensureDrivesConfigured();
  if (!mapped(drive)) return {};
  return hostPathOf(drive, drives[static_cast<std::size_t>(drive)].current);
}

std::vector<std::string> currentComponents(int drive) {
  ensureDrivesConfigured();
  if (!mapped(drive)) return {};
  return drives[static_cast<std::size_t>(drive)].current;
}

std::optional<ResolvedPath> resolvePath(std::string_view dosPath) {
  ensureDrivesConfigured();
  if (dosPath.find('\0') != std::string_view::npos) return std::nullopt;
  int index = currentDriveIndex;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    char letter = dosPath[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return std::nullopt;
    index = letter - 'A';
    dosPath.remove_prefix(2);
  }
  if (!mapped(index)) return std::nullopt;
  const DriveState& drive = drives[static_cast<std::size_t>(index)];
  // A relative path starts at the current directory, which the walk found
  // free of links when it was made current.
  std::vector<std::string> start;
  if (dosPath.empty() || !isSeparator(dosPath.front())) start = drive.current;

  std::vector<std::string_view> parts;
  std::size_t begin = 0;
  while (begin < dosPath.size()) {
    std::size_t end = begin;
    while (end < dosPath.size() && !isSeparator(dosPath[end])) ++end;
    if (end > begin) parts.push_back(dosPath.substr(begin, end - begin));
    begin = end + 1;
  }

  std::optional<ResolvedPath> walked = walkBeneath(drive.root, std::move(start), parts);
  if (walked) walked->drive = index;
  return walked;
}

std::optional<std::string> resolveHostPath(std::string_view dosPath) {
  std::optional<ResolvedPath> path = resolvePath(dosPath);
  if (!path || path->escapes) return std::nullopt;
  return std::move(path->hostPath);
}

std::optional<std::string> resolveDirectory(std::string_view dosPath) {
  std::optional<std::string> hostPath = resolveHostPath(dosPath);
  struct stat st {};
  if (!hostPath || stat(hostPath->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return hostPath;
}

}  // namespace host

int currentDrive() {
  host::ensureDrivesConfigured();
  return currentDriveIndex;
}

void selectDrive(int drive) {
  host::ensureDrivesConfigured();
  if (mapped(drive)) currentDriveIndex = drive;
}

bool driveExists(int drive) {
  host::ensureDrivesConfigured();
  return mapped(drive);
}

std::optional<std::string> currentDirectory(int drive) {
  host::ensureDrivesConfigured();
  const int index = driveFromDosNumber(drive);
  if (!mapped(index)) return std::nullopt;
  const std::vector<std::string>& current = drives[static_cast<std::size_t>(index)].current;
  std::string answer;
  std::vector<std::string> parent;
  for (const std::string& component : current) {
    if (!answer.empty()) answer += '\\';
    answer += host::shortNameIn(host::hostPathOf(index, parent), component);
    parent.push_back(component);
  }
  return answer;
}

bool changeDirectory(std::string_view path) {
  if (path.empty()) return false;
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists || target->escapes) return false;
  // A search that walks a tree enters every folder it lists: what the walk
  // already knows to be a folder is not looked at again.
  struct stat st {};
  if (!target->knownDirectory && (stat(target->hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return false;
  drives[static_cast<std::size_t>(target->drive)].current = target->components;
  return true;
}

bool makeDirectory(std::string_view path) {
  if (host::deviceOf(path) != host::Device::None || !host::isCreatableName(host::lastComponent(path))) return false;
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || target->exists || target->escapes) return false;
  return mkdir(target->hostPath.c_str(), 0777) == 0;
}

bool removeDirectory(std::string_view path) {
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists || target->components.empty()) return false;
  if (!target->linkEntry.empty()) {
    // A link to a directory goes as an entry; what it points to stays,
    // wherever it lies.
    struct stat pointed {};
    if (stat(target->linkEntry.c_str(), &pointed) != 0 || !S_ISDIR(pointed.st_mode)) return false;
    return unlink(target->linkEntry.c_str()) == 0;
  }
  if (target->escapes) return false;
  // DOS refuses to remove a directory that is some drive's current one.
  for (int d = 0; d < host::DriveCount; ++d) {
    if (mapped(d) && host::currentHostDirectory(d) == target->hostPath) return false;
  }
  struct stat st {};
  if (lstat(target->hostPath.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return rmdir(target->hostPath.c_str()) == 0;
}

bool pathLeavesDrive(std::string_view path) {
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  return target && target->escapes;
}

void resetDisks() {
  // Writes go straight to the host; there are no disk buffers to flush.
}

void configureDrives(std::string_view mapping) {
  host::ensureProcessSetup();
  configured = true;
  for (DriveState& drive : drives) drive = DriveState{};
  std::size_t start = 0;
  bool any = false;
  while (start <= mapping.size()) {
    std::size_t end = mapping.find(';', start);
    if (end == std::string_view::npos) end = mapping.size();
    if (mapDrive(mapping.substr(start, end - start))) any = true;
    start = end + 1;
  }
  if (!any) mapDrive("C=/");
  currentDriveIndex = 2;
  chooseStartDrive();
}

}  // namespace dos
