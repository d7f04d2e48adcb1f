// A temporary host folder, removed with everything in it at the end of
// scope: the scratch space of the install and archive tests.
#pragma once

#include <string>
#include <string_view>

namespace support {

class TempFolder {
 public:
  // Made under ${TMPDIR:-/tmp} as vordel-TAG-XXXXXX.
  explicit TempFolder(std::string_view tag);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace support
