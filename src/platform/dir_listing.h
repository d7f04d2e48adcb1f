// Internal to the platform layer: a host directory as DOS sees it, each
// entry with its 8.3 name. One name table per directory lives for the
// whole process (see names83.h), keyed by the directory's host path.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::host {

struct NamedEntry {
  std::string hostName;
  std::string shortName;   // NAME.EXT, upper case
};

// The entries of hostDir without "." and "..", ordered by host name (byte
// order). Empty optional when the directory cannot be read.
std::optional<std::vector<NamedEntry>> listDirectory(const std::string& hostDir);

// The entry a typed component names: the one whose 8.3 name it is (case
// ignored), else the host name it spells exactly, else the first host name
// it spells with case ignored. nullptr when none.
const NamedEntry* findComponent(const std::vector<NamedEntry>& entries, std::string_view typed);

// The 8.3 name of hostName in hostDir (upper-case host name when the
// directory cannot be listed or no longer holds it and never did).
std::string shortNameIn(const std::string& hostDir, const std::string& hostName);

}  // namespace dos::host
