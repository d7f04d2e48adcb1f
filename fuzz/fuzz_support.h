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

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/file_entry.h"
#include "codec_support.h"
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

// Makes a folder below the root (and its parents) when missing.
void makeFolder(std::string_view relative);
// Removes everything inside a folder below the root; the folder stays.
void emptyFolder(std::string_view relative);
// The names in a folder below the root, sorted.
std::vector<std::string> folderNames(std::string_view relative);
// The content of a host file, or an empty string when it is missing.
std::string readHostFile(const std::string& path);

// A catalogue record of a plain file: NAME.EXT split into 8 + 3, archive
// bit set, dated 17 May 1991 13:45:10.
FileEntry fileEntry(std::string_view name, std::int64_t size);
inline constexpr std::uint16_t EntryDate = (11 << 9) | (5 << 5) | 17;
inline constexpr std::uint16_t EntryTime = (13 << 11) | (45 << 5) | 5;

// The member record for it, data at offset 0 of the archive file.
FileEntry memberEntry(const MemberInput& input);

}  // namespace fuzz
