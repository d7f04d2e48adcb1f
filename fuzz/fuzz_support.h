// What the fuzz targets above the codecs share (the codec targets use
// codec_support.h alone, which this includes): a temporary drive C: of its own, the copy
// buffer of the transfer streams, files of that drive kept open for the
// whole run and rewritten for each input, standard output captured (the
// commands print their messages there), and checks that end the run as a
// crash so that libFuzzer keeps the input.
//
//     extern "C" int LLVMFuzzerInitialize(int*, char***) { fuzz::setUp(); return 0; }
//     extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
//       static fuzz::DriveFile input("INPUT.BIN");
//       input.write(data, size);
//       fuzz::resetTransfer();
//       ...
//       FUZZ_CHECK(result == 0, "extractMember answered %d", result);
//       return 0;
//     }
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/file_entry.h"
#include "codec_support.h"
#include "catalogue/record_store.h"
#include "fileops/copy_engine.h"
#include "platform/dos.h"

namespace fuzz {

// Once per process: C: is a fresh temporary folder (removed at exit), the
// printer is a file in it, the TransferBuffer has a full copy buffer,
// standard input reads nothing and standard output goes to a memory file.
void setUp();
// The text as the console shows it: a byte with bit 7 set as its low bits
// in reverse video.
std::string shown(std::string_view text);

// The host folder of C:.
const std::string& root();
// Every file a target writes stays below this size (RLIMIT_FSIZE): a
// decoder that runs away shows as a failed write instead of filling the
// disk.
inline constexpr std::size_t FileSizeLimit = 64u << 20;
// The host path of a path below C:'s root ('/' between components).
std::string hostPath(std::string_view relative);

// The transfer state back to an idle copy buffer of full size; not zoomed;
// C:\ logged and current.
void resetTransfer();
// The catalogue the targets log and zoom, as a session holds one
// (resetTransfer logs C:\ afresh).
Catalogue& catalogue();
// The store the targets run over, as a session holds one: its copy buffer
// is the full-size buffer of resetTransfer. Opened only by the targets
// that read a directory into it.
RecordStore& store();
// The archive the member targets zoom into: its handle, members and the
// selected member's sizes (resetTransfer lets the handle go).
ZoomedArchive& zoomed();
// The store with options as an unset environment gives them, and the
// zoomed archive while the catalogue's zoomState says so.
CopyContext copying();

// A file of the drive's root, open for the whole run (read and write).
class DriveFile {
 public:
  explicit DriveFile(std::string name);   // created empty, e.g. "INPUT.BIN"
  DriveFile(const DriveFile&) = delete;
  DriveFile& operator=(const DriveFile&) = delete;

  dos::Handle handle() const { return handle_; }
  std::string dosPath() const { return "C:\\" + name_; }
  // Replaces the content; the handle is positioned at 0.
  void write(const void* data, std::size_t size);
  void clear() { write(nullptr, 0); }
  // The whole content, read on the host side.
  std::string read() const;

 private:
  std::string name_;
  int hostFd_ = -1;
  dos::Handle handle_ = dos::NoHandle;
};

// What the program printed on standard output since the last call.
std::string takeConsole();
// Fails unless text sends the terminal nothing but printable bytes, line
// feeds, bells and the reverse-video sequences.
void checkPrintable(std::string text, const char* what);

// Makes a folder below the root (and its parents) when missing.
void makeFolder(std::string_view relative);
// Removes everything inside a folder below the root; the folder stays.
void emptyFolder(std::string_view relative);
// The names in a folder below the root, sorted.
std::vector<std::string> folderNames(std::string_view relative);
// The content of a host file, or an empty string when it is missing.
std::string readHostFile(const std::string& path);

// The first lines of an input, at most most of them, split at '\n': views
// of the input's own bytes, so that a read past a line's end shows.
std::vector<std::string_view> inputLines(const std::uint8_t* data, std::size_t size, std::size_t most);

// The tree of the path targets, made once per process below the root:
// folders, files (some of them executable, never run), links that stay
// inside a drive, links that lead out of one, dangling links and link
// loops, mapped as three drives: C: is c, D: its folder SUB and E: its
// folder "My Dir". Beside c lies the folder outside, which no drive maps.
//
//   c/SUB/deeplink -> DEEP           inside D:
//   c/SUB/absdeep  -> /.../c/SUB/DEEP   inside D:, absolute
//   c/SUB/uplink   -> ..             out of D:, inside C:
//   c/SUB/alink    -> ../A.TXT       out of D:, inside C:
//   c/My Dir/back  -> ../SUB/B.TXT   out of E:, inside C:
//   c/outdir       -> ../outside     out of every drive
//   c/outfile      -> /.../outside/SECRET.TXT
//   c/outexe       -> ../outside/command.exe
//   c/SUB/DEEP/rootlink -> /
//   c/dangling     -> nothing/here
//   c/loopa -> loopb -> loopa, c/self -> self, c/dot -> .
struct LinkTree {
  std::array<std::string, 3> roots;   // canonical host folders of C:, D:, E:
  std::string outside;                // canonical host folder of outside
  std::string mapping;                // "C=...;D=...;E=..." for dos::configureDrives
};
const LinkTree& linkTree();

// True when path is root or lies below it, as text.
bool below(const std::string& path, const std::string& root);
// The host's canonical form of an existing path (links followed), or "".
std::string canonical(const std::string& path);

// A catalogue record of a plain file: NAME.EXT split into 8 + 3, archive
// bit set, dated 17 May 1991 13:45:10.
FileEntry fileEntry(std::string_view name, std::int64_t size);
inline constexpr std::uint16_t EntryDate = (11 << 9) | (5 << 5) | 17;
inline constexpr std::uint16_t EntryTime = (13 << 11) | (45 << 5) | 5;

// Q U of the drive file INPUT.BIN (size bytes) into C:\OUT, emptied first:
// what it printed, whether it was abandoned, and the names it made in OUT.
// Checked: nothing new lands in the drive's root.
struct UnsqueezeRun {
  std::string console;
  bool abandoned = false;
  std::vector<std::string> made;
};
UnsqueezeRun unsqueezeInput(std::size_t size);

// The member record for it, data at offset 0 of the archive file.
FileEntry memberEntry(const MemberInput& input);

}  // namespace fuzz
