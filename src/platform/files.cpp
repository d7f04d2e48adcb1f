// File handles over file descriptors (3Ch..42h, 56h, 57h), the DOS
// devices CON, NUL and PRN, free space (36h), and the copy between two
// host files inside the host.
//
// A handle is an index into a fixed table; each slot knows whether it
// stands for a host file or a device. Writes that the host cuts short
// (disk full, file too large, quota) answer the count written, which is
// how DOS reports a full disk; SIGXFSZ is ignored so that a file-size
// limit shows the same way. A file marked as being written is deleted by
// the signal handler when a signal ends the program before it is closed.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

#include "platform/console_io.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/files_attributes.h"
#include "platform/files_handles.h"
#include "platform/host/paths.h"
#include "platform/printer.h"

namespace dos {

namespace {

enum class Kind { Free, HostFile, Console, Null, Printer };

struct Slot {
  Kind kind = Kind::Free;
  int fd = -1;
  bool written = false;     // the file was written since it was opened
  bool ownsPrinter = false; // this handle opened the printer
  std::string hostPath;
  host::CloseHook onClose = nullptr;   // its maker's part of closing it
};

// Handles 0 to 4 are the standard devices of DOS; files start at 5.
constexpr Handle FirstFileHandle = 5;
std::array<Slot, 64> slots;

Handle takeSlot(Slot slot) {
  for (std::size_t i = FirstFileHandle; i < slots.size(); ++i) {
    if (slots[i].kind == Kind::Free) {
      slots[i] = std::move(slot);
      return static_cast<Handle>(i);
    }
  }
  return NoHandle;
}

Slot* slotOf(Handle handle) {
  if (handle < FirstFileHandle || static_cast<std::size_t>(handle) >= slots.size()) return nullptr;
  Slot& slot = slots[static_cast<std::size_t>(handle)];
  return slot.kind == Kind::Free ? nullptr : &slot;
}

bool ownerCanWrite(const struct stat& st) { return (st.st_mode & S_IWUSR) != 0; }

// Files being written (markPartial), kept where a signal handler can reach
// them without allocating: the host path in a fixed buffer, then the handle
// that arms the entry. A handler reads only entries whose handle is set.
constexpr std::size_t PartialPathSize = 4096;   // the host's longest path
struct PartialFile {
  volatile sig_atomic_t handle = NoHandle;
  char hostPath[PartialPathSize] = {};
};
std::array<PartialFile, 4> partialFiles;

void unmarkPartial(Handle handle) {
  for (PartialFile& partial : partialFiles) {
    if (partial.handle == handle) partial.handle = NoHandle;
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Opens the device a path names as a handle.
Handle openDevice(host::Device device) {
  Slot slot;
  switch (device) {
    case host::Device::Console: slot.kind = Kind::Console; break;
    case host::Device::Null: slot.kind = Kind::Null; break;
    case host::Device::Printer:
      slot.kind = Kind::Printer;
      if (!printerOpen()) return NoHandle;
      slot.ownsPrinter = true;
      break;
    case host::Device::None: return NoHandle;
  }
  const Handle handle = takeSlot(std::move(slot));
  if (handle == NoHandle && device == host::Device::Printer) printerClose();
  return handle;
}

// Opens a host file; only regular files are files to DOS (a FIFO or a
// device node would block or never end). O_NONBLOCK keeps the open of a
// FIFO from waiting; it is cleared again for the file. The path holds no
// link (resolvePath replaced each by its target), so O_NOFOLLOW refuses
// only a link put in its place since.
Handle openHost(const std::string& hostPath, int flags, bool truncated) {
  const int fd = open(hostPath.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0) return NoHandle;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NoHandle;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (truncated) host::clearStoredAttributes(hostPath);
  Slot slot;
  slot.kind = Kind::HostFile;
  slot.fd = fd;
  slot.hostPath = hostPath;
  const Handle handle = takeSlot(std::move(slot));
  if (handle == NoHandle) close(fd);
  return handle;
}

}  // namespace

Handle createFile(std::string_view path) {
  host::ensureProcessSetup();
  const host::Device device = host::deviceOf(path);
  if (device != host::Device::None) return openDevice(device);
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || target->escapes) return NoHandle;
  if (target->exists) {
    struct stat st {};
    // An existing read-only file or a directory cannot be created over.
    if (stat(target->hostPath.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !ownerCanWrite(st))) return NoHandle;
  } else if (!host::isCreatableName(host::lastComponent(path))) {
    return NoHandle;
  }
  return openHost(target->hostPath, O_RDWR | O_CREAT | O_TRUNC, true);
}

Handle openFile(std::string_view path, int access) {
  host::ensureProcessSetup();
  const host::Device device = host::deviceOf(path);
  if (device != host::Device::None) return openDevice(device);
  int flags = 0;
  switch (access) {
    case 0: flags = O_RDONLY; break;
    case 1: flags = O_WRONLY; break;
    case 2: flags = O_RDWR; break;
    default: return NoHandle;
  }
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists || target->escapes) return NoHandle;
  return openHost(target->hostPath, flags, false);
}

bool closeFile(Handle handle) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr) return false;
  unmarkPartial(handle);
  // A new file that was never put in place goes, and the file it was to
  // replace keeps its attributes.
  const bool discarded = slot->onClose != nullptr && slot->onClose(handle);
  bool ok = true;
  if (slot->kind == Kind::HostFile) {
    ok = close(slot->fd) == 0;
    if (slot->written && !discarded && !slot->hostPath.empty()) host::markArchive(slot->hostPath);
  } else if (slot->kind == Kind::Printer && slot->ownsPrinter) {
    printerClose();
  }
  *slot = Slot{};
  return ok;
}

long readFile(Handle handle, void* buffer, std::size_t count) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr) return -1;
  if (count > LONG_MAX) count = LONG_MAX;
  int fd = -1;
  switch (slot->kind) {
    case Kind::HostFile: fd = slot->fd; break;
    case Kind::Console: fd = STDIN_FILENO; break;
    case Kind::Null: return 0;
    default: return -1;
  }
  for (;;) {
    const ssize_t got = read(fd, buffer, count);
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

long readFileAt(Handle handle, std::int64_t offset, void* buffer, std::size_t count) {
  const Slot* slot = slotOf(handle);
  if (slot == nullptr || slot->kind != Kind::HostFile || offset < 0) return -1;
  if (count > LONG_MAX) count = LONG_MAX;
  for (;;) {
    const ssize_t got = pread(slot->fd, buffer, count, static_cast<off_t>(offset));
    if (got >= 0) return static_cast<long>(got);
    if (errno != EINTR) return -1;
  }
}

long writeFile(Handle handle, const void* buffer, std::size_t count) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr) return -1;
  if (count > LONG_MAX) count = LONG_MAX;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  switch (slot->kind) {
    case Kind::Console:
      writeConsole(static_cast<const char*>(buffer), count);
      return static_cast<long>(count);
    case Kind::Null:
      return static_cast<long>(count);
    case Kind::Printer: {
      std::size_t done = 0;
      while (done < count && printerOut(bytes[done])) ++done;
      return static_cast<long>(done);
    }
    case Kind::HostFile:
      break;
    case Kind::Free:
      return -1;
  }
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = write(slot->fd, bytes + done, count - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      slot->written = true;
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    // A full disk, a file-size limit or a quota: the short count says so.
    if (put == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT) break;
    if (done == 0) return -1;
    break;
  }
  return static_cast<long>(done);
}

long copyFileData(Handle from, Handle to, std::size_t count) {
  Slot* source = slotOf(from);
  Slot* target = slotOf(to);
  if (source == nullptr || target == nullptr || source->kind != Kind::HostFile || target->kind != Kind::HostFile) {
    return CopyRefused;
  }
  if (count > LONG_MAX) count = LONG_MAX;
  for (;;) {
    const ssize_t copied = copy_file_range(source->fd, nullptr, target->fd, nullptr, count, 0);
    if (copied > 0) {
      target->written = true;
      return static_cast<long>(copied);
    }
    if (copied == 0) return 0;
    if (errno == EINTR) continue;
    // A full disk, a file-size limit or a quota, as writeFile sees them.
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return CopyWriteFailed;
    // Another file system (EXDEV), a host or file system without the call
    // (ENOSYS, EOPNOTSUPP, EINVAL), or an input/output error, which only
    // a read and a write can put on the right side.
    return CopyRefused;
  }
}

std::int64_t seekFile(Handle handle, int origin, std::int64_t offset) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr) return -1;
  if (slot->kind != Kind::HostFile) return 0;
  int whence = SEEK_SET;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: return -1;
  }
  const off_t position = lseek(slot->fd, static_cast<off_t>(offset), whence);
  return position < 0 ? -1 : static_cast<std::int64_t>(position);
}

bool deleteFile(std::string_view path) {
  if (host::deviceOf(path) != host::Device::None) return false;
  const std::optional<host::ResolvedPath> target = host::resolvePath(path);
  if (!target || !target->exists) return false;
  if (!target->linkEntry.empty()) {
    // The link goes, whatever it points to. A link to a directory is a
    // directory to DOS; a link to a read-only file is read-only, as its
    // attributes show.
    struct stat pointed {};
    if (stat(target->linkEntry.c_str(), &pointed) == 0 && (S_ISDIR(pointed.st_mode) || !ownerCanWrite(pointed))) return false;
    return unlink(target->linkEntry.c_str()) == 0;
  }
  if (target->escapes) return false;
  struct stat st {};
  if (lstat(target->hostPath.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (!ownerCanWrite(st)) return false;   // DOS refuses to delete a read-only file
  return unlink(target->hostPath.c_str()) == 0;
}

bool renameFile(std::string_view from, std::string_view to) {
  if (host::deviceOf(from) != host::Device::None || host::deviceOf(to) != host::Device::None) return false;
  if (!host::isCreatableName(host::lastComponent(to))) return false;
  const std::optional<host::ResolvedPath> source = host::resolvePath(from);
  const std::optional<host::ResolvedPath> target = host::resolvePath(to);
  if (!source || !source->exists || source->components.empty()) return false;
  if (!target || target->exists || target->escapes || target->drive != source->drive) return false;
  // A link is renamed as an entry, as it is deleted; nothing else is
  // renamed through a link that leaves the drive.
  const std::string& entry = source->linkEntry.empty() ? source->hostPath : source->linkEntry;
  if (entry.empty()) return false;
  // RENAME_NOREPLACE keeps a file that appeared meanwhile; a host that
  // cannot do it gets the plain rename after the check above.
  if (renameat2(AT_FDCWD, entry.c_str(), AT_FDCWD, target->hostPath.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return rename(entry.c_str(), target->hostPath.c_str()) == 0;
}

bool setFileTime(Handle handle, std::uint16_t time, std::uint16_t date) {
  Slot* slot = slotOf(handle);
  if (slot == nullptr || slot->kind != Kind::HostFile) return false;
  const std::time_t when = host::unpackDosTime(time, date);
  if (when == static_cast<std::time_t>(-1)) return false;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  return futimens(slot->fd, times) == 0;
}

void markPartial(Handle handle) {
  const Slot* slot = slotOf(handle);
  if (slot == nullptr || slot->kind != Kind::HostFile) return;
  host::markPartialPath(handle, slot->hostPath);
}

namespace host {

void markPartialPath(Handle handle, std::string_view hostPath) {
  const Slot* slot = slotOf(handle);
  if (slot == nullptr || slot->kind != Kind::HostFile || hostPath.empty() || hostPath.size() >= PartialPathSize) return;
  unmarkPartial(handle);
  for (PartialFile& partial : partialFiles) {
    if (partial.handle != NoHandle) continue;
    std::memcpy(partial.hostPath, hostPath.data(), hostPath.size());
    partial.hostPath[hostPath.size()] = '\0';
    // The path is complete before the entry is armed.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    partial.handle = handle;
    return;
  }
}

void unmarkPartialPath(Handle handle) { unmarkPartial(handle); }

void setCloseHook(Handle handle, CloseHook onClose) {
  if (Slot* slot = slotOf(handle)) slot->onClose = onClose;
}

Handle adoptDescriptor(int fd, const std::string& hostPath, CloseHook onClose) {
  Slot slot;
  slot.kind = Kind::HostFile;
  slot.fd = fd;
  slot.hostPath = hostPath;
  slot.onClose = onClose;
  return takeSlot(std::move(slot));
}

int descriptorOf(Handle handle) {
  const Slot* slot = slotOf(handle);
  return slot != nullptr && slot->kind == Kind::HostFile ? slot->fd : -1;
}

void setHandlePath(Handle handle, const std::string& hostPath) {
  if (Slot* slot = slotOf(handle)) slot->hostPath = hostPath;
}

void deletePartialFiles() {
  for (PartialFile& partial : partialFiles) {
    if (partial.handle == NoHandle) continue;
    unlink(partial.hostPath);
    partial.handle = NoHandle;
  }
}

}  // namespace host

bool sameFile(std::string_view a, std::string_view b) {
  if (host::deviceOf(a) != host::Device::None || host::deviceOf(b) != host::Device::None) return false;
  const std::optional<std::string> first = host::resolveHostPath(a);
  const std::optional<std::string> second = host::resolveHostPath(b);
  if (!first || !second) return false;
  struct stat one {}, two {};
  if (stat(first->c_str(), &one) != 0 || stat(second->c_str(), &two) != 0) return false;
  return one.st_dev == two.st_dev && one.st_ino == two.st_ino;
}

std::int64_t freeSpace(int drive) {
  const int index = drive == 0 ? currentDrive() : drive - 1;
  if (!driveExists(index)) return -1;
  // The directory the drive stands in, which may lie on another host
  // filesystem than its root; the root when it has gone.
  struct statvfs fs {};
  if (statvfs(host::currentHostDirectory(index).c_str(), &fs) != 0 &&
      statvfs(host::hostPathOf(index, {}).c_str(), &fs) != 0) {
    return -1;
  }
  return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = NoHandle;
  }
  return *this;
}

void File::close() {
  if (handle_ != NoHandle) {
    closeFile(handle_);
    handle_ = NoHandle;
  }
}

Handle File::release() {
  const Handle handle = handle_;
  handle_ = NoHandle;
  return handle;
}

}  // namespace dos
