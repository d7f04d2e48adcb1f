// The safe form of 3Ch: a new file written beside its destination and put
// in its place by one rename once it is complete, so that a command that
// fails, is abandoned or is ended by a signal leaves the old file as it
// was.
//
// The new file is an unnamed file of the destination's directory where the
// file system has them (O_TMPFILE): until the commit it has no name at all,
// so not even SIGKILL leaves anything behind. The commit links it to a
// hidden temporary name and renames that over the destination; where no
// file had the destination's name, it links it under that name at once.
// Elsewhere
// the new file is made under the hidden name from the start (O_EXCL), and
// the ending signals' handler deletes it. The hidden names hold the number
// of the program that made them: the directory reading skips them, and
// deletes those whose program has gone.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <string>

#include "platform/files.h"
#include "platform/files_handles.h"
#include "platform/host/path_walk.h"
#include "platform/host/paths.h"

namespace dos {

namespace {

constexpr std::string_view TemporaryPrefix = ".vordel~";

enum class Way { Unnamed, Named, InPlace };

struct Pending {
  Handle handle = NoHandle;
  Way way = Way::Unnamed;
  std::string destination;   // host path the file goes to
  std::string directory;     // host path of the destination's directory
  std::string temporary;     // the hidden name (Named: from the start)
  bool replaces = false;     // a file was at the destination when this one was opened
};

// One writer at a time has an output open; the room to spare covers a
// command that keeps one while it starts another.
std::array<Pending, 4> pending;

Pending* pendingOf(Handle handle) {
  if (handle == NoHandle) return nullptr;
  for (Pending& p : pending) {
    if (p.handle == handle) return &p;
  }
  return nullptr;
}

unsigned temporaryCount = 0;

std::string nextTemporary(const std::string& directory) {
  std::string name = directory;
  if (name.empty() || name.back() != '/') name += '/';
  name += TemporaryPrefix;
  name += std::to_string(getpid());
  name += '.';
  name += std::to_string(++temporaryCount);
  return name;
}

std::string parentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

// The old file's mode bits (and, for root, its owner) go to the new file,
// so that replacing a file changes nothing but its contents.
void takeOver(int fd, const struct stat& old) {
  if (geteuid() == 0 && fchown(fd, old.st_uid, old.st_gid) != 0) {
    // Kept by the new file's own owner: the contents still go in.
  }
  fchmod(fd, old.st_mode & 07777);
}

int openUnnamed(const std::string& directory) {
  return open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

int openNamed(const std::string& directory, std::string& temporary) {
  for (int tries = 0; tries < 100; ++tries) {
    temporary = nextTemporary(directory);
    const int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Gives the unnamed file of fd the name path; false with errno EEXIST when
// something already has it.
bool linkAs(int fd, const std::string& path) {
  char procPath[64];
  std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, procPath, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc: the descriptor itself, which needs the privilege.
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Gives the unnamed file of fd the hidden name temporary.
bool linkUnnamed(int fd, std::string& temporary, const std::string& directory) {
  for (int tries = 0; tries < 100; ++tries) {
    temporary = nextTemporary(directory);
    if (linkAs(fd, temporary)) return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// Closing a handle of createReplacement before it was committed drops the
// new file (a named temporary is deleted, an output written in place is
// deleted) and answers true, so that nothing is marked on the name it would
// have had; a committed handle has nothing pending and answers false.
bool discardReplacement(Handle handle) {
  Pending* p = pendingOf(handle);
  if (p == nullptr) return false;
  switch (p->way) {
    case Way::Unnamed: break;   // it has no name: closing it is the end of it
    case Way::Named: unlink(p->temporary.c_str()); break;
    case Way::InPlace: unlink(p->destination.c_str()); break;
  }
  *p = Pending{};
  return true;
}

Handle adopt(int fd, const std::string& hostPath) {
  const Handle handle = host::adoptDescriptor(fd, hostPath, discardReplacement);
  if (handle == NoHandle) close(fd);
  return handle;
}

Pending* freeSlot() {
  for (Pending& p : pending) {
    if (p.handle == NoHandle) return &p;
  }
  return nullptr;
}

// Opens the new file for destination, a host path that holds no link, in
// slot. old: the regular file there that it replaces, or nullptr. When
// the directory takes no new file, a writable old file is written in
// place, as a plain create does, and deleted if the output fails: through
// inPlacePath, the DOS path that created it (empty: not offered).
Handle openBeside(Pending& slot, const std::string& destination, const struct stat* old, std::string_view inPlacePath) {
  Pending made;
  made.destination = destination;
  made.replaces = old != nullptr;
  made.directory = parentOf(destination);
  int fd = openUnnamed(made.directory);
  made.way = Way::Unnamed;
  if (fd < 0) {
    fd = openNamed(made.directory, made.temporary);
    made.way = Way::Named;
  }
  if (fd < 0) {
    if (old == nullptr || inPlacePath.empty() || access(destination.c_str(), W_OK) != 0 ||
        (old->st_mode & S_IWUSR) == 0) {
      return NoHandle;
    }
    const Handle handle = createFile(inPlacePath);
    if (handle == NoHandle) return NoHandle;
    host::setCloseHook(handle, discardReplacement);
    made.way = Way::InPlace;
    made.handle = handle;
    slot = std::move(made);
    markPartial(handle);
    return handle;
  }
  if (old != nullptr) takeOver(fd, *old);

  const Handle handle = adopt(fd, made.way == Way::Named ? made.temporary : std::string());
  if (handle == NoHandle) {
    if (made.way == Way::Named) unlink(made.temporary.c_str());
    return NoHandle;
  }
  made.handle = handle;
  slot = std::move(made);
  if (slot.way == Way::Named) host::markPartialPath(handle, slot.temporary);
  return handle;
}

}  // namespace

namespace {

// createReplacement, told what it found: the host name of the entry the
// output takes, and whether that entry is the file input has open, in
// which case nothing is made (input NoHandle: no such test).
Handle createChecked(std::string_view path, Handle input, ReplacementOpening& told) {
  host::ensureProcessSetup();
  if (host::deviceOf(path) != host::Device::None) return createFile(path);
  Pending* slot = freeSlot();
  if (slot == nullptr) {
    if (input != NoHandle && isOpenFile(input, path)) {
      told.isInput = true;
      return NoHandle;
    }
    return createFile(path);
  }

  // The resolved host path holds no link: a link inside the drive stands
  // for its target, which is what gets replaced, and a path through a link
  // that leaves the drive resolves to no host path at all.
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || target->escapes) return NoHandle;
  const std::string& destination = target->hostPath;
  // The entry is the link itself where the name is one.
  if (!target->linkEntry.empty()) {
    told.entryName = target->linkEntry.substr(target->linkEntry.find_last_of('/') + 1);
  } else if (!target->components.empty()) {
    told.entryName = target->components.back();
  }
  struct stat old {};
  if (target->exists) {
    if (stat(destination.c_str(), &old) != 0) return NoHandle;
    if (input != NoHandle) {
      struct stat open {};
      const int fd = host::descriptorOf(input);
      if (fd >= 0 && fstat(fd, &open) == 0 && open.st_dev == old.st_dev && open.st_ino == old.st_ino) {
        told.isInput = true;
        return NoHandle;
      }
    }
    if (S_ISDIR(old.st_mode) || !S_ISREG(old.st_mode)) return NoHandle;
    return openBeside(*slot, destination, &old, path);
  }
  if (!host::isCreatableName(host::lastComponent(path))) return NoHandle;
  return openBeside(*slot, destination, nullptr, path);
}

}  // namespace

Handle createReplacement(std::string_view path) {
  ReplacementOpening unused;
  return createChecked(path, NoHandle, unused);
}

ReplacementOpening createReplacementReading(std::string_view path, Handle input) {
  ReplacementOpening opening;
  opening.handle = createChecked(path, input, opening);
  if (opening.handle == NoHandle) opening.entryName.clear();
  return opening;
}

Handle createReplacementIn(std::string_view directory, std::string_view hostName) {
  host::ensureProcessSetup();
  // One component the host can hold; no device name test, since this is
  // a host name and no typed one.
  if (hostName.empty() || hostName == "." || hostName == ".." || hostName.size() > NAME_MAX ||
      hostName.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos) {
    return NoHandle;
  }
  Pending* slot = freeSlot();
  if (slot == nullptr) return NoHandle;
  const std::optional<std::string> hostDir = host::resolveDirectory(directory);
  if (!hostDir) return NoHandle;
  const std::string destination = host::joinComponents(*hostDir, {std::string(hostName)});
  struct stat old {};
  // lstat: a link of that name is not followed but refused, as is anything
  // that is no regular file.
  if (lstat(destination.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return NoHandle;
    return openBeside(*slot, destination, &old, {});
  }
  if (errno != ENOENT) return NoHandle;
  return openBeside(*slot, destination, nullptr, {});
}

bool commitReplacement(Handle handle) {
  Pending* p = pendingOf(handle);
  if (p == nullptr) return closeFile(handle);
  Pending done = std::move(*p);
  *p = Pending{};
  bool placed = true;
  switch (done.way) {
    case Way::InPlace:
      break;
    case Way::Unnamed:
      // Where nothing had the name, the file takes it by its link: there
      // is nothing to replace, so no rename. Should a file have come there
      // since, it is replaced as any other.
      if (!done.replaces && linkAs(host::descriptorOf(handle), done.destination)) break;
      placed = linkUnnamed(host::descriptorOf(handle), done.temporary, done.directory);
      if (!placed) break;
      // Between the link and the rename a signal deletes the hidden name.
      host::markPartialPath(handle, done.temporary);
      [[fallthrough]];
    case Way::Named:
      placed = rename(done.temporary.c_str(), done.destination.c_str()) == 0;
      if (!placed) unlink(done.temporary.c_str());
      break;
  }
  host::unmarkPartialPath(handle);
  if (!placed) {
    // Closed as a file that never had a name: the old file stays.
    host::setHandlePath(handle, std::string());
    closeFile(handle);
    return false;
  }
  host::setHandlePath(handle, done.destination);
  return closeFile(handle);
}

namespace host {

bool isReplacementTemporary(std::string_view name, bool& stale) {
  stale = false;
  if (name.substr(0, TemporaryPrefix.size()) != TemporaryPrefix) return false;
  const std::string_view rest = name.substr(TemporaryPrefix.size());
  long owner = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), owner);
  if (error != std::errc{} || end == rest.data() || owner <= 0) return true;
  stale = owner != getpid() && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
  return true;
}

}  // namespace host

}  // namespace dos
