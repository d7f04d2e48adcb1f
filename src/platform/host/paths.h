// Internal to the platform layer: how DOS paths become host paths.
//
// A DOS path names a drive (or the current one), then components that are
// looked up one directory at a time by name, never by the host's own "..":
// ".." drops the last component and stops at the drive's root, so no DOS
// path reaches above the host directory a drive is mapped to. Symbolic
// links are followed by hand (path_walk.h), and only while they stay
// inside the drive: a link that leads out of it, dangles or loops is still
// an entry of its directory, but nothing is reached through it.
//
//     auto path = dos::host::resolvePath("C:\\SUB\\FOO.TXT");
//     if (path && path->exists && !path->escapes) { ... path->hostPath ... }
//
// A last component that does not exist is kept as the name to create: in
// lower case when it holds no lower-case letter, else as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos::host {

inline constexpr int DriveCount = 26;

// Every link inside the drive is replaced by its target, so that no
// component of hostPath is a symbolic link and hostPathOf(drive,
// components) is hostPath.
struct ResolvedPath {
  int drive = -1;
  std::vector<std::string> components;   // host names below the drive's root
  std::string hostPath;                  // the absolute host path ("" when escapes)
  bool exists = false;                   // false: the last component is a name to create
  // The path runs through or ends in a link that leads out of the drive,
  // dangles or loops: nothing may be read, written, created, renamed or
  // changed through it. exists then tells whether the last component
  // names an entry (the link itself), and components then name that
  // entry; when it does not, components are of no use.
  bool escapes = false;
  // When the last component names a link (one that stays inside or not):
  // the host path of the link entry itself, which is what deleting or
  // renaming the entry acts on. Empty otherwise.
  std::string linkEntry;
  // The walk itself learnt that the path names a directory (its listing
  // typed the last entry so, or the path stops at the walk's starting
  // directory or one above it), so no look at the host need confirm it.
  // False says nothing either way.
  bool knownDirectory = false;
};

// Empty when the drive is not mapped, a directory along the way does not
// exist, or the path holds a NUL byte.
std::optional<ResolvedPath> resolvePath(std::string_view dosPath);
// The host path of an existing entry or of the name to create; empty also
// when the path escapes.
std::optional<std::string> resolveHostPath(std::string_view dosPath);

// The host path of an existing directory that a DOS path names; empty
// also when the path escapes or names no directory.
std::optional<std::string> resolveDirectory(std::string_view dosPath);

// The host path of a drive's root plus components.
std::string hostPathOf(int drive, const std::vector<std::string>& components);
// The host path of a drive's current directory ("" for an unmapped drive).
std::string currentHostDirectory(int drive);
// The host names of a drive's current directory below its root.
std::vector<std::string> currentComponents(int drive);
// Reads VORDEL_DRIVES (or "C=/") when no mapping has been made yet.
void ensureDrivesConfigured();

// The name created on the host for a typed name: lower case when it holds
// no lower-case letter, as Linux FAT mounts do.
std::string hostNameForNew(std::string_view typed);
// True when typed may name a new file or directory: not empty, not "." or
// "..", no wildcard.
bool isCreatableName(std::string_view typed);
// The last component of a DOS path.
std::string_view lastComponent(std::string_view dosPath);
// True when the last component of a DOS path is CON, NUL or PRN, with any
// extension: the DOS devices, reached from any directory.
enum class Device { None, Console, Null, Printer };
Device deviceOf(std::string_view dosPath);
// The same for one component (no drive, no separator), as a listing asks
// it of every name.
Device deviceOfName(std::string_view name);

// Sets up the process once: SIGXFSZ and SIGPIPE ignored, so that a full
// file or a printer command that has ended shows as a failed write, and
// the handlers of the ending signals installed (terminal.h), so that a
// file being written is deleted also when no terminal is in use.
void ensureProcessSetup();
// Deletes every file marked as being written (dos::markPartial) that is
// still open. Async-signal-safe: the ending signals' handler calls it.
void deletePartialFiles();

}  // namespace dos::host
