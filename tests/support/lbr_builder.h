// Test-side LBR libraries: a directory of the given entries followed by
// their members, each padded to whole sectors with 1A bytes, with the
// XMODEM CRC of its sectors.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lbrtest {

struct Entry {
  std::string name;              // NAME.EXT, blank-padded into 8 + 3
  std::string content;
  unsigned char status = 0x00;   // 00 active, FE deleted
  bool withCrc = true;           // false: the CRC field is 0
  bool recordPad = true;         // false: the pad count is 0
  std::uint16_t changed = 2377;  // 4 July 1984
  std::uint16_t time = (13 << 11) | (45 << 5) | 5;
};

// The library: directory sectors enough for the entries and an unused
// entry after them.
std::string library(const std::vector<Entry>& entries);

}  // namespace lbrtest
