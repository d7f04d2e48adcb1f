// Files (3Ch..43h, 56h, 57h, 36h): handles over host files and the DOS
// devices CON, NUL and PRN (files.cpp), the attribute byte
// (files_attributes.cpp), the file written beside its destination
// (files_replacement.cpp), and whether a path names an open file
// (files_identity.cpp).
//
// A copy from one drive to another:
//
//     dos::File in(dos::openFile("C:NOTES.TXT", 0));           // 3Dh
//     if (!in.isOpen()) ...                                      // not found, a directory, a FIFO
//     if (dos::isOpenFile(in.get(), "D:NOTES.TXT")) ...          // it would overwrite its input
//     dos::File out(dos::createReplacement("D:NOTES.TXT"));     // 3Ch, the old file untouched
//     long got = dos::copyFileData(in.get(), out.get(), 65536);  // or readFile and writeFile
//     if (got == dos::CopyRefused) ...                           // 3Fh, 40h from here on
//     dos::commitReplacement(out.release());                     // in place, closed
//     dos::setAttributes("D:NOTES.TXT", dos::AttrArchive);       // 43h/01h
//
// Ownership: handles belong to whoever opened them; dos::File closes its
// handle when it goes out of scope, so that an abandoned command (carried
// by an exception) leaves no file open, and a replacement that was never
// committed leaves the old file as it was. Failures answer NoHandle,
// false, -1 or an empty optional, and a short count from writeFile is a
// full disk; the caller reports them through the error table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dos {

// The attribute byte of 43h, of a directory entry and of a search.
inline constexpr std::uint8_t AttrReadOnly = 0x01;
inline constexpr std::uint8_t AttrHidden = 0x02;
inline constexpr std::uint8_t AttrSystem = 0x04;
inline constexpr std::uint8_t AttrVolume = 0x08;
inline constexpr std::uint8_t AttrDirectory = 0x10;
inline constexpr std::uint8_t AttrArchive = 0x20;

using Handle = int;
inline constexpr Handle NoHandle = -1;

// 3Ch: create or truncate, read/write; fails over a read-only file or a
// directory. A truncated file starts with the usual attributes again.
Handle createFile(std::string_view path);
// 3Ch made safe for a file that may replace another (files_replacement.cpp). The
// handle writes a new file beside the destination; nothing at the
// destination changes until commitReplacement puts the new file in its
// place with one rename. Call order:
//
//     dos::File out(dos::createReplacement("D:BIG2.BIN"));   // old file untouched
//     dos::writeFile(out.get(), ...);                         // the new bytes
//     dos::setFileTime(out.get(), time, date);                // stamped
//     dos::commitReplacement(out.release());                  // now it is in place
//     dos::setAttributes("D:BIG2.BIN", ...);
//
// The handle belongs to the caller until the commit, which closes it. A
// handle closed without a commit (a failed write, an abandoned command
// carried by an exception through dos::File) discards the new file, and
// the old one is as it was; a signal that ends the program does the same,
// and a SIGKILL leaves at most a hidden temporary file, which the next
// reading of the directory deletes. The new file takes the old file's mode
// bits (and owner, when run as root); other hard links of the old file keep
// the old bytes. Unlike 3Ch it also replaces a read-only file. Devices
// (CON, NUL, PRN) are opened directly. Where the directory can take no new
// file but the old file is writable, the old file is truncated and written
// in place, and a discard deletes it, as with 3Ch. commitReplacement
// answers false, with the old file left and the new one gone, when the
// rename fails; for a device or an output written in place it only closes.
Handle createReplacement(std::string_view path);
// createReplacement for a file named exactly hostName inside directory (a
// DOS path of an existing directory): the name is a host name, not typed
// text, so it is neither looked up among 8.3 names nor changed in case,
// and it never means a device (con.log is a file here). An existing file
// of exactly that name is replaced; anything else of that name (a
// directory, a link) refuses. Fails for a name the host cannot hold.
Handle createReplacementIn(std::string_view directory, std::string_view hostName);
bool commitReplacement(Handle handle);
// createReplacement for an output written while input is open, with what
// the one lookup of path found: when path names the file input has open
// (the test of isOpenFile), nothing is made and isInput is set; else the
// handle, and the host name the output's entry has in its directory once
// committed (empty for a device, or when it is not known), so that the
// writer need not look path up again.
struct ReplacementOpening {
  Handle handle = NoHandle;
  bool isInput = false;
  std::string entryName;
};
ReplacementOpening createReplacementReading(std::string_view path, Handle input);
// True when path names the same host file (device and inode) as the open
// handle: a writer refuses to create its output over an input it reads.
bool isOpenFile(Handle handle, std::string_view path);
// 3Dh: 0 read, 1 write, 2 both. Only regular files open (a FIFO or device
// node would block or never end); CON, NUL and PRN open the devices.
Handle openFile(std::string_view path, int access);
bool closeFile(Handle handle);                       // 3Eh
long readFile(Handle handle, void* buffer, std::size_t count);          // 3Fh: -1 on error
// Reads at offset without moving the handle's position, so that parts of one
// file may be read at once from several threads; -1 on error.
long readFileAt(Handle handle, std::int64_t offset, void* buffer, std::size_t count);
long writeFile(Handle handle, const void* buffer, std::size_t count);   // 40h: short count = disk full
std::int64_t seekFile(Handle handle, int origin, std::int64_t offset);  // 42h: new position, -1 on error
bool deleteFile(std::string_view path);                                 // 41h: not read-only files, not directories
std::optional<std::uint8_t> getAttributes(std::string_view path);       // 43h/00h
bool setAttributes(std::string_view path, std::uint8_t attributes);     // 43h/01h
// 56h: fails when to exists (in any spelling) or lies on another drive;
// may move the entry to another directory of the drive.
bool renameFile(std::string_view from, std::string_view to);
bool setFileTime(Handle handle, std::uint16_t time, std::uint16_t date); // 57h/01h
// Copies up to count bytes from the position of from to the position of to
// inside the host, without bringing them into the program, and advances
// both positions by the bytes copied. Answers the count copied (it may be
// fewer than asked), 0 at the end of from, CopyWriteFailed when to can take
// no more (disk full, file-size limit, quota; a part may have gone in
// before), or CopyRefused when the host cannot copy between these two
// handles (a device, another file system, or an error that a read and a
// write would tell apart): the caller then goes on with readFile and
// writeFile from the positions the bytes copied so far left. It stands in
// for a loop of 3Fh and 40h calls between two files.
inline constexpr long CopyRefused = -1;
inline constexpr long CopyWriteFailed = -2;
long copyFileData(Handle from, Handle to, std::size_t count);
// Marks the file of a handle as being written: until the handle is closed,
// a signal that ends the program (SIGTERM, SIGHUP, SIGINT, SIGQUIT) deletes
// the file, so that no half-written destination is left looking complete.
// createReplacement marks what it must itself (a hidden temporary, an
// output written in place); a writer that creates a file with createFile
// marks it after creating it and closes it when the last byte is in. Devices
// and files whose host path is too long to keep are not marked.
void markPartial(Handle handle);
// True when both paths name the same host file (one file has many DOS
// spellings); false when either does not exist.
bool sameFile(std::string_view a, std::string_view b);
// 36h: free bytes on the drive (0 = default, 1 = A), measured at the
// drive's current directory (which may lie on another host filesystem
// than its root); -1 for a bad drive.
std::int64_t freeSpace(int drive);

// A handle that closes itself.
class File {
 public:
  File() = default;
  explicit File(Handle handle) : handle_(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = NoHandle; }
  File& operator=(File&& other) noexcept;
  ~File() { close(); }
  Handle get() const { return handle_; }
  bool isOpen() const { return handle_ != NoHandle; }
  void close();
  Handle release();

 private:
  Handle handle_ = NoHandle;
};

}  // namespace dos
