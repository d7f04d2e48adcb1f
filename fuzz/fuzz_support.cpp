// The shared set-up of the fuzz targets (see fuzz_support.h).
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>

#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "fileops/transfer_buffer.h"
#include "console/console.h"
#include "console/options.h"
#include "squeeze/unsqueeze_copy.h"

namespace fuzz {

namespace {

// Gives the fuzz targets a private folder on the host, mapped as drive C:, and a console whose
// output can be read back. setUp must come first, since host paths start from rootFolder and
// takeConsole reads the descriptor setUp opened. Catalogue, record store and zoomed archive are
// single objects kept for the whole process, so a target calls resetTransfer to keep one input's
// state out of the next. Files are then placed and inspected through host calls, while the code
// under test reaches the same files through the DOS layer.
std::string rootFolder;
// Stays open beside descriptor 1, which is a duplicate of it, so what the program prints lands in
// this memory file.
int consoleFd = -1;
// The one buffer behind every transfer. resetTransfer points to it again but does not clear it, so
// its bytes survive from one input to the next.
std::array<unsigned char, 65520> copyBuffer;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

// Children go before their folder (FTW_DEPTH), as a folder must be empty to be removed. FTW_PHYS
// removes links themselves instead of following them; the link tree holds one to "/", so following
// would delete outside the folder.
void removeRoot() {
  if (!rootFolder.empty()) nftw(rootFolder.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

// Prefers shared memory, which spares the disk the constant rewriting of small files. An empty
// TMPDIR counts as unset.
std::string temporaryBase() {
  struct stat st {};
  if (stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

}  // namespace

// Renders text as the console shows it: a character with bit 7 set appears in reverse video with
// the bit cleared. C1h thus becomes the reverse-on sequence, "A" and the reverse-off sequence.
std::string shown(std::string_view text) {
  std::string out;
  for (unsigned char ch : text) {
    if (ch & 0x80) {
      out += consoleInUse().reverseOn();
      out += static_cast<char>(ch & 0x7F);
      out += consoleInUse().reverseOff();
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// A filled rootFolder marks the work as done, so further calls return at once.
void setUp() {
  if (!rootFolder.empty()) return;
  std::string pattern = temporaryBase() + "/vordel-fuzz-XXXXXX";
  // mkdtemp replaces the X's in place, so from here on pattern holds the folder's real name.
  if (mkdtemp(pattern.data()) == nullptr) fail("cannot make a temporary folder under %s", pattern.c_str());
  rootFolder = pattern;
  atexit(removeRoot);

  setenv("VORDEL_PRINTER", (rootFolder + "/printer.out").c_str(), 1);
  unsetenv("OS");
  // The mapping must stand before resetTransfer below selects drive C: and changes to its root.
  dos::configureDrives("C=" + rootFolder);

  // Anything that reads standard input gets end of file at once instead of waiting for a key.
  const int nothing = open("/dev/null", O_RDONLY);
  if (nothing >= 0) {
    dup2(nothing, 0);
    close(nothing);
  }
  consoleFd = memfd_create("vordel-console", 0);
  if (consoleFd < 0) fail("memfd_create failed");
  dup2(consoleFd, 1);

  struct rlimit limit {FileSizeLimit, FileSizeLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
  resetTransfer();
}

const std::string& root() { return rootFolder; }

std::string hostPath(std::string_view relative) { return rootFolder + "/" + std::string(relative); }

// Made on the first call and never replaced: resetTransfer assigns a fresh value into the same
// object, so references to it stay valid.
Catalogue& catalogue() {
  static Catalogue made;
  return made;
}

RecordStore& store() {
  static RecordStore made;
  return made;
}

ZoomedArchive& zoomed() {
  static ZoomedArchive made;
  return made;
}

// The zoomed archive is passed on only while the catalogue's state is not Off, so a target sets
// zoomState after resetTransfer and before this call.
CopyContext copying() {
  static const RunOptions options;
  return {store(), catalogue(), options, catalogue().zoomState != ZoomState::Off ? &zoomed() : nullptr};
}

// Puts the shared state back to an unzoomed catalogue logged on C:\, with no archive open. The
// archive's table of member offsets is left as it is; memberEntry sets the slot it uses.
void resetTransfer() {
  store().transfer = TransferBuffer{};
  store().transfer.data = copyBuffer.data();
  store().copyBufferSize = static_cast<std::uint32_t>(copyBuffer.size());
  catalogue() = Catalogue{};
  catalogue().loggedDrive = 2;
  catalogue().currentDir = "C:\\";
  catalogue().logSpec = "C:*.*";
  dos::selectDrive(2);
  dos::changeDirectory("C:\\");
  zoomed().archiveHandle = dos::NoHandle;
  zoomed().memberSize = 0;
  zoomed().memberLength = 0;
}

// The file is created through the host first, then opened a second time through the DOS layer for
// reading and writing. Both descriptors name the same file, so what one side writes the other
// reads.
DriveFile::DriveFile(std::string name) : name_(std::move(name)) {
  hostFd_ = open(hostPath(name_).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (hostFd_ < 0) fail("cannot create %s", hostPath(name_).c_str());
  handle_ = dos::openFile(dosPath(), 2);
  if (handle_ == dos::NoHandle) fail("the drive does not open %s", dosPath().c_str());
}

// Replaces the whole content. pwrite leaves the DOS handle's position alone, so the seek at the
// end is what makes the code under test start at the first byte.
void DriveFile::write(const void* data, std::size_t size) {
  if (ftruncate(hostFd_, 0) != 0) fail("ftruncate failed");
  const auto* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(hostFd_, bytes + done, size - done, static_cast<off_t>(done));
    if (n <= 0) fail("pwrite failed");
    done += static_cast<std::size_t>(n);
  }
  dos::seekFile(handle_, 0, 0);
}

std::string DriveFile::read() const {
  std::string out;
  char block[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(hostFd_, block, sizeof block, at);
    if (n <= 0) break;
    out.append(block, static_cast<std::size_t>(n));
    at += n;
  }
  return out;
}

// Descriptor 1 shares its file offset with consoleFd, so the offset is the number of bytes printed
// since the last call. After 20 bytes it is 20, and 20 bytes are read from the start. Truncating
// alone would leave the offset at 20 and the next output behind a gap of NULs, hence the seek back
// to 0.
std::string takeConsole() {
  const off_t end = lseek(consoleFd, 0, SEEK_CUR);
  std::string out(static_cast<std::size_t>(end > 0 ? end : 0), '\0');
  if (!out.empty() && pread(consoleFd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) out.clear();
  if (ftruncate(consoleFd, 0) != 0) fail("ftruncate of the console failed");
  lseek(consoleFd, 0, SEEK_SET);
  return out;
}

void checkPrintable(std::string text, const char* what) {
  // The reverse-video sequences of the console the text went through.
  const Console& console = consoleInUse();
  for (const std::string_view sequence : {std::string_view(console.reverseOn()), std::string_view(console.reverseOff())}) {
    // The search resumes where the sequence was cut out, so one that directly follows is found
    // too.
    for (std::size_t at = text.find(sequence); at != std::string::npos; at = text.find(sequence, at))
      text.erase(at, sequence.size());
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    FUZZ_CHECK(byte == '\n' || byte == '\a' || (byte >= 0x20 && byte < 0x7F), "%s sent the byte %02X at %zu", what,
               byte, i);
  }
}

// Creates each prefix in turn: "c/SUB/DEEP" makes c, c/SUB and c/SUB/DEEP. The result of mkdir is
// ignored because a prefix often exists already.
void makeFolder(std::string_view relative) {
  std::string path = rootFolder;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string_view::npos) end = relative.size();
    path += "/" + std::string(relative.substr(start, end - start));
    mkdir(path.c_str(), 0755);
    start = end + 1;
  }
}

void emptyFolder(std::string_view relative) {
  const std::string folder = hostPath(relative);
  for (const std::string& name : folderNames(relative)) {
    const std::string path = folder + "/" + name;
    struct stat st {};
    // lstat does not follow links, so a link to a folder is unlinked and the folder it names keeps
    // its content.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    } else {
      chmod(path.c_str(), 0644);
      unlink(path.c_str());
    }
  }
}

// Sorted because readdir promises no order, and a run must be repeatable. A folder that cannot be
// opened looks the same as an empty one.
std::vector<std::string> folderNames(std::string_view relative) {
  std::vector<std::string> names;
  DIR* dir = opendir(hostPath(relative).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

std::string readHostFile(const std::string& path) {
  std::string out;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char block[65536];
  for (;;) {
    const ssize_t n = read(fd, block, sizeof block);
    if (n <= 0) break;
    out.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return out;
}

// The lines are views into data and live no longer than it does. A final newline yields one more,
// empty line: "a\nb\n" gives "a", "b" and "", and empty input gives a single empty line.
std::vector<std::string_view> inputLines(const std::uint8_t* data, std::size_t size, std::size_t most) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (lines.size() < most && start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Compares text only, without resolving links or "..", so callers pass a canonical path to test
// the real place. The character after the root must be '/', or "/r/c2" would count as below
// "/r/c". The root "/" already ends in that slash and needs its own case.
bool below(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path.front() == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/');
}

// Gives an empty string when the path does not resolve, as with a missing name, a dangling link or
// a loop.
std::string canonical(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

namespace {

// Each file holds its own relative path as content, so different files differ in what they hold.
// The chmod is needed because open applies the process's umask to the mode.
void makeFile(const std::string& relative, mode_t mode) {
  const std::string path = hostPath(relative);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0 || write(fd, relative.data(), relative.size()) != static_cast<ssize_t>(relative.size())) {
    fail("cannot make %s", path.c_str());
  }
  close(fd);
  chmod(path.c_str(), mode);
}

void makeLink(const std::string& target, const std::string& relative) {
  const std::string path = hostPath(relative);
  if (symlink(target.c_str(), path.c_str()) != 0) fail("cannot make the link %s", path.c_str());
}

LinkTree buildLinkTree() {
  for (const char* folder : {"c/SUB/DEEP", "c/My Dir/inner", "c/case", "c/x.y.z", "c/...", "outside/sub"}) {
    makeFolder(folder);
  }
  for (const char* file : {"c/A.TXT", "c/SUB/B.TXT", "c/SUB/DEEP/F.TXT", "c/Long Name.text", "c/My Dir/inner file.txt",
                           "c/CASE.TXT", "c/UPPER.TXT", "c/upper.txt", "c/SUB/.hidden", "c/NOEXEC.COM", "c/Caf\xc3\xa9.txt",
                           "outside/SECRET.TXT", "outside/sub/S.TXT"}) {
    makeFile(file, 0644);
  }
  for (const char* program : {"c/COMMAND.COM", "c/SUB/TOOL.EXE", "c/SUB/DEEP/command", "outside/command.exe",
                              "outside/sub/command"}) {
    makeFile(program, 0755);
  }
  // Relative targets count from the link's own folder. Whether a link leaves its drive depends on
  // the drive: c/SUB/uplink leads to c, which is inside C: but outside D:, whose root is c/SUB.
  makeLink("DEEP", "c/SUB/deeplink");
  makeLink(hostPath("c/SUB/DEEP"), "c/SUB/absdeep");
  makeLink("..", "c/SUB/uplink");
  makeLink("../A.TXT", "c/SUB/alink");
  makeLink("../SUB/B.TXT", "c/My Dir/back");
  makeLink("../outside", "c/outdir");
  makeLink(hostPath("outside/SECRET.TXT"), "c/outfile");
  makeLink("../outside/command.exe", "c/outexe");
  makeLink("/", "c/SUB/DEEP/rootlink");
  makeLink("nothing/here", "c/dangling");
  makeLink("loopb", "c/loopa");
  makeLink("loopa", "c/loopb");
  makeLink("self", "c/self");
  makeLink(".", "c/dot");
  LinkTree tree;
  // The roots are stored in canonical form so that they compare directly with what canonical gives
  // for other paths.
  tree.roots = {canonical(hostPath("c")), canonical(hostPath("c/SUB")), canonical(hostPath("c/My Dir"))};
  tree.outside = canonical(hostPath("outside"));
  tree.mapping = "C=" + tree.roots[0] + ";D=" + tree.roots[1] + ";E=" + tree.roots[2];
  return tree;
}

}  // namespace

// Built once, on the first call, which must follow setUp.
const LinkTree& linkTree() {
  static const LinkTree tree = buildLinkTree();
  return tree;
}

// Splits at the first dot, cuts the parts to 8 and 3 characters and pads them with blanks:
// "MEMBER.BIN" becomes "MEMBER", two blanks and "BIN". Letters keep their case.
FileEntry fileEntry(std::string_view name, std::int64_t size) {
  FileEntry entry{};
  entry.name.fill(' ');
  entry.ext.fill(' ');
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  std::copy_n(base.begin(), std::min<std::size_t>(base.size(), 8), entry.name.begin());
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    std::copy_n(ext.begin(), std::min<std::size_t>(ext.size(), 3), entry.ext.begin());
  }
  entry.attributes = dos::AttrArchive;
  entry.size = size;
  entry.date = EntryDate;
  entry.time = EntryTime;
  return entry;
}

// Also changes the shared archive: member 0 is set to start at offset 0, so the archive file holds
// the packed data alone, with no header before it.
FileEntry memberEntry(const MemberInput& input) {
  FileEntry entry = fileEntry("MEMBER.BIN", input.length);
  entry.attributes = 0;
  entry.method = static_cast<std::uint8_t>(input.method);
  entry.packedSize = static_cast<std::uint32_t>(input.packedSize);
  entry.member = 0;
  zoomed().members.dataOffsets[0] = 0;
  entry.crc = input.crc;
  return entry;
}

// The caller has already written INPUT.BIN; size must be its length. Leftovers in OUT and on the
// console are dropped first, so that the result describes this run alone.
UnsqueezeRun unsqueezeInput(std::size_t size) {
  resetTransfer();
  emptyFolder("OUT");
  takeConsole();
  FileEntry entry = fileEntry("INPUT.BIN", static_cast<std::int64_t>(size));
  UnsqueezeRun run;
  try {
    // A returned stop goes to abandon inside the try, so a resume thrown there is recorded just
    // like one thrown by the copy itself.
    if (Stop stop = unsqueezeEntry(copying(), entry, "C:\\OUT", false)) abandon(*stop);
  } catch (const LoopPointResume&) {
    run.abandoned = true;
  }
  run.console = takeConsole();
  // Output belongs in OUT, so the root may hold only the two test files, that folder and the
  // printer file named in setUp.
  for (const std::string& name : folderNames("")) {
    FUZZ_CHECK(name == "INPUT.BIN" || name == "OUTPUT.BIN" || name == "OUT" || name == "printer.out",
               "the unsqueezing copy made \"%s\" in the drive's root", name.c_str());
  }
  run.made = folderNames("OUT");
  FUZZ_CHECK(run.made.size() <= 1, "the unsqueezing copy made %zu entries", run.made.size());
  return run;
}

}  // namespace fuzz
