// Zooming into a one-archive tree, and M of every member of a zoomed
// archive into XDIR, as a table of cases:
// what is said, what is not, the files XDIR then holds, and nothing
// changed outside it.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/scenario.h"

namespace membertest {

struct CopyCase {
  const char* what;
  std::function<std::string()> archive;
  std::vector<std::string> said;
  std::vector<std::string> unsaid;
  // nullopt: no file of that name.
  std::vector<std::pair<std::string, std::optional<std::string>>> files;
  std::string name{};   // the archive's name; empty for the table's own
};
inline void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.what; }

// The run of keys (Z and back out by default) on a tree of one archive.
scenario::Result zoomInto(const std::string& name, const std::string& bytes, const std::string& keys = "ZZ");

// The member name "M<i>.TXT", for archives of many members.
std::string numbered(int i);

// Text that every method packs well, long enough for matches and growing
// tables; and bytes that pack poorly: many output blocks, tables that fill.
std::string sampleText(int lines);
std::string noisy(std::size_t size);

// The real archive of ../shared/fixtures/wild zoomed: its listing (the
// column header given, the members' lines and totals after it), then W
// and M of every member into ZZ: no CRC fails, nothing is refused, and
// each file has its listed length. False, checking nothing, when
// ../shared is absent.
struct WildMember {
  const char* file;   // as written into ZZ
  std::size_t length;
};
bool checkWildArchive(const char* name, const std::string& head, const std::string& lines,
                      const std::vector<WildMember>& members);

// The lines of a tree's listing that lie outside XDIR, the destination.
std::string outsideDestination(const scenario::Tree& tree);

// Runs the case with the archive under its name (or defaultName): Z, W of
// every member, M into XDIR, and checks what the case says.
void checkCopyCase(const CopyCase& c, const std::string& defaultName);

}  // namespace membertest
