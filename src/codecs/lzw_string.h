// Laying out the string of an LZW table entry: its chain of predecessors
// walked back to a single byte, the suffixes stored downward so that the
// string ends up in order. Shared by the crushed and crunched decoders,
// whose tables name the links alike.
#pragma once

#include <cstdint>

namespace codecs {

inline constexpr std::uint16_t LzwNoPredecessor = 0xFFFF;   // a single byte

// The first byte of the string of entry laid out below top, or nullptr
// when the chain leaves the table's entries or is longer than the room
// down to begin (damaged links that loop). visit sees every entry walked.
template <class Table, class Visit>
unsigned char* layOutString(const Table& table, int entry, int entries, unsigned char* begin, unsigned char* top,
                            Visit&& visit) {
  unsigned char* at = top;
  for (;;) {
    visit(entry);
    *--at = table.suffix(entry);
    const int predecessor = table.predecessor(entry);
    if (predecessor == LzwNoPredecessor) return at;
    if (predecessor >= entries || at == begin) return nullptr;
    entry = predecessor;
  }
}

}  // namespace codecs
