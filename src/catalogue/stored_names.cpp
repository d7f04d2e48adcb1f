// Names from inside files made safe to use as host names.
#include "catalogue/stored_names.h"

#include <cstring>

bool fitsFileName(unsigned char byte) {
  const unsigned char low = byte & 0x7F;
  return low >= 0x20 && low != 0x7F && std::strchr("\\/:*?\"<>|", low) == nullptr;
}

// The member's 8 + 3 name becomes a file name with bit 7 cleared
// (entryName). A stored byte whose low seven bits are a separator, a
// wildcard, a dot or a control code would then turn the name into a path
// or a pattern, so such a byte becomes '_'. A name that is a device would
// send the member to the console, nowhere or the printer: the '_' after its
// stem makes the bytes land in a file of that name.
void keepNameInside(char name[11]) {
  for (int i = 0; i < 11; ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    if (!fitsFileName(byte) || (byte & 0x7F) == '.') name[i] = '_';
  }
  char stem[9] = {};
  int length = 0;
  for (int i = 0; i < 8; ++i) {
    // Devices are named in either case, so the stem is compared upper-cased.
    char c = static_cast<char>(name[i] & 0x7F);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != ' ') stem[length++] = c;
  }
  for (const char* device : {"CON", "NUL", "PRN"}) {
    if (std::strcmp(stem, device) != 0) continue;
    int end = 0;
    for (int i = 0; i < 8; ++i)
      if ((name[i] & 0x7F) != ' ') end = i + 1;
    if (end < 8) name[end] = '_';
    else name[7] = '_';
  }
}

std::string cleanedFileName(std::string_view stored) {
  std::string name(stored);
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    c = fitsFileName(byte) ? static_cast<char>(byte & 0x7F) : '_';
  }
  return name;
}
