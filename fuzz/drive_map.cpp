// The drive mapping (VORDEL_DRIVES, dos::configureDrives) on any text, read
// in the folder that holds the tree of links of fuzz_support.h, so that
// relative paths such as "c/SUB", "c/outdir" or "c/dangling" reach it.
//
// Input: the mapping, up to its first NUL byte (as the environment holds
// it).
//
// Checked: the parse reads nothing past the text; a drive is mapped
// exactly when the last well-formed "X=path" item for its letter names an
// existing directory, at that directory's canonical form (a mapping with no
// such item maps C: to "/" alone); every mapped root is an existing
// directory in canonical form; the current drive is a mapped one, at a
// directory below its root.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/host/paths.h"

namespace {

using fuzz::below;
using fuzz::canonical;

bool isDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The roots the mapping should give, item by item: blanks around an item
// do not count, its letter may be in either case, and its path is what
// follows the '='.
std::array<std::optional<std::string>, dos::host::DriveCount> expectedRoots(std::string_view mapping) {
  std::array<std::optional<std::string>, dos::host::DriveCount> roots;
  bool any = false;
  std::size_t start = 0;
  while (start <= mapping.size()) {
    const std::size_t end = std::min(mapping.find(';', start), mapping.size());
    std::string_view item = mapping.substr(start, end - start);
    start = end + 1;
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    item.remove_suffix(item.size() - (item.find_last_not_of(' ') + 1));
    if (item.size() < 3 || item[1] != '=') continue;
    const char letter = item[0] >= 'a' && item[0] <= 'z' ? static_cast<char>(item[0] - 'a' + 'A') : item[0];
    if (letter < 'A' || letter > 'Z') continue;
    const std::string root = canonical(std::string(item.substr(2)));
    if (root.empty() || !isDirectory(root)) continue;
    roots[static_cast<std::size_t>(letter - 'A')] = root;
    any = true;
  }
  if (!any) roots[2] = "/";
  return roots;
}

// The folder the fuzzer was started in: its corpus and artifact paths are
// relative to it.
int startFolder = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  fuzz::linkTree();
  startFolder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (startFolder < 0) fuzz::fail("cannot open the working folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const char*>(data);
  const std::string_view mapping(bytes, static_cast<std::size_t>(std::find(bytes, bytes + size, '\0') - bytes));
  if (chdir(fuzz::root().c_str()) != 0) fuzz::fail("cannot enter %s", fuzz::root().c_str());
  dos::configureDrives(mapping);
  const auto expected = expectedRoots(mapping);
  if (fchdir(startFolder) != 0) fuzz::fail("cannot go back to the working folder");
  for (int d = 0; d < dos::host::DriveCount; ++d) {
    const std::optional<std::string>& root = expected[static_cast<std::size_t>(d)];
    FUZZ_CHECK(dos::driveExists(d) == root.has_value(), "drive %c: is %smapped", 'A' + d,
               dos::driveExists(d) ? "" : "not ");
    if (!root) continue;
    const std::string mapped = dos::host::hostPathOf(d, {});
    FUZZ_CHECK(mapped == *root, "drive %c: is %s, not %s", 'A' + d, mapped.c_str(), root->c_str());
    FUZZ_CHECK(isDirectory(mapped) && canonical(mapped) == mapped, "drive %c: is %s, no canonical directory", 'A' + d,
               mapped.c_str());
  }
  const int current = dos::currentDrive();
  FUZZ_CHECK(dos::driveExists(current), "the current drive %c: is not mapped", 'A' + current);
  const std::string at = dos::host::currentHostDirectory(current);
  FUZZ_CHECK(below(at, dos::host::hostPathOf(current, {})) && isDirectory(at), "drive %c: is at %s", 'A' + current,
             at.c_str());
  return 0;
}
