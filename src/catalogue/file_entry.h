// One catalogue record: a file or directory of the logged directory, or a
// member of a zoomed archive.
#pragma once

#include <array>
#include <cstdint>

struct FileEntry {
  std::array<char, 8> name;       // blank padded, as the directory or header gives it
  std::array<char, 3> ext;        // blank padded
  std::uint8_t attributes = 0;    // DOS attribute bits; 0 for archive members
  std::int64_t size = 0;          // bytes; for a member its unpacked length
  std::uint16_t time = 0;         // DOS packed time
  std::uint16_t date = 0;         // DOS packed date
  std::uint8_t tagState = 0;      // 0 untagged, 1 tagged, 2 done (" *#")
  // Archive members only (while zoomed); the formats store sizes in 32
  // bits. The method is the archive kind's own number (ZIP's take 16 bits).
  std::uint16_t method = 0;
  std::uint32_t packedSize = 0;
  // The member's place in the archive (0 for the first). Where its data
  // lies takes 64 bits in an archive past 4 GiB, more than the record's
  // field holds: the zoom keeps the offsets by place (zoomedMembers).
  std::uint32_t member = 0;
  std::uint32_t crc = 0;          // CRC-16 of ARC, LBR and LZH members, CRC-32 of ZIP's

  bool isDirectory() const { return (attributes & 0x10) != 0; }
};

inline constexpr char TagMarks[] = " *#";

// A size in K rounded up to whole units of 1 K or 2 K.
std::int64_t sizeInK(std::int64_t size, int unit);
