// The scenario harness: temporary trees and runs of the program over pipes or
// a pseudo-terminal. See scenario.h for the interface.
#include "support/scenario.h"

#include "support/child_runner.h"
#include "support/pseudo_terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace scenario {
namespace {

// Every date a scenario sets or reads is UTC, in this process as in the
// program it runs. Writing to a pipe whose reader has gone must answer
// EPIPE here rather than kill the test program.
struct ProcessSetup {
  // Runs with this file's static initialisation, ahead of the test bodies. tzset makes the C
  // library take up the TZ just set.
  ProcessSetup() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::signal(SIGPIPE, SIG_IGN);
  }
} processSetup;

constexpr const char* DosAttribName = "user.DOSATTRIB";
constexpr unsigned char Hidden = 0x02, System = 0x04, Archive = 0x20;

// err comes in as a value because clean-up can change errno first: Tree::file saves it before
// closing the file.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err) {
  throw std::runtime_error("scenario: " + what + " " + path + ": " + std::strerror(err));
}

using Clock = std::chrono::steady_clock;

// The steady clock keeps timeouts and pauses right when the wall clock is changed during a run.
long long millisSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void makeDirs(const std::string& path) {
  // mkdir -p: every prefix ending before a '/', then the path itself.
  for (std::size_t i = 1; i <= path.size(); ++i) {
    // Starting at 1 keeps the leading '/' from giving an empty prefix: "/a/b" makes "/a" at i = 2
    // and "/a/b" at i = 4.
    if (i == path.size() || path[i] == '/') {
      std::string prefix = path.substr(0, i);
      if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir", prefix, errno);
    }
  }
}

std::string parentOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // For "/x" the parent is the empty string, for which makeDirs does nothing.
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Works depth first, since rmdir takes only an empty folder. Failures are passed over, as this
// runs from the destructor of Tree, which must not throw.
void removeAll(const std::string& path) {
  struct stat st {};
  // lstat sees a symbolic link as itself, so the link is unlinked and the folder it points to
  // keeps its entries.
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);   // a read-only folder must give up its entries
    if (DIR* d = ::opendir(path.c_str())) {
      // The names are gathered first, so that no entry is removed while readdir is under way and
      // no folder stays open during the recursion.
      std::vector<std::string> names;
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
      for (const auto& n : names) removeAll(path + "/" + n);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

// An xattr of exactly Archive stands for "store no attribute"; applyAttrs and Tree::dir both rely
// on that.
struct Attrs {
  bool readOnly = false;
  unsigned char xattr = Archive;
};

// Letters act from left to right on the default of archive set: "S-A" goes from 0x20 to 0x24 with
// S, then to 0x04 with -A. For the archive bit the last mention wins.
Attrs parseAttrs(std::string_view letters) {
  Attrs a;
  for (std::size_t i = 0; i < letters.size(); ++i) {
    char c = letters[i];
    if (c == '-' && i + 1 < letters.size() && (letters[i + 1] == 'A' || letters[i + 1] == 'a')) {
      a.xattr &= static_cast<unsigned char>(~Archive);
      // Steps over the A of "-A", which would otherwise set the bit again on the next turn.
      ++i;
    } else if (c == 'R' || c == 'r') {
      a.readOnly = true;
    } else if (c == 'H' || c == 'h') {
      a.xattr |= Hidden;
    } else if (c == 'S' || c == 's') {
      a.xattr |= System;
    } else if (c == 'A' || c == 'a') {
      a.xattr |= Archive;
    } else {
      // A '-' without an A after it ends up here too.
      throw std::runtime_error("scenario: unknown attribute letters \"" + std::string(letters) +
                               "\" (use R, H, S, A, -A)");
    }
  }
  return a;
}

// Hidden, system and archive go to the extended attribute; archive alone is
// the state of a file that carries none. Read-only is the owner write bit,
// set last because it may forbid the other changes.
void applyAttrs(const std::string& path, const Attrs& a) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) fail("stat", path, errno);
  ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR);
  if (a.xattr == Archive) {
    // ENODATA means there was nothing to remove and ENOTSUP that the file system keeps no such
    // attributes. Both already are the wanted state, so plain files can be made on any file
    // system.
    if (::removexattr(path.c_str(), DosAttribName) != 0 && errno != ENODATA && errno != ENOTSUP)
      fail("removexattr", path, errno);
  } else {
    char text[8];
    // Two hex digits hold any value of the byte, so the text is four characters long: hidden plus
    // archive gives "0x22".
    std::snprintf(text, sizeof text, "0x%02x", a.xattr);
    if (::setxattr(path.c_str(), DosAttribName, text, std::strlen(text), 0) != 0)
      fail("setxattr", path, errno);
  }
  mode_t mode = (st.st_mode & 07777) | S_IWUSR;
  // Takes the write bit from owner, group and others alike: 0644 becomes 0444.
  if (a.readOnly) mode &= static_cast<mode_t>(~0222);
  if (::chmod(path.c_str(), mode) != 0) fail("chmod", path, errno);
}

void applyStamp(const std::string& path, const DosStamp& s) {
  struct tm tm {};
  // struct tm counts years from 1900 and months from 0, so August 1987 is stored as 87 and 7.
  tm.tm_year = s.year - 1900;
  tm.tm_mon = s.month - 1;
  tm.tm_mday = s.day;
  tm.tm_hour = s.hour;
  tm.tm_min = s.minute;
  tm.tm_sec = s.second;
  timespec times[2];
  // timegm reads the fields as UTC whatever TZ says. Access and modification time get the same
  // second, with no fraction.
  times[0].tv_sec = times[1].tv_sec = ::timegm(&tm);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  // With this flag a symbolic link gets the time itself, not the file it points to.
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    fail("utimensat", path, errno);
}

std::string readWhole(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("open", path, errno);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Appending by count keeps NUL bytes in the contents.
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// The hash is carried from one buffer to the next, so the read sizes don't affect the result. A
// file that can't be opened gives 0, while an empty one gives the start value, so the two differ
// in a listing.
std::uint64_t fnv1a(const std::string& path) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  unsigned char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      h ^= buf[i];
      h *= 0x100000001b3ULL;
    }
  }
  ::close(fd);
  return h;
}

// The attribute letters of an entry: R from the owner write bit, H S A from
// the extended attribute (none: archive set, the others clear). Folders
// without the attribute show no archive bit, as the program lists them.
std::string attrLetters(const std::string& path, bool isDir) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "????";
  unsigned char bits = isDir ? 0 : Archive;
  // getxattr adds no terminator. The zeroed buffer, offered with one byte held back, makes sure
  // that strtoul finds an end.
  char text[16] = {};
  ssize_t n = ::getxattr(path.c_str(), DosAttribName, text, sizeof text - 1);
  // Base 16 accepts the 0x prefix: "0x22" sets hidden and archive, shown as ".H.A" on a writable
  // file. When the attribute can't be read, the default from above stays.
  if (n > 0) bits = static_cast<unsigned char>(std::strtoul(text, nullptr, 16));
  std::string s;
  s += (st.st_mode & S_IWUSR) ? '.' : 'R';
  s += (bits & Hidden) ? 'H' : '.';
  s += (bits & System) ? 'S' : '.';
  s += (bits & Archive) ? 'A' : '.';
  return s;
}

// The path is kept beside the line because sorting by line would group the entries by their type
// letter.
struct ListEntry {
  std::string path;   // shown path (drive prefix for drives other than C:)
  std::string line;
};

// Adds a line for each entry below host, in whatever order the folder gives them; Tree::listing
// sorts afterwards. shown is put straight before each name, so it must be empty or end in its own
// separator, as "D:" and "SUB/" do.
void walk(const std::string& host, const std::string& shown, long long newSince,
          std::vector<ListEntry>& out) {
  DIR* d = ::opendir(host.c_str());
  // A folder that can't be opened adds no entries, but its own line is already in the list.
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  for (const auto& n : names) {
    std::string h = host + "/" + n;
    std::string s = shown + n;
    struct stat st {};
    if (::lstat(h.c_str(), &st) != 0) continue;
    char line[1024];
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t len = ::readlink(h.c_str(), target, sizeof target - 1);
      // readlink doesn't terminate the text. A failed call leaves an empty target.
      target[len < 0 ? 0 : len] = '\0';
      // The 4 stands for the attribute letters and the 49 for the other columns with their spaces:
      // 1 + 19 (date) + 1 + 10 (size) + 1 + 16 (hash) + 1. Change these when the format of the
      // file line changes.
      out.push_back({s, "l " + std::string(49 + 4, ' ') + s + " -> " + target});
    } else if (S_ISDIR(st.st_mode)) {
      out.push_back({s, "d " + attrLetters(h, true) + std::string(49, ' ') + s});
      // Only real folders get here, since lstat reports links as links. A link back to its own
      // folder therefore can't make the walk endless.
      walk(h, s + "/", newSince, out);
    } else if (S_ISREG(st.st_mode)) {
      char date[80];
      long long now = static_cast<long long>(::time(nullptr));
      long long mt = static_cast<long long>(st.st_mtim.tv_sec);
      // The upper bound lets a stamp set well into the future show as a date instead of "new"; the
      // extra second allows for the clock moving on meanwhile.
      if (mt >= newSince && mt <= now + 1) {
        // Padded to 19 characters, the width of a written date, to keep the columns in place.
        std::snprintf(date, sizeof date, "%-19s", "new");
      } else {
        struct tm tm {};
        time_t t = st.st_mtim.tv_sec;
        ::gmtime_r(&t, &tm);
        std::snprintf(date, sizeof date, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
      }
      std::snprintf(line, sizeof line, "f %s %s %10lld %016llx ", attrLetters(h, false).c_str(),
                    date, static_cast<long long>(st.st_size),
                    static_cast<unsigned long long>(fnv1a(h)));
      // The path is joined on as a string, so a long name can't be cut off by the fixed line
      // buffer.
      out.push_back({s, line + s});
    } else {
      out.push_back({s, "? " + std::string(49 + 4, ' ') + s});
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- Tree

Tree::Tree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vordel-scn-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy of the
  // pattern.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) fail("mkdtemp", pattern, errno);
  base_ = buf.data();
  root_ = base_ + "/c";
  scratch_ = base_ + "/scratch";
  makeDirs(root_);
  makeDirs(scratch_ + "/home");
  // Drive C: goes in first and so leads the text that drives() builds.
  drives_.push_back({'C', root_});
  // One second early, so that a file whose stamp falls just before this reading of the clock still
  // counts as new.
  createdAt_ = static_cast<long long>(::time(nullptr)) - 1;
}

Tree::~Tree() { removeAll(base_); }

const std::string& Tree::root() const { return root_; }
const std::string& Tree::scratch() const { return scratch_; }

// Asking again for a drive that exists, in either case, answers its folder and makes nothing. The
// reference points into the drives_ vector, so it holds only until another drive is added.
const std::string& Tree::addDrive(char letter) {
  char up = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 32 : letter);
  for (const auto& d : drives_)
    if (d.first == up) return d.second;
  // Upper and lower case lie 32 apart in ASCII, so drive 'D' gets the folder "d" next to "c".
  std::string dir = base_ + "/" + static_cast<char>(up + 32);
  makeDirs(dir);
  drives_.push_back({up, dir});
  return drives_.back().second;
}

std::string Tree::drives() const {
  std::string s;
  for (const auto& d : drives_) {
    if (!s.empty()) s += ';';
    s += d.first;
    s += '=';
    s += d.second;
  }
  return s;
}

// "D:SUB/X.TXT" becomes the folder of D: plus "/SUB/X.TXT". Slashes at the start are dropped, so
// "D:/X" and "D:X" name the same entry. A drive has to be added before a path can use it.
std::string Tree::hostPath(std::string_view rel) const {
  std::string folder = root_;
  if (rel.size() >= 2 && rel[1] == ':') {
    char up = static_cast<char>(rel[0] >= 'a' && rel[0] <= 'z' ? rel[0] - 32 : rel[0]);
    auto it = std::find_if(drives_.begin(), drives_.end(), [&](const auto& d) { return d.first == up; });
    if (it == drives_.end())
      throw std::runtime_error("scenario: drive " + std::string(1, up) + ": was not added");
    folder = it->second;
    rel.remove_prefix(2);
  }
  while (!rel.empty() && rel.front() == '/') rel.remove_prefix(1);
  // "" and "D:" mean the drive's folder itself, with no slash at the end.
  if (rel.empty()) return folder;
  return folder + "/" + std::string(rel);
}

std::string Tree::path(std::string_view rel) const { return hostPath(rel); }

void Tree::file(std::string_view rel, std::string_view content, std::string_view attrs,
                std::optional<DosStamp> stamp) {
  // Parsed before the disk is touched, so a wrong letter throws without leaving a half-made file.
  Attrs a = parseAttrs(attrs);
  std::string p = hostPath(rel);
  makeDirs(parentOf(p));
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("create", p, errno);
  std::size_t done = 0;
  // write may take only part of the data; done marks where the next call goes on.
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = errno;
      ::close(fd);
      fail("write", p, err);
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  applyAttrs(p, a);
  // Comes after the writing, which would set the modification time to now.
  if (stamp) applyStamp(p, *stamp);
}

void Tree::dir(std::string_view rel, std::string_view attrs, std::optional<DosStamp> stamp) {
  std::string p = hostPath(rel);
  makeDirs(p);
  if (!attrs.empty()) {
    // Folders carry no archive bit: only hidden and system are stored, and
    // a folder with neither keeps no extended attribute.
    Attrs a = parseAttrs(attrs);
    // "H" goes from 0x22 to 0x02 and is stored. "R" goes from 0x20 to 0, which the next line turns
    // back into the value that stores nothing.
    a.xattr &= static_cast<unsigned char>(~Archive);
    if (a.xattr == 0) a.xattr = Archive;
    applyAttrs(p, a);
  }
  if (stamp) applyStamp(p, *stamp);
}

void Tree::symlink(std::string_view rel, std::string_view target) {
  std::string p = hostPath(rel);
  makeDirs(parentOf(p));
  // The target is stored exactly as given, without drive mapping, and needn't exist.
  if (::symlink(std::string(target).c_str(), p.c_str()) != 0) fail("symlink", p, errno);
}

void Tree::setAttributes(std::string_view rel, std::string_view attrs) {
  // Replaces the whole set instead of adding to it: "H" on a read-only file also makes it writable
  // again.
  applyAttrs(hostPath(rel), parseAttrs(attrs));
}

void Tree::setStamp(std::string_view rel, DosStamp stamp) { applyStamp(hostPath(rel), stamp); }

std::string Tree::read(std::string_view rel) const { return readWhole(hostPath(rel)); }

bool Tree::exists(std::string_view rel) const {
  struct stat st {};
  return ::lstat(hostPath(rel).c_str(), &st) == 0;
}

std::string Tree::attributes(std::string_view rel) const {
  std::string p = hostPath(rel);
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) fail("stat", p, errno);
  return attrLetters(p, S_ISDIR(st.st_mode));
}

std::string Tree::listing() const {
  std::vector<ListEntry> entries;
  for (const auto& d : drives_) {
    std::string prefix = d.first == 'C' ? "" : std::string(1, d.first) + ":";
    walk(d.second, prefix, createdAt_, entries);
  }
  // readdir promises no order, so without the sort equal trees could list differently. Entries of
  // all drives are sorted together, by the bytes of the shown path.
  std::sort(entries.begin(), entries.end(),
            [](const ListEntry& a, const ListEntry& b) { return a.path < b.path; });
  std::string out;
  for (const auto& e : entries) out += e.line + "\n";
  return out;
}

// ---------------------------------------------------------------- key markers

namespace {
constexpr char MarkPause = '\xFE';
constexpr char MarkWait = '\xFD';

struct Step {
  enum Kind { Bytes, Pause, Wait } kind = Bytes;
  std::string text;   // bytes to type, or text to wait for
  int ms = 0;
};

// Splits the keys into steps that run carries out in order: "V" + waitFor("ab") + "X" gives Bytes
// "V", Wait "ab", Bytes "X".
std::vector<Step> parseKeys(const std::string& keys) {
  std::vector<Step> steps;
  std::string bytes;
  auto flush = [&] {
    if (!bytes.empty()) steps.push_back({Step::Bytes, bytes, 0});
    bytes.clear();
  };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A NUL with no marker byte after it falls through to the else branch and is typed like any
    // other key.
    if (keys[i] == '\0' && i + 1 < keys.size() && (keys[i + 1] == MarkPause || keys[i + 1] == MarkWait)) {
      std::size_t end = keys.find('\0', i + 2);
      // Without a closing NUL the argument runs to the end of the keys.
      if (end == std::string::npos) end = keys.size();
      std::string arg = keys.substr(i + 2, end - (i + 2));
      // Keys gathered so far must become a step before the marker's own, or they would be typed
      // after the wait.
      flush();
      if (keys[i + 1] == MarkPause)
        steps.push_back({Step::Pause, "", std::atoi(arg.c_str())});
      else
        steps.push_back({Step::Wait, arg, 0});
      // Lands on the closing NUL, which the loop's ++i then passes.
      i = end;
    } else {
      bytes += keys[i];
    }
  }
  flush();
  return steps;
}
}  // namespace

std::string pause(int milliseconds) {
  // The NULs are built by count because a literal with a NUL in it would end there when made into
  // a string.
  return std::string(1, '\0') + MarkPause + std::to_string(milliseconds) + std::string(1, '\0');
}

// The text must hold no NUL itself: parseKeys takes the first one as the end of the marker.
std::string waitFor(std::string_view text) {
  return std::string(1, '\0') + MarkWait + std::string(text) + std::string(1, '\0');
}

// ---------------------------------------------------------------- running

std::vector<std::string> environment(const Tree& tree, const Run& run, const std::string& printerPath) {
  std::vector<std::pair<std::string, std::string>> vars;
  // Replaces a variable in place or adds it, so that no name appears twice in the child's
  // environment.
  auto set = [&](const std::string& k, const std::string& v) {
    for (auto& kv : vars)
      if (kv.first == k) {
        kv.second = v;
        return;
      }
    vars.push_back({k, v});
  };
  const char* path = std::getenv("PATH");
  set("PATH", path && *path ? path : "/usr/local/bin:/usr/bin:/bin");
  set("TZ", "UTC");
  set("LC_ALL", "C");
  set("HOME", tree.scratch() + "/home");
  set("VORDEL_DRIVES", tree.drives());
  set("VORDEL_PRINTER", printerPath);
  if (run.pty) set("TERM", "vt100");
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* v = std::getenv(name)) set(name, v);
  // The order matters: the run's own values override the fixed ones, and the removals come last,
  // so a name in both env and unset is gone.
  for (const auto& kv : run.env) set(kv.first, kv.second);
  for (const auto& name : run.unset)
    vars.erase(std::remove_if(vars.begin(), vars.end(), [&](const auto& kv) { return kv.first == name; }),
               vars.end());
  std::vector<std::string> out;
  for (const auto& kv : vars) out.push_back(kv.first + "=" + kv.second);
  return out;
}

std::string programPath(const Run& run) {
#ifdef VORDEL_BINARY
  return run.program.empty() ? std::string(VORDEL_BINARY) : run.program;
#else
  // Without VORDEL_BINARY from the build there is no default, so Run::program has to name the
  // program.
  return run.program;
#endif
}

namespace {

// The start faults, said on standard error as the program would say them.
std::string faultNote(const support::Child& child) {
  if (child.fault() == support::StartFault::Setup) return "scenario: cannot enter the working folder\n";
  if (child.fault() == support::StartFault::Exec) return "scenario: cannot start the program\n";
  return "";
}

}  // namespace

Result runWithKeys(const Tree& tree, const std::string& keys) {
  Run run;
  run.keys = keys;
  // The qualified name is needed because the local variable run hides the function.
  return scenario::run(tree, run);
}

// Starts the program, then loops: feed what keys can go now, wait briefly for output, collect it,
// check for exit or timeout. One thread does it all, so no step in the loop may block for long.
Result run(const Tree& tree, const Run& run) {
  // Each run gets a printer file of its own, so a second run on the same tree doesn't read what
  // the first one printed. The counter is atomic for runs started from several threads.
  static std::atomic<int> counter{0};
  const std::string printerPath = tree.scratch() + "/printer-" + std::to_string(++counter) + ".out";
  support::Launch launch;
  launch.program = programPath(run);
  launch.args = {launch.program};
  launch.args.insert(launch.args.end(), run.args.begin(), run.args.end());
  launch.env = environment(tree, run, printerPath);
  // Empty means the root of C:, "/x" is taken as a host path, and "SUB" or "D:SUB" goes through
  // the tree's drives.
  launch.cwd = run.cwd.empty() ? tree.root() : run.cwd.front() == '/' ? run.cwd : tree.path(run.cwd);
  launch.fileSizeLimit = run.fileSizeLimit;
  // With a process group of its own, helpers that the program starts can be ended together with
  // it.
  launch.ownGroup = true;

  Result result;
  support::Pipe errors;
  std::optional<support::Pipe> pipes[2];   // pipe mode: input and output
  std::optional<support::PseudoTerminal> terminal;
  // Standard error is a pipe in both modes, which keeps it apart from the terminal's output.
  launch.fds[2] = errors.writeEnd.get();
  if (run.pty) {
    terminal.emplace(run.rows, run.cols);
    launch.terminal = launch.fds[0] = launch.fds[1] = terminal->farSide();
  } else {
    launch.fds[0] = pipes[0].emplace().readEnd.get();
    launch.fds[1] = pipes[1].emplace().writeEnd.get();
  }
  support::Child child(launch);
  // Only the program holds its ends now (the terminal's far side stays
  // open here too: see PseudoTerminal).
  errors.writeEnd.reset();
  support::UniqueFd input;
  if (!run.pty) {
    // While the harness held a write end of the output pipe, reading would never reach its end,
    // even after the program had gone.
    pipes[0]->readEnd.reset();
    pipes[1]->writeEnd.reset();
    input = std::move(pipes[0]->writeEnd);
  }
  result.errors = faultNote(child);
  const int inFd = run.pty ? terminal->master() : input.get();
  const int outFd = run.pty ? terminal->master() : pipes[1]->readEnd.get();
  const int errFd = errors.readEnd.get();
  // A blocking write could hang for good: the harness waits for room in the input while the
  // program waits for someone to read its output.
  support::setNonBlocking(inFd);
  support::setNonBlocking(outFd);
  support::setNonBlocking(errFd);

  const auto start = Clock::now();
  std::vector<Step> steps = parseKeys(run.keys);
  std::size_t step = 0, sent = 0;
  std::size_t waitFrom = 0;
  bool stepStarted = false;
  Clock::time_point pauseUntil{};
  // Pipe runs have no modes to wait for and start feeding at once.
  bool rawAwaited = !run.pty || !run.awaitRawMode;
  bool inputClosed = false, signalled = false;
  bool exited = false, outOpen = true, errOpen = true;
  Clock::time_point exitedAt{};

  for (;;) {
    // Feed the keys, step by step.
    if (!exited && !rawAwaited) {
      termios now {};
      if (terminal->modes(now) && !(now.c_lflag & ICANON)) rawAwaited = true;
      // Gives up waiting after 3 seconds and types anyway, for programs that never set raw mode.
      if (millisSince(start) > 3000) rawAwaited = true;
    }
    bool wantWrite = false;
    // Runs as many steps as it can in one pass. A break leaves the current step unfinished, to be
    // tried again after the next round of output.
    while (!exited && rawAwaited && step < steps.size()) {
      Step& s = steps[step];
      if (s.kind == Step::Bytes) {
        if (sent < s.text.size()) {
          ssize_t n = ::write(inFd, s.text.data() + sent, s.text.size() - sent);
          if (n > 0) sent += static_cast<std::size_t>(n);
          // Marking the rest as sent lets the run go on to the program's exit instead of trying a
          // dead pipe until the timeout.
          if (n < 0 && errno != EAGAIN && errno != EINTR) sent = s.text.size();   // reader gone
        }
        if (sent < s.text.size()) {
          wantWrite = true;
          break;
        }
      } else if (s.kind == Step::Pause) {
        if (!stepStarted) {
          // The pause counts from the moment its step is reached, not from the start of the run;
          // stepStarted keeps later passes from setting it anew.
          pauseUntil = Clock::now() + std::chrono::milliseconds(s.ms);
          stepStarted = true;
        }
        if (Clock::now() < pauseUntil) break;
      } else {
        std::size_t at = result.output.find(s.text, waitFrom);
        if (at == std::string::npos) break;
        // Moves past the match, so that the same text must appear again for the next wait: with
        // output "A> A>", two waits for "A>" match at 0 and 3.
        waitFrom = at + s.text.size();
      }
      ++step;
      sent = 0;
      stepStarted = false;
    }
    if (!exited && step == steps.size()) {
      // Only a pipe is closed. In pty mode the same descriptor also carries the output.
      if (!run.pty && run.closeInput && !inputClosed) {
        input.reset();
        inputClosed = true;
      }
      if (run.endSignal != 0 && !signalled) {
        ::kill(child.pid(), run.endSignal);
        signalled = true;
      }
    }

    pollfd fds[3];
    int nfds = 0;
    if (outOpen) fds[nfds++] = {outFd, POLLIN, 0};
    if (errOpen) fds[nfds++] = {errFd, POLLIN, 0};
    // Asked for only while bytes are left over: an input with room is ready at once, and poll
    // would then return without waiting.
    if (wantWrite && !inputClosed) fds[nfds++] = {inFd, POLLOUT, 0};
    // Pauses, raw mode and the program's exit don't wake poll, so the short limit is what gets
    // them checked.
    int waitMs = exited ? 20 : 10;
    if (nfds > 0) ::poll(fds, static_cast<nfds_t>(nfds), waitMs);
    else ::usleep(static_cast<useconds_t>(waitMs) * 1000);

    // In pty mode a false answer doesn't end the output; the quiet read after the exit does that.
    if (outOpen && !support::drainInto(outFd, result.output) && !run.pty) outOpen = false;
    if (errOpen && !support::drainInto(errFd, result.errors)) errOpen = false;

    if (!exited && child.poll()) {
      exited = true;
      exitedAt = Clock::now();
    }
    if (exited) {
      // Whatever is still buffered arrives at once; a helper process that
      // keeps the output open is given a moment, then ended.
      if (run.pty && outOpen) {
        // The terminal hands bytes on to its far side a little later than
        // they were written: read until it has been quiet for a while.
        for (;;) {
          pollfd pf{outFd, POLLIN, 0};
          if (::poll(&pf, 1, 50) <= 0) break;
          std::size_t had = result.output.size();
          support::drainInto(outFd, result.output);
          // poll also returns for a hang-up, with nothing to read; without this check the loop
          // could spin.
          if (result.output.size() == had) break;
        }
        outOpen = false;
      }
      // Ends when both streams are closed, or one second after the exit if something still holds
      // them open.
      if ((!outOpen && !errOpen) || millisSince(exitedAt) > 1000) break;
    } else if (millisSince(start) > run.timeoutMs) {
      result.timedOut = true;
      child.signal(SIGKILL);
      child.wait();
      exited = true;
      exitedAt = Clock::now();
      if (run.pty) support::drainInto(outFd, result.output);
      support::drainInto(errFd, result.errors);
      break;
    }
  }
  child.signal(SIGKILL);   // leftovers of the group, if any

  result.status = child.wait().status;
  // The program ended while a waitFor was still unmatched, which counts as a timeout although
  // nothing ran out of time.
  if (step < steps.size() && steps[step].kind == Step::Wait) result.timedOut = true;
  // Works after the exit because the terminal object still holds the far side open.
  if (run.pty) result.terminalRestored = terminal->modesRestored();
  struct stat st {};
  // The file exists only if something was printed to it; otherwise printer stays empty.
  if (::stat(printerPath.c_str(), &st) == 0) result.printer = readWhole(printerPath);
  return result;
}

// ---------------------------------------------------------------- helpers

std::string crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A CR already there is kept, so "\r\n" becomes "\r\r\n", as a terminal sends it.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Takes one CR from each line end, so it undoes crlf exactly: "\r\r\n" becomes "\r\n". A CR
// elsewhere stays.
std::string stripCR(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Support depends on the file system, so the answer comes from setting an attribute on a probe
// file. A folder where the probe can't be made also gives false.
bool xattrsSupported(const std::string& folder) {
  std::string probe = folder + "/.xattr-probe";
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  bool ok = ::setxattr(probe.c_str(), DosAttribName, "0x22", 4, 0) == 0;
  ::unlink(probe.c_str());
  return ok;
}

}  // namespace scenario
