// The destinations of C and M: typed, or named after the source's host
// name inside a drive or directory.
#include "fileops/copy_target.h"

#include <optional>

#include "catalogue/catalogue.h"
#include "catalogue/paths.h"
#include "catalogue/stored_names.h"
#include "platform/dos.h"

CopyTarget typedTarget(std::string_view path) {
  CopyTarget target;
  target.path = path;
  target.shown = path;
  return target;
}

namespace {

std::string upperCase(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

void WrittenNames::add(const CopyTarget& target) {
  if (target.isNewHostName()) {
    addHostName(target.hostName);
  } else if (std::optional<std::string> name = dos::hostNameOf(target.path)) {
    addHostName(std::move(*name));
  }
}

void WrittenNames::addHostName(std::string hostName) {
  upperNames_.insert(upperCase(hostName));
  names_.insert(std::move(hostName));
}

bool WrittenNames::mayBeReachedBy(std::string_view typed) const {
  if (names_.empty()) return false;
  return typed.find('~') != std::string_view::npos || upperNames_.count(upperCase(typed)) != 0;
}

std::string unwrittenName(std::string_view directory, std::string_view name, const WrittenNames& written) {
  const auto taken = [&](std::string_view candidate) {
    // Most names spell nothing this command wrote: the destination's
    // listing is read only for those that may.
    if (!written.mayBeReachedBy(candidate)) return false;
    std::string path(directory);
    joinPath(path, candidate);
    const std::optional<std::string> there = dos::hostNameOf(path);
    return there && written.holds(*there);
  };
  if (!taken(name)) return std::string(name);
  char shortName[11];
  memberFileName(name, shortName);
  char alias[11];
  for (int n = 1;; ++n) {
    aliasFileName(shortName, n, alias);
    std::string candidate = entryName(alias);
    if (!taken(candidate)) return candidate;
  }
}

CopyTarget targetInDirectory(const Catalogue& catalogue, const FileEntry& entry, std::string_view directory,
                             const WrittenNames* written) {
  const std::string shortName = entryName(entry);
  std::string byShortName(directory);
  joinPath(byShortName, shortName);
  if (entry.isDirectory()) return typedTarget(byShortName);
  if (catalogue.zoomState != ZoomState::Off) {
    if (written == nullptr) return typedTarget(byShortName);
    std::string path(directory);
    joinPath(path, unwrittenName(directory, shortName, *written));
    return typedTarget(path);
  }

  std::string sourcePath = catalogue.currentDir;
  joinPath(sourcePath, shortName);
  const std::optional<std::string> hostName = dos::hostNameOf(sourcePath);
  if (!hostName) return typedTarget(byShortName);

  // A directory that cannot be read (a link that leaves the drive) is left
  // to the rules of typed names, which refuse it.
  std::optional<dos::HostEntry> existing;
  if (!dos::findHostName(directory, *hostName, existing)) return typedTarget(byShortName);
  if (existing && written != nullptr && written->holds(existing->hostName)) {
    // A case twin of a file this command wrote: under its 8.3 name, which
    // tells the twins apart, unless that too finds a file written here.
    CopyTarget target = typedTarget(byShortName);
    const std::optional<std::string> there = dos::hostNameOf(byShortName);
    target.refused = there && written->holds(*there);
    return target;
  }

  CopyTarget target;
  target.shown = directory;
  if (existing) {
    // Replaced where it is, under the spelling it has.
    joinPath(target.shown, existing->hostName);
    target.path = directory;
    joinPath(target.path, existing->dosName);
    return target;
  }
  joinPath(target.shown, *hostName);
  target.directory = directory;
  target.hostName = *hostName;
  return target;
}
