/*
 * Makes throwaway directory trees on the host's own filesystem for the platform tests and clears
 * them away again. The constructor creates a unique root, and the other HostTree methods resolve
 * their relative names against it through path(). Environment overrides follow the same pattern,
 * with the constructor changing the state and the destructor putting it back.
 */
#include "platform/host_tree.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace platform_test {

HostTree::HostTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vordel-platform-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // Resolves symbolic links, so root_ holds the real path even when TMPDIR leads through a link.
  root_ = std::filesystem::canonical(pattern).string();
}

HostTree::~HostTree() {
  std::error_code ignored;
  // Read-only directories would keep their contents from being removed.
  for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // chmod follows links, so a linked directory outside the tree would have its mode changed;
    // links are therefore skipped. The mode is changed before the increment that descends into the
    // directory.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) chmod(it->path().c_str(), 0755);
  }
  std::filesystem::remove_all(root_, ignored);
}

std::string HostTree::path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

void HostTree::file(std::string_view relative, std::string_view contents) {
  std::ofstream out(path(relative), std::ios::binary);
  out << contents;
  if (!out) throw std::runtime_error("cannot write " + path(relative));
}

void HostTree::dir(std::string_view relative) { std::filesystem::create_directories(path(relative)); }

void HostTree::link(std::string_view relative, const std::string& target) {
  std::filesystem::create_symlink(target, path(relative));
}

std::string HostTree::read(std::string_view relative) const {
  std::ifstream in(path(relative), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HostTree::exists(std::string_view relative) const {
  struct stat st {};
  // lstat looks at the link itself, so a dangling link still counts as existing.
  return lstat(path(relative).c_str(), &st) == 0;
}

std::string HostTree::names(std::string_view relative) const {
  std::vector<std::string> all;
  for (const auto& entry : std::filesystem::directory_iterator(path(relative))) all.push_back(entry.path().filename().string());
  std::sort(all.begin(), all.end());
  std::string joined;
  // Files a and b give "a|b"; an empty directory gives "".
  for (const std::string& name : all) joined += (joined.empty() ? "" : "|") + name;
  return joined;
}

bool hasUserXattrs(const std::string& directory) {
  const std::string probe = directory + "/.xattr-probe";
  { std::ofstream(probe) << ""; }
  const bool ok = setxattr(probe.c_str(), "user.vordel-probe", "1", 1, 0) == 0;
  unlink(probe.c_str());
  return ok;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // had_ tells a variable set to an empty string from one that was unset.
    had_ = true;
    old_ = old;
  }
  if (value != nullptr) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace platform_test
