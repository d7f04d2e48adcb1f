// A ByteSource over bytes in memory, for feeding a decoder stage directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fileops/transfer_buffer.h"

namespace arctest {

inline std::string memoryBytes;
inline std::size_t memoryPosition = 0;
inline std::size_t memoryReads = 0;   // calls, the end included

inline void feed(std::string_view bytes) {
  memoryBytes = std::string(bytes);
  memoryPosition = 0;
  memoryReads = 0;
}
inline unsigned memorySource() {
  ++memoryReads;
  if (memoryPosition >= memoryBytes.size()) return EndMark;
  return static_cast<unsigned char>(memoryBytes[memoryPosition++]);
}
// Drains a ByteSource (at most limit bytes, so a broken one cannot hang).
inline std::string drain(ByteSource source, std::size_t limit = 1 << 24) {
  std::string out;
  for (unsigned byte = source(); byte <= 255 && out.size() < limit; byte = source()) out += static_cast<char>(byte);
  return out;
}

}  // namespace arctest
