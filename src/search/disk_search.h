// F: find in the catalogue, or over a whole directory tree.
#pragma once

#include <string>
#include <string_view>

void findFile();
void diskSearch(std::string_view answer);
// The walk of one directory of the disk search, which is the current
// directory; index is its place in the search's list of directories.
void searchDirectory(int index);
// The full path of a directory of the search's list, ending in a separator
// (or a colon, or empty, for a start path given so).
std::string foundPath(int index);
