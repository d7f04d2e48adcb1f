// Test-side ZIP archives: members stored, shrunk, imploded or deflated by
// the project's own encoders (and zlib's deflate), with a central directory
// or without, data descriptors, the encrypted flag, any method number with
// bytes given as they are, and a program stub in front.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ziptest {

inline constexpr std::uint16_t Stored = 0;
inline constexpr std::uint16_t Shrunk = 1;
inline constexpr std::uint16_t Imploded = 6;
inline constexpr std::uint16_t Deflated = 8;

// Flag bits of the general-purpose field.
inline constexpr std::uint16_t Encrypted = 0x0001;
inline constexpr std::uint16_t BigWindow = 0x0002;      // imploded: 8 KB
inline constexpr std::uint16_t LiteralTable = 0x0004;   // imploded: three tables
inline constexpr std::uint16_t Descriptor = 0x0008;

inline constexpr std::uint16_t Time = (13 << 11) | (45 << 5) | 5;   // 13:45:10
inline constexpr std::uint16_t Date = (4 << 9) | (7 << 5) | 4;      // 4 July 1984

struct Member {
  std::string name{};
  std::string content{};
  std::uint16_t method = Stored;
  std::uint16_t flags = 0;
  // The member's data as it is, for a method the builder doesn't encode
  // (or damage made by hand); the content then gives only the CRC and the
  // length.
  std::optional<std::string> packed{};
  std::optional<std::uint32_t> crc{};   // in place of the content's
  std::uint16_t time = Time;
  std::uint16_t date = Date;
};

struct Options {
  bool centralDirectory = true;
  std::string comment{};
  // Bytes in front of the archive (a program stub). The recorded offsets
  // count from the file's start when offsetsInFile, else from the
  // archive's.
  std::string prefix{};
  bool offsetsInFile = true;
};

// Where each member's local header lies, for damage made by hand.
struct Built {
  std::string bytes;
  std::vector<std::size_t> localAt;
  std::size_t directoryAt = 0;
  std::size_t endAt = 0;
};

Built build(const std::vector<Member>& members, const Options& options = {});
inline std::string archive(const std::vector<Member>& members, const Options& options = {}) {
  return build(members, options).bytes;
}

// The packed form the builder gives content by the method and flags.
std::string pack(const std::string& content, std::uint16_t method, std::uint16_t flags = 0);

}  // namespace ziptest
