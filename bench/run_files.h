// The files and programs the runner works with: whole reads and writes,
// comparisons, folders, and programs found along PATH.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace bench {

namespace fs = std::filesystem;

// A fault of the runner itself (not of a contestant): said, and the run ends.
[[noreturn]] void fail(const std::string& what);

void writeAll(int fd, const char* data, std::size_t count, const std::string& path);
void writeFile(const fs::path& path, const std::string& bytes);
std::string readFile(const fs::path& path);
void makeEmptyFile(const fs::path& path);

// Every input gets one fixed modification time, so that outputs which keep
// the date (the squeezed file's trailer) are the same from run to run.
void stampFixed(const fs::path& path);
void copyInput(const fs::path& from, const fs::path& to);

bool sameContents(const fs::path& a, const fs::path& b);
// The only file in a folder (new files may get a lower-case host name).
std::optional<fs::path> onlyFile(const fs::path& folder);
void emptyFolder(const fs::path& folder);

std::optional<std::string> findProgram(const std::string& name);
// The program's path along PATH, or its bare name when it is not there.
std::string resolved(const std::string& program);

}  // namespace bench
