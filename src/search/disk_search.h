// F: find in the catalogue, or over a whole directory tree.
#pragma once

#include <string_view>

void findFile();
void diskSearch(std::string_view answer);
