// Test-side LZH archives: members at header levels 0, 1 and 2, stored
// (-lh0-), packed by the project's own -lh1- and -lh4- to -lh7- encoders, or
// directory entries (-lhd-), with paths, DOS or Unix stamps, and the check
// values right unless a case asks otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lzhtest {

struct Member {
  std::string name{};             // the name field (levels 0 and 1) or extended header 01
  std::string directory{};        // extended header 02 as stored (FF between components); levels 1 and 2
  std::string content{};          // the unpacked bytes
  std::string method = "-lh0-";   // -lh0-, -lh1-, -lh4- to -lh7- or -lhd-; another id stores the content as it is
  int level = 0;
  std::uint16_t date = (7 << 9) | (8 << 5) | 24;   // 24 Aug 1987, levels 0 and 1
  std::uint16_t time = (13 << 11) | (45 << 5) | 5; // 13:45:10
  std::uint32_t unixTime = 557415910;              // 1987-08-31 13:45:10 UTC, level 2
  unsigned char attribute = 0x20;
  unsigned char osId = 'M';
  bool withCrc = true;            // level 0: false leaves out the CRC field
  bool headerCrc = true;          // levels 1 and 2: extended header 00
  bool nameInExtended = false;    // level 1: the name in extended header 01 (level 2 always)
  std::optional<unsigned char> extendedAttribute{};  // extended header 40
  std::string extension{};        // level 0: the bytes after the CRC (OS id first)
};

// The packed data of a member by its method.
std::string packedData(const Member& member);
// Header and data.
std::string member(const Member& member);
// The members, then the end byte 0 when asked.
std::string archive(const std::vector<Member>& members, bool endByte = true);

// The header sum and the CRC of the check values.
unsigned char byteSum(const std::string& bytes, std::size_t from, std::size_t count);
std::uint16_t crc16(const std::string& bytes);

// A DOS date and time from their parts.
constexpr std::uint16_t dosDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t dosTime(int hour, int minute, int second) {
  return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace lzhtest
