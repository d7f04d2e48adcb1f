// Whether a path names the file an open handle reads: one host file has
// many DOS spellings (alias or host name, another case, another drive over
// the same folder, a hard link), so the device and inode decide.
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/host_files.h"
#include "platform/host_paths.h"

namespace dos {

bool isOpenFile(Handle handle, std::string_view path) {
  const int fd = host::descriptorOf(handle);
  if (fd < 0 || host::deviceOf(path) != host::Device::None) return false;
  const std::optional<std::string> hostPath = host::resolveHostPath(path);
  if (!hostPath) return false;
  struct stat open {}, named {};
  if (fstat(fd, &open) != 0 || stat(hostPath->c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace dos
