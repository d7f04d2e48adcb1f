/*
 * Builds an LBR library image in memory. The directory is laid out first at its final size, so the
 * sector where each member starts is known as its entry is written. One pass over the entries then
 * fills the 32-byte slots in place, while the padded members gather in a second string that is
 * appended at the end.
 */
#include "support/lbr_builder.h"

#include "codecs/crc16_xmodem.h"

namespace lbrtest {

namespace {

void put16(std::string& out, std::size_t at, unsigned value) {
  out[at] = static_cast<char>(value & 0xFF);
  out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

}  // namespace

std::string library(const std::vector<Entry>& entries) {
  const std::size_t slots = entries.size() + 2;   // the control entry and one unused
  // Four 32-byte slots fill a 128-byte sector, rounded up: 3 entries need 5 slots, 160 bytes, so 2
  // sectors.
  const std::size_t directorySectors = (slots * 32 + 127) / 128;
  // Slots that nothing overwrites below keep FF as their status byte, which marks them unused.
  std::string out(directorySectors * 128, '\xFF');
  std::string data;
  // Entry 0: the directory itself.
  out.replace(0, 32, std::string(32, '\0'));
  out.replace(1, 11, std::string(11, ' '));
  put16(out, 14, static_cast<unsigned>(directorySectors));
  std::size_t sector = directorySectors;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::size_t at = (i + 1) * 32;
    out.replace(at, 32, std::string(32, '\0'));
    out[at] = static_cast<char>(e.status);
    const std::size_t dot = e.name.find('.');
    std::string stem = e.name.substr(0, dot), ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
    stem.resize(8, ' ');
    ext.resize(3, ' ');
    out.replace(at + 1, 8, stem);
    out.replace(at + 9, 3, ext);
    const std::size_t sectors = (e.content.size() + 127) / 128;
    std::string member = e.content;
    member.resize(sectors * 128, '\x1A');
    put16(out, at + 12, static_cast<unsigned>(sector));
    put16(out, at + 14, static_cast<unsigned>(sectors));
    const std::uint16_t crc =
        codecs::xmodemCrcUpdate(0, reinterpret_cast<const unsigned char*>(member.data()), member.size());
    put16(out, at + 16, e.withCrc ? crc : 0);
    put16(out, at + 18, e.changed);
    put16(out, at + 20, e.changed);
    put16(out, at + 22, e.time);
    put16(out, at + 24, e.time);
    // Fill bytes in the last sector: 200 bytes of content take 2 sectors, so 56.
    out[at + 26] = static_cast<char>(e.recordPad ? sectors * 128 - e.content.size() : 0);
    data += member;
    sector += sectors;
  }
  return out + data;
}

}  // namespace lbrtest
