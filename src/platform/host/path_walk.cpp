// DOS paths resolved beneath a drive's root, links followed by hand and
// only while they stay inside the drive.
#include "platform/host/path_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "platform/host/descriptor.h"
#include "platform/host/dir_listing.h"

namespace dos::host {

namespace {

// One component still to walk: as typed in the DOS path (matched by 8.3
// or host name, the last one may be a name to create), or a host name
// from a link's target (matched exactly, and it must exist).
struct Pending {
  std::string text;
  bool typed;
};

// The components below root of a canonical host path, or empty when the
// path lies outside root.
std::optional<std::vector<std::string>> belowRoot(const std::vector<std::string>& rootParts, const std::string& canonical) {
  std::vector<std::string> parts = splitHostPath(canonical);
  if (parts.size() < rootParts.size() || !std::equal(rootParts.begin(), rootParts.end(), parts.begin())) return std::nullopt;
  parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(rootParts.size()));
  return parts;
}

// The components below root that an absolute link target names, still to
// be walked (they may hold links and ".."), or empty when the target lies
// outside root. A target spelled from the root itself is the usual case
// and costs nothing; another spelling of the folder (through a link of the
// host, or with "..") is found by the host's canonical form of the target,
// or of its directory when the target does not exist.
std::optional<std::vector<std::string>> absoluteTarget(const std::string& root, std::string_view target) {
  const std::vector<std::string> rootParts = splitHostPath(root);
  std::vector<std::string> parts;
  for (std::string& part : splitHostPath(target)) {
    if (part != ".") parts.push_back(std::move(part));
  }
  if (parts.size() >= rootParts.size() && std::equal(rootParts.begin(), rootParts.end(), parts.begin())) {
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(rootParts.size()));
    return parts;
  }
  char canonical[PATH_MAX];
  const std::string whole(target);
  if (realpath(whole.c_str(), canonical) != nullptr) return belowRoot(rootParts, canonical);
  const std::size_t slash = whole.rfind('/');
  const std::string last = whole.substr(slash + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  if (realpath(slash == 0 ? "/" : whole.substr(0, slash).c_str(), canonical) == nullptr) return std::nullopt;
  std::optional<std::vector<std::string>> below = belowRoot(rootParts, canonical);
  if (below) below->push_back(last);
  return below;
}

// The path names nothing usable: an outward, dangling or looping link.
// When the last component named the link, the components name the link
// entry; else they are of no use.
std::optional<ResolvedPath> escaped(ResolvedPath result, std::vector<std::string> linkComponents) {
  result.escapes = true;
  result.exists = !result.linkEntry.empty();
  if (result.exists) result.components = std::move(linkComponents);
  result.hostPath.clear();
  return result;
}

}  // namespace

std::vector<std::string> splitHostPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string joinComponents(const std::string& root, const std::vector<std::string>& components) {
  std::string path = root;
  for (const std::string& component : components) {
    if (path.empty() || path.back() != '/') path += '/';
    path += component;
  }
  return path;
}

std::optional<ResolvedPath> walkBeneath(const std::string& root, std::vector<std::string> start,
                                        const std::vector<std::string_view>& typed) {
  ResolvedPath result;
  result.components = std::move(start);
  result.exists = true;
  // A stack: the next component to walk is the last one.
  std::vector<Pending> pending;
  pending.reserve(typed.size());
  for (auto it = typed.rbegin(); it != typed.rend(); ++it) pending.push_back(Pending{std::string(*it), true});

  int linksFollowed = 0;
  std::vector<std::string> linkComponents;   // of the link the last component names
  // The walk starts in a directory, and "." and ".." keep it in one.
  bool inDirectory = true;
  while (!pending.empty()) {
    const std::string part = pending.back().text;
    const bool typedPart = pending.back().typed;
    pending.pop_back();
    const bool last = pending.empty();
    if (part == ".") continue;
    if (part == "..") {
      if (!result.components.empty()) {
        result.components.pop_back();
      } else if (!typedPart) {
        return escaped(std::move(result), std::move(linkComponents));   // a link climbing above the root
      }
      continue;
    }

    const std::string directory = joinComponents(root, result.components);
    std::string name;
    if (typedPart) {
      const std::shared_ptr<const Listing> entries = listDirectory(directory);
      if (!entries) return std::nullopt;
      const Named found = entries->find(part);
      if (!found.found()) {
        if (!last) return std::nullopt;
        result.components.push_back(hostNameForNew(part));
        result.exists = false;
        break;
      }
      name = found.hostName;
      if (found.type != DT_LNK && found.type != DT_UNKNOWN) {
        // The directory says what the entry is, and it is no link.
        inDirectory = found.type == DT_DIR;
        result.components.push_back(std::move(name));
        continue;
      }
    } else {
      name = part;
    }

    // An entry that may be a link is looked at without following it.
    const std::string entryPath = joinComponents(directory, {name});
    const Descriptor entry(open(entryPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (entry.get() < 0 || fstat(entry.get(), &st) != 0) {
      // A name of a link's target that is not there: the link dangles.
      if (!typedPart) return escaped(std::move(result), std::move(linkComponents));
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) {
      inDirectory = S_ISDIR(st.st_mode);
      result.components.push_back(std::move(name));
      continue;
    }
    if (typedPart && last) {
      result.linkEntry = entryPath;
      linkComponents = result.components;
      linkComponents.push_back(name);
    }
    if (++linksFollowed > MaxLinks) return escaped(std::move(result), std::move(linkComponents));
    char target[PATH_MAX];
    const ssize_t length = readlinkat(entry.get(), "", target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return escaped(std::move(result), std::move(linkComponents));
    const std::string_view text(target, static_cast<std::size_t>(length));

    std::vector<std::string> targetParts;
    if (text.front() == '/') {
      std::optional<std::vector<std::string>> inside = absoluteTarget(root, text);
      if (!inside) return escaped(std::move(result), std::move(linkComponents));
      result.components.clear();
      targetParts = std::move(*inside);
    } else {
      targetParts = splitHostPath(text);
    }
    for (auto it = targetParts.rbegin(); it != targetParts.rend(); ++it) pending.push_back(Pending{std::move(*it), false});
  }
  result.hostPath = joinComponents(root, result.components);
  result.knownDirectory = result.exists && inDirectory;
  return result;
}

}  // namespace dos::host
