// Temporary folders: see temp_folder.h.
#include "support/temp_folder.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace support {

// mkdtemp rewrites the six X's in place, so it needs the writable pattern.data(), and path_ is
// taken only once the real name stands there.
TempFolder::TempFolder(std::string_view tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vordel-" + std::string(tag) + "-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
}

// FTW_DEPTH hands over a folder after its contents, so it is empty when remove reaches it;
// FTW_PHYS keeps the walk from following symbolic links, so only the link itself goes.
TempFolder::~TempFolder() {
  ::nftw(
      path_.c_str(),
      [](const char* entry, const struct stat*, int, struct FTW*) {
        std::remove(entry);   // best effort: go on with the rest
        // A nonzero answer would stop the walk.
        return 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace support
