// The DOS services VORDEL uses, provided over POSIX.
//
// Every other folder reaches the operating system only through this header.
// Functions are named after the service they stand in for; the DOS function
// number is given in each comment. All paths given here are DOS paths: an
// optional drive ("C:"), then components separated by '\' or '/', relative
// to the current directory of that drive unless they start with a separator.
// Components match the directory's 8.3 names (aliases included) and the host
// names, case-insensitively.
//
// A typical call order, the directory listing of the catalogue:
//
//     dos::selectDrive(2);                       // 0Eh: C: becomes current
//     dos::changeDirectory("\\SUB");             // 3Bh
//     dos::FcbSearch search;
//     dos::DirEntry found;
//     char mask[11]; ...                         // "???????????"
//     for (bool ok = dos::fcbFindFirst(search, mask, 0x16, found); ok;
//          ok = dos::fcbFindNext(search, found)) { ... }   // 11h, 12h
//
// Ownership: handles belong to whoever opened them; dos::File closes its
// handle when it goes out of scope, so that an abandoned command (carried by
// an exception) leaves no file open. Failures answer false, -1 or an empty
// value; the caller reports them through the error table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

// ---------------------------------------------------------------- attributes
inline constexpr std::uint8_t AttrReadOnly = 0x01;
inline constexpr std::uint8_t AttrHidden = 0x02;
inline constexpr std::uint8_t AttrSystem = 0x04;
inline constexpr std::uint8_t AttrVolume = 0x08;
inline constexpr std::uint8_t AttrDirectory = 0x10;
inline constexpr std::uint8_t AttrArchive = 0x20;

// ------------------------------------------------------------------ console
// 01h: waits for one key and echoes it to standard output. Answers 0..255.
// At the end of standard input the end-of-input handler runs (it does not
// return).
int readKeyWithEcho();
// 08h: waits for one key without echo.
int readKeyNoEcho();
// 06h with FFh: a key that is waiting (0..255), or -1 when none is. When
// standard input is not a terminal this always answers -1, so that script
// keys are kept for the waiting reads.
int pollKey();
// 06h asked to write: one character straight to the console.
void directConsoleOut(unsigned char ch);
// 09h: a text straight to the console (no "$" needed).
void printText(std::string_view text);
// 40h on handle 1: bytes to standard output. On a terminal each LF goes out
// as CR LF. Errors are ignored.
void writeConsole(const char* bytes, std::size_t count);
// 44h on handle 1: true when standard output is a terminal (the case in
// which writeConsole adds CR to LF).
bool consoleIsDevice();
// Called when standard input ends; the shell registers a routine that ends
// the program as X does.
void setEndOfInputHandler(void (*handler)());

// ------------------------------------------------------------------ printer
// 05h: the printer is VORDEL_PRINTER (a file path, appended to, or
// "|command"), default "|lpr". printerOpen answers false, with a reason in
// printerError(), when it cannot be opened (a command that cannot be
// found is refused here). printerOut answers false when the printer can
// take no more (the command has ended, the file cannot grow). printerClose
// answers false when the last bytes could not be delivered or the command
// ended with a failure; printerError() then says why.
bool printerOpen();
bool printerOut(unsigned char ch);
bool printerClose();
std::string printerError();

// ------------------------------------------------------- drives, directories
int currentDrive();                 // 19h: 0 = A
void selectDrive(int drive);        // 0Eh: 0 = A; no effect for an unmapped letter
bool driveExists(int drive);        // is the letter mapped (0 = A)
// 47h: drive 0 = default, 1 = A. The current directory in DOS form: 8.3
// names in upper case, separated by '\', without drive and leading '\'
// (empty at the root). Empty optional for an unmapped drive.
std::optional<std::string> currentDirectory(int drive);
bool changeDirectory(std::string_view path);   // 3Bh (also changes the drive's own current dir)
bool makeDirectory(std::string_view path);     // 39h (fails when the name exists)
// 3Ah: empty directories only, never a drive's current directory. A link
// to a directory is not followed: the link itself is removed, what it
// points to stays.
bool removeDirectory(std::string_view path);
void resetDisks();                             // 0Dh
// True when path runs through or ends in a link that leads out of its
// drive, dangles or loops. Such a link is listed, but nothing is reached
// through it: every service above fails on a path through it, except that
// deleting, removing or renaming the link entry itself acts on the link.
bool pathLeavesDrive(std::string_view path);

// --------------------------------------------------------------- searches
// One directory entry as the FCB and path searches return it.
struct DirEntry {
  char name[11];            // 8 + 3, blank padded, upper case (the 8.3 name or alias)
  std::uint8_t attributes;  // DOS attribute byte
  std::uint16_t time;       // DOS packed time
  std::uint16_t date;       // DOS packed date
  std::uint64_t size;       // 0 for directories
  bool isLink;              // the host entry is a symbolic link
  std::string dosName;      // NAME.EXT form of name (as 4Eh returns it)
};

// State of one FCB search (the DTA and the reserved FCB bytes of DOS).
// The directory's names are taken at find first; each entry's attributes,
// size and time are read when find next comes to it.
struct FcbSearchListing;
struct FcbSearch {
  std::shared_ptr<FcbSearchListing> listing;
  std::size_t next = 0;
};

// 11h: first entry of the current directory of the current drive matching
// the 11-character mask ('?' matches anything). attr selects which hidden,
// system and directory entries are returned besides normal files, as DOS
// does; volume labels never appear. "." and ".." come first (not at a
// drive's root), then the entries by host name.
bool fcbFindFirst(FcbSearch& search, const char mask[11], std::uint8_t attr, DirEntry& out);
bool fcbFindNext(FcbSearch& search, DirEntry& out);   // 12h
// 11h and 12h as a walk over a tree uses them: every entry of the current
// directory (as attribute 16h gives them: hidden, system and directories
// too), in the same order, but of each only name, dosName, isLink and the
// directory bit of attributes are set (size, time, date and the other
// bits are 0). These come with the directory itself, so no entry is
// looked up on its own.
bool fcbFindFirstName(FcbSearch& search, DirEntry& out);
bool fcbFindNextName(FcbSearch& search, DirEntry& out);
// 13h: deletes the files of the current directory matching mask and attr;
// read-only files and directories stay. Answers true when any was deleted.
bool fcbDelete(const char mask[11], std::uint8_t attr);
// 4Eh: looks the path up (its last component may hold wildcards); attrMask
// as DOS (FFF7h: every entry but volume labels).
bool findFirstPath(std::string_view path, std::uint16_t attrMask, DirEntry& out);

// The host names behind DOS names, for a copy that keeps its source's
// name. hostNameOf: the host name of the entry that path names (for a
// link, the link's own name); empty when it names none, as a device name
// does. findHostName: sets found to the entry of directory (a DOS path)
// whose host name is hostName, else the first, in host-name order, whose
// host name is hostName with case ignored, else to none; 8.3 names are not
// looked at, so a host name that spells another entry's alias finds
// nothing. The entry's dosName reaches it as the last component of a DOS
// path. Answers false, found left alone, when directory names no directory
// that can be read (a link that leaves the drive included).
struct HostEntry {
  std::string hostName;
  std::string dosName;
};
std::optional<std::string> hostNameOf(std::string_view path);
bool findHostName(std::string_view directory, std::string_view hostName, std::optional<HostEntry>& found);

// 29h with parsing control 0: parses text into drive (0 = none, 1 = A),
// name and extension (blank padded, upper case, '*' fills its field with
// '?'). status is 0 (no wildcard), 1 (wildcards) or 0xFF (invalid drive);
// consumed counts the characters used.
struct ParsedName {
  int status;
  std::uint8_t drive;
  char name[11];
  std::size_t consumed;
};
ParsedName parseFileName(std::string_view text);

// ------------------------------------------------------------------ files
using Handle = int;
inline constexpr Handle NoHandle = -1;

// 3Ch: create or truncate, read/write; fails over a read-only file or a
// directory. A truncated file starts with the usual attributes again.
Handle createFile(std::string_view path);
// 3Ch made safe for a file that may replace another (replacement.cpp). The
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
// True when path names the same host file (device and inode) as the open
// handle: a writer refuses to create its output over an input it reads.
bool isOpenFile(Handle handle, std::string_view path);
// 05h's printer (printer.cpp): true when it is open on a file that is the
// same host file as the open handle, which printing would feed to itself.
bool printerIsOpenFile(Handle handle);
// 3Dh: 0 read, 1 write, 2 both. Only regular files open (a FIFO or device
// node would block or never end); CON, NUL and PRN open the devices.
Handle openFile(std::string_view path, int access);
bool closeFile(Handle handle);                       // 3Eh
long readFile(Handle handle, void* buffer, std::size_t count);          // 3Fh: -1 on error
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

// ---------------------------------------------------------- memory blocks
// 48h: paragraphs of 16 bytes. Answers the block, or nullptr with the
// largest block on offer in *largest. The memory on offer is capped by
// VORDEL_MEMORY (bytes, a test hook); by default it holds the record store
// and a full copy buffer.
void* allocateMemory(std::uint32_t paragraphs, std::uint32_t* largest);
void releaseMemory(void* block);   // 49h

// ---------------------------------------------------------- expanded memory
// The in-process stand-in manager, present only when VORDEL_EMS=1. Each call
// answers the status byte (0 success, 82h busy). Test hooks: VORDEL_EMS_BUSY=n
// makes the next n calls answer 82h; VORDEL_EMS_FAIL=fn:status (hex, e.g.
// "44:8a") makes function fn answer status.
bool emsDevicePresent();   // 35h vector 67h, device name "EMMXXXX0"
std::uint8_t emsGetStatus();                                   // 40h
std::uint8_t emsGetPageFrame(std::uint16_t& segment);          // 41h
std::uint8_t emsAllocatePages(std::uint16_t count, std::uint16_t& handle);   // 43h
std::uint8_t emsMapPage(std::uint8_t physical, std::uint16_t logical, std::uint16_t handle);  // 44h
std::uint8_t emsDeallocatePages(std::uint16_t handle);         // 45h
inline constexpr std::size_t EmsPageSize = 16384;
inline constexpr int EmsPhysicalPages = 4;
// The bytes of a physical page of the frame, as last mapped.
unsigned char* emsPhysicalPage(int physical);

// ---------------------------------------------------------- Concurrent PC DOS
void cpcResetDrives(std::uint16_t driveVector);   // E0h/25h
std::uint32_t cpcFreeRecords(int drive);          // E0h/2Eh: free 128-byte records, 0 = A

// ---------------------------------------------------------- programs
// 4Bh/4Dh: runs a program with the inherited environment, in the current
// directory of the current drive, with the terminal in its normal mode, and
// waits. path is a DOS path; failing that, a host path beginning with '/'
// (as $SHELL and PATH give them), or a bare name looked for along PATH.
// Answers its return code (128 + n when signal n ended it), or -1 when it
// cannot be started.
int runProgram(std::string_view path);
// True when path (a DOS path, else a host path beginning with '/') names
// an existing file that could be run.
bool programExists(std::string_view path);
// The user's shell: $SHELL, else /bin/sh (the command processor "command").
std::string userShell();

// ---------------------------------------------------------- process
std::optional<std::string> getEnvironment(const char* name);
// Reads the drive mapping again (a VORDEL_DRIVES text such as "C=/;D=/srv")
// and starts every drive afresh: the drive holding the working directory
// becomes current at it, the others at their roots. Start-up calls it with
// VORDEL_DRIVES (or "C=/"); in-process tests call it with their own trees.
void configureDrives(std::string_view mapping);
// 4Ch: ends the program with status; the terminal is given back first.
[[noreturn]] void terminate(int status);

}  // namespace dos
