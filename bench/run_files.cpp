/*
 * Gives the runner its file work: whole reads and writes, comparison, folder clearing and the
 * search along PATH. The writers end the whole run through fail when a file cannot be created or
 * written, while the readers and searches report a failure through their result and leave the
 * decision to the caller.
 */
#include "run_files.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "run_options.h"

namespace bench {

void fail(const std::string& what) {
  std::fprintf(stderr, "run_bench: %s\n", what.c_str());
  std::exit(2);
}

void writeAll(int fd, const char* data, std::size_t count, const std::string& path) {
  while (count > 0) {
    const ssize_t done = ::write(fd, data, count);
    // A signal that arrives before anything was written is no fault; the same bytes are tried
    // again.
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) fail("cannot write " + path + ": " + std::strerror(errno));
    // write may take fewer bytes than asked, so the rest goes out in the next round.
    data += done;
    count -= static_cast<std::size_t>(done);
  }
}

void writeFile(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + path.string() + ": " + std::strerror(errno));
  writeAll(fd, bytes.data(), bytes.size(), path.string());
  ::close(fd);
}

// A file that cannot be opened reads as an empty text, so callers that care must look at the size.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void makeEmptyFile(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("cannot create " + path.string());
  ::close(fd);
}

void stampFixed(const fs::path& path) {
  constexpr std::time_t FixedTime = 674487910;   // 1991-05-17 13:45:10 UTC
  utimbuf times{FixedTime, FixedTime};
  ::utime(path.c_str(), &times);
}

void copyInput(const fs::path& from, const fs::path& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  stampFixed(to);
}

bool sameContents(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  if (!x || !y) return false;
  std::vector<char> bx(MiB), by(MiB);
  for (;;) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    // The last block is usually short, and gcount still tells its length. Files of equal length
    // reach a count of 0 together, which ends the loop as a match.
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return true;
    if (std::memcmp(bx.data(), by.data(), static_cast<std::size_t>(x.gcount())) != 0) return false;
  }
}

std::optional<fs::path> onlyFile(const fs::path& folder) {
  std::optional<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    // A second entry makes the answer ambiguous, so it counts the same as an empty or unreadable
    // folder.
    if (found) return std::nullopt;
    found = entry.path();
  }
  return found;
}

void emptyFolder(const fs::path& folder) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) fs::remove_all(entry.path(), error);
}

std::optional<std::string> findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string list = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound includes the size itself so that an empty last entry is seen: "/bin:" gives /bin and
  // then, at start 5, the current folder, which is what an empty PATH entry stands for.
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = (end > start ? list.substr(start, end - start) : std::string(".")) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

std::string resolved(const std::string& program) { return findProgram(program).value_or(program); }

}  // namespace bench
