/*
 * Judges a tree after an interrupted run and makes what such tests need: sample text, files
 * squeezed by the program itself, and a signal sent while a file is being written. Listings are
 * parsed into maps from path to whole line, so a difference anywhere in a line counts as a change.
 * The squeezed files come from a run in a tree of their own and are kept for the life of the
 * process; their bare data can then be cut out for use in an archive. The signalling polls /proc
 * and blocks its caller, so the program has to run meanwhile.
 */
#include "reliability/outcome_checks.h"

#include <dirent.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>

namespace reltest {

namespace {

// Counted from 0, so this is column 56 of the listing; a line that ends before it names no path
// and is skipped.
constexpr std::size_t PathColumn = 55;

// path -> listing line. A link's path ends before its " -> target".
std::map<std::string, std::string> entries(const std::string& listing) {
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while (at < listing.size()) {
    std::size_t end = listing.find('\n', at);
    if (end == std::string::npos) end = listing.size();
    const std::string line = listing.substr(at, end - at);
    at = end + 1;
    if (line.size() <= PathColumn) continue;
    std::string path = line.substr(PathColumn);
    // Just a link's line is cut, so a plain file with " -> " in its name keeps its full path. The
    // stored line still holds the target, and a link pointed elsewhere counts as changed.
    if (line[0] == 'l') path = path.substr(0, path.find(" -> "));
    out[path] = line;
  }
  return out;
}

// An absent entry becomes nullopt, which lets compareOutcome treat creation and deletion as
// ordinary differences.
std::optional<std::string> lineOf(const std::map<std::string, std::string>& lines, const std::string& path) {
  auto found = lines.find(path);
  if (found == lines.end()) return std::nullopt;
  return found->second;
}

}  // namespace

Outcome compareOutcome(const std::string& before, const std::string& finished, const std::string& after) {
  const auto was = entries(before);
  const auto ends = entries(finished);
  const auto is = entries(after);
  std::set<std::string> paths;
  // Paths come from all three listings, so that deleted entries and stray new ones are looked at
  // too.
  for (const auto* lines : {&was, &ends, &is}) {
    for (const auto& [path, line] : *lines) paths.insert(path);
  }
  Outcome outcome;
  for (const std::string& path : paths) {
    const auto b = lineOf(was, path);
    const auto f = lineOf(ends, path);
    const auto a = lineOf(is, path);
    // The state before is tested first, so an entry the finished run leaves alone counts neither
    // as pending nor as done. For a file the command creates, b is empty: still absent is pending,
    // equal to f is done, and a half-written one is a stray.
    if (a == b) {
      if (b != f) ++outcome.pending;
    } else if (a == f) {
      ++outcome.done;
    } else {
      outcome.strays += a ? *a + "\n" : "missing: " + path + "\n";
    }
  }
  return outcome;
}

// Paths must match exactly, so dropping a folder keeps the entries below it. The lines come back
// sorted by path; compare them with another result of this function, not with a raw listing.
std::string withoutEntries(const std::string& listing, const std::vector<std::string>& paths) {
  std::string out;
  for (const auto& [path, line] : entries(listing)) {
    bool dropped = false;
    for (const std::string& gone : paths) dropped = dropped || gone == path;
    if (!dropped) out += line + "\n";
  }
  return out;
}

std::string squeezedByProgram(const std::string& name, const std::string& content) {
  // Filled after a success only: a failed squeeze throws first, and a later call tries again.
  // There is no lock, so call this from one thread at a time.
  static std::map<std::string, std::string> made;
  const std::string key = name + '\n' + std::to_string(content.size()) + '\n' +
                          std::to_string(std::hash<std::string>{}(content));
  if (auto found = made.find(key); found != made.end()) return found->second;

  // An old stamp: the date trailer gives it to every file unsqueezed
  // from this one, the same in every tree.
  scenario::Tree tree;
  tree.file(name, content, "", scenario::DosStamp{1991, 5, 17, 13, 45, 10});
  scenario::Run run;
  run.keys = "TQS.\rX";
  const scenario::Result r = scenario::run(tree, run);
  if (r.status != 0) throw std::runtime_error("the squeeze of " + name + " failed: " + r.output);
  std::string squeezed;
  if (DIR* dir = ::opendir(tree.root().c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string host = entry->d_name;
      // The tree started with the source alone, so the other entry is the output. Case is ignored
      // because the host name may differ from the given name in case.
      if (host != "." && host != ".." && ::strcasecmp(host.c_str(), name.c_str()) != 0) squeezed = tree.read(host);
    }
    ::closedir(dir);
  }
  if (squeezed.empty()) throw std::runtime_error("the squeeze of " + name + " wrote nothing: " + r.output);
  made[key] = squeezed;
  return squeezed;
}

std::string squeezedMemberData(const std::string& sqFile) {
  constexpr std::size_t NameStart = 4;   // magic and checksum
  constexpr std::size_t TrailerSize = 8;
  const std::size_t nameEnd = sqFile.find('\0', NameStart);
  // The size check also keeps the unsigned subtraction below from wrapping. With the name "A.TXT"
  // the NUL is at 9, so a file of 50 bytes gives the 32 bytes from offset 10.
  if (nameEnd == std::string::npos || sqFile.size() < nameEnd + 1 + TrailerSize) {
    throw std::runtime_error("not a squeezed file with a trailer");
  }
  return sqFile.substr(nameEnd + 1, sqFile.size() - TrailerSize - (nameEnd + 1));
}

std::string sampleText(std::size_t bytes) {
  std::string text;
  for (int line = 1; text.size() < bytes; ++line) {
    text += "line " + std::to_string(line) + " of the sample, squeezed and copied\r\n";
  }
  text.resize(bytes);
  return text;
}

namespace {

// True when the program holds a file of the output's folder open that has
// its first bytes.
bool writingBeside(pid_t pid, const std::string& output) {
  // The slash stays on the folder, so /t/a/ does not match a file in /t/ab/.
  const std::string folder = output.substr(0, output.find_last_of('/') + 1);
  std::error_code error;
  // With the error code, a process that has already gone gives an empty range here instead of an
  // exception.
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    char target[4096];
    const ssize_t length = ::readlink(fd.path().c_str(), target, sizeof target - 1);
    if (length <= 0) continue;
    if (std::string_view(target, static_cast<std::size_t>(length)).substr(0, folder.size()) != folder) continue;
    struct stat st {};
    // stat follows the /proc link to the open file itself, so this works for a file without a name
    // as well.
    if (::stat(fd.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) return true;
  }
  return false;
}

}  // namespace

bool signalWhenWriting(const std::string& pidFile, const std::string& output, int sig,
                       const std::atomic<bool>& finished) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!finished && std::chrono::steady_clock::now() < deadline) {
    pid_t pid = 0;
    std::ifstream(pidFile) >> pid;
    // The pid stays 0 until the file holds a number, and kill with 0 would signal the test's own
    // process group. A kill that fails just leads to another round.
    if (pid > 0 && writingBeside(pid, output) && ::kill(pid, sig) == 0) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

}  // namespace reltest
