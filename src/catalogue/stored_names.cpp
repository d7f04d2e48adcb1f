// Names from inside files made safe to use as host names.
#include "catalogue/stored_names.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos.h"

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

void memberFileName(std::string_view stored, char name[11]) {
  std::string text;
  bool dotSeen = false;
  for (const char c : stored) {
    const auto low = static_cast<unsigned char>(c & 0x7F);
    if (low == '.' && !dotSeen) {
      dotSeen = true;
      if (text.empty()) text += '_';   // an empty stem
      text += '.';
      continue;
    }
    // Each of these would end the name for DOS's parser, or make a path,
    // a pattern or a second extension of it.
    const bool unfit = low <= ' ' || low == 0x7F || std::strchr("\\/:*?\"<>|+,;=[].", low) != nullptr;
    text += unfit ? '_' : static_cast<char>(low);
  }
  if (text.empty()) text = "_";
  const dos::ParsedName parsed = dos::parseFileName(text);
  std::memcpy(name, parsed.name, 11);
  keepNameInside(name);
}

void aliasFileName(const char name[11], int n, char alias[11]) {
  char tail[12];
  const int tailLength = std::snprintf(tail, sizeof tail, "~%d", n);
  int stem = 0;
  while (stem < 8 && name[stem] != ' ') ++stem;
  if (stem > 8 - tailLength) stem = 8 - tailLength;
  std::memset(alias, ' ', 8);
  std::memcpy(alias, name, static_cast<std::size_t>(stem));
  std::memcpy(alias + stem, tail, static_cast<std::size_t>(tailLength));
  std::memcpy(alias + 8, name + 8, 3);
}
