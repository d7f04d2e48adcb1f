// A minimal reader of ZIP local headers and LZH level-0 headers for the
// codec tests: enough to take the members out of the real archives in the
// fixture folder and hand their packed bytes to a decoder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "codec_support.h"

namespace codec_test {

struct ArchiveMember {
  std::string name;
  std::string method;  // "1" to "8" for ZIP, "-lh1-" and so on for LZH
  unsigned flags = 0;
  std::uint32_t crc = 0;
  bool hasCrc = true;
  std::uint64_t length = 0;
  std::span<const unsigned char> packed;
};

// The members of a ZIP, walked by their local headers from the start.
inline std::vector<ArchiveMember> zipMembers(std::span<const unsigned char> archive) {
  std::vector<ArchiveMember> members;
  std::size_t at = 0;
  while (at + 30 <= archive.size() && le32(archive, at) == 0x04034B50u) {
    ArchiveMember m;
    m.flags = le16(archive, at + 6);
    m.method = std::to_string(le16(archive, at + 8));
    m.crc = le32(archive, at + 14);
    const std::uint32_t packedSize = le32(archive, at + 18);
    m.length = le32(archive, at + 22);
    const std::size_t nameLength = le16(archive, at + 26);
    const std::size_t data = at + 30 + nameLength + le16(archive, at + 28);
    if (data + packedSize > archive.size()) break;
    m.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 30),
                  archive.begin() + static_cast<std::ptrdiff_t>(at + 30 + nameLength));
    m.packed = archive.subspan(data, packedSize);
    members.push_back(m);
    at = data + packedSize;
  }
  return members;
}

// The members of an LZH archive of level-0 headers, with or without the
// CRC field.
inline std::vector<ArchiveMember> lzhMembers(std::span<const unsigned char> archive) {
  std::vector<ArchiveMember> members;
  std::size_t at = 0;
  while (at + 22 <= archive.size() && archive[at] != 0 && archive[at + 2] == '-' && archive[at + 6] == '-' &&
         archive[at + 20] == 0) {
    const std::size_t headerSize = archive[at];
    ArchiveMember m;
    m.method.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 2),
                    archive.begin() + static_cast<std::ptrdiff_t>(at + 7));
    const std::uint32_t packedSize = le32(archive, at + 7);
    m.length = le32(archive, at + 11);
    const std::size_t nameLength = archive[at + 21];
    m.name.assign(archive.begin() + static_cast<std::ptrdiff_t>(at + 22),
                  archive.begin() + static_cast<std::ptrdiff_t>(at + 22 + nameLength));
    m.hasCrc = headerSize >= 22 + nameLength;
    if (m.hasCrc) m.crc = le16(archive, at + 22 + nameLength);
    const std::size_t data = at + headerSize + 2;
    if (data + packedSize > archive.size()) break;
    m.packed = archive.subspan(data, packedSize);
    members.push_back(m);
    at = data + packedSize;
  }
  return members;
}

}  // namespace codec_test
