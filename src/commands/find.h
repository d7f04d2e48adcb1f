// F: find in the catalogue, or over a whole directory tree.
#pragma once

#include <string>
#include <string_view>

struct Session;
class Catalogue;

void findFile(Session& session);
// The walk from the path answer names; the logged directory is current
// again after it.
void diskSearch(const Catalogue& catalogue, std::string_view answer);
// What the disk search looks for: the pattern as parsed, and the name as
// typed when it holds no wildcard, which each directory of the walk looks
// up as a path is, so that a long host name is found by the file it names.
struct SearchPattern {
  char parsed[11];
  std::string plainName;
};
// The walk of one directory of the disk search, which is the current
// directory; index is its place in the search's list of directories.
void searchDirectory(int index, const SearchPattern& pattern);
// The full path of a directory of the search's list, ending in a separator
// (or a colon, or empty, for a start path given so).
std::string foundPath(int index);
