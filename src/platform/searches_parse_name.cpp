// 29h with parsing control 0: text into the drive, name and extension of
// a file control block.
#include <cstring>

#include "platform/drives.h"
#include "platform/searches.h"

namespace dos {

namespace {

constexpr std::size_t NameLength = 8;
constexpr std::size_t ExtLength = 3;

// The characters that end a name or extension field.
bool isTerminator(unsigned char ch) {
  if (ch < 0x20) return true;
  return std::strchr(":.;,=+ \t/\\\"[]<>|", ch) != nullptr;
}

// Fills one field from text at pos: characters upper-cased, '*' fills the
// rest of the field with '?', characters past the field's length are
// passed over up to the next terminator. Answers whether a wildcard came.
bool parseField(std::string_view text, std::size_t& pos, char* field, std::size_t length) {
  bool wild = false;
  std::size_t count = 0;
  for (; pos < text.size() && !isTerminator(static_cast<unsigned char>(text[pos])); ++pos) {
    char ch = text[pos];
    if (ch == '*') {
      for (; count < length; ++count) field[count] = '?';
      wild = true;
      continue;
    }
    if (count == length) continue;
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (ch == '?') wild = true;
    field[count++] = ch;
  }
  return wild;
}

}  // namespace

ParsedName parseFileName(std::string_view text) {
  ParsedName parsed{0, 0, {}, 0};
  std::memset(parsed.name, ' ', sizeof parsed.name);
  std::size_t pos = 0;
  bool badDrive = false;
  if (text.size() >= 2 && text[1] == ':') {
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter >= 'A' && letter <= 'Z') parsed.drive = static_cast<std::uint8_t>(letter - 'A' + 1);
    badDrive = parsed.drive == 0 || !driveExists(parsed.drive - 1);
    pos = 2;
  }
  bool wild = parseField(text, pos, parsed.name, NameLength);
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    wild = parseField(text, pos, parsed.name + NameLength, ExtLength) || wild;
  }
  parsed.consumed = pos;
  parsed.status = badDrive ? 0xFF : (wild ? 1 : 0);
  return parsed;
}

}  // namespace dos
