// The host names behind DOS names: what a copy that keeps its source's
// name needs to know of the source and of the directory it goes to.
#include "platform/dir_listing.h"
#include "platform/dos.h"
#include "platform/host_paths.h"

namespace dos {

std::optional<std::string> hostNameOf(std::string_view path) {
  // A device name names the device, never an entry (the entry is reached
  // by its alias).
  if (host::deviceOf(path) != host::Device::None) return std::nullopt;
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists) return std::nullopt;
  // A link is followed by the walk; the entry is the link itself.
  if (!target->linkEntry.empty()) return target->linkEntry.substr(target->linkEntry.find_last_of('/') + 1);
  if (target->components.empty()) return std::nullopt;   // a drive's root has no name
  return target->components.back();
}

bool findHostName(std::string_view directory, std::string_view hostName, std::optional<HostEntry>& found) {
  const std::optional<std::string> hostDir = host::resolveDirectory(directory);
  if (!hostDir) return false;
  const std::shared_ptr<const host::Listing> listing = host::listDirectory(*hostDir);
  if (!listing) return false;
  const host::Named entry = listing->findHost(hostName);
  found.reset();
  if (entry.found()) found = HostEntry{std::string(entry.hostName), std::string(entry.shortName)};
  return true;
}

}  // namespace dos
