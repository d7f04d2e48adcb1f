// A temporary host directory tree for the platform tests, mapped as drive
// C: (and optionally more drives), removed with everything in it at the
// end. Also an environment variable set for the length of a test.
#pragma once

#include <string>
#include <string_view>

namespace platform_test {

class HostTree {
 public:
  HostTree();
  ~HostTree();
  HostTree(const HostTree&) = delete;
  HostTree& operator=(const HostTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(std::string_view relative) const;
  void file(std::string_view relative, std::string_view contents = "");
  void dir(std::string_view relative);
  void link(std::string_view relative, const std::string& target);
  std::string read(std::string_view relative) const;
  bool exists(std::string_view relative) const;
  // The host names in one directory of the tree, sorted.
  std::string names(std::string_view relative = "") const;

 private:
  std::string root_;
};

// True when the tree's filesystem keeps user extended attributes.
bool hasUserXattrs(const std::string& directory);

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);   // value nullptr: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

}  // namespace platform_test
