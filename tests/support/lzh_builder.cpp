/*
 * Assembles LZH archives byte by byte. The content of a member is packed first, because its header
 * carries the packed size; the header is then written with placeholders, and its length, sum and
 * CRC are patched in once the bytes they cover exist. The original size and the content CRC
 * describe the unpacked bytes, or empty content for a directory entry.
 */
#include "support/lzh_builder.h"

#include <memory>
#include <span>
#include <stdexcept>

#include "codecs/crc16.h"
#include "codecs/lh1_encoder.h"
#include "codecs/lh_static_encoder.h"
#include "support/little_endian.h"

namespace lzhtest {

namespace {

using support::putLong;
using support::putWord;

// The extended headers of a level 1 or 2 header, and the size of the
// first, which the base header's last field gives. The CRC header comes
// first, so that its two bytes sit right after the chain's first byte.
struct Chain {
  std::string bytes;
  // Stays 0 when there are no extended headers, which tells a reader that no chain follows.
  unsigned first = 0;
};

Chain extendedHeaders(const Member& m) {
  std::vector<std::pair<unsigned char, std::string>> parts;
  if (m.headerCrc) parts.emplace_back(0x00, std::string(2, '\0'));
  if (m.level == 2 || m.nameInExtended) parts.emplace_back(0x01, m.name);
  if (!m.directory.empty()) parts.emplace_back(0x02, m.directory);
  // The attribute is stored as a two-byte word whose high byte is 0.
  if (m.extendedAttribute) parts.emplace_back(0x40, std::string{static_cast<char>(*m.extendedAttribute), '\0'});
  Chain chain;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // A header's size counts its type byte, its data and the two-byte size at its end: a 5-byte
    // name gives 8.
    if (i == 0) chain.first = static_cast<unsigned>(parts[0].second.size() + 3);
    chain.bytes += static_cast<char>(parts[i].first);
    chain.bytes += parts[i].second;
    // Each extended header ends with the size of the one after it, so the last writes 0 to close
    // the chain.
    putWord(chain.bytes, i + 1 < parts.size() ? static_cast<unsigned>(parts[i + 1].second.size() + 3) : 0);
  }
  return chain;
}

// The CRC of the whole header goes into extended header 00 at crcAt.
void fillHeaderCrc(std::string& header, std::size_t crcAt) {
  // The two CRC bytes are still 0 here and are summed as such, so this has to come after every
  // other header byte is final.
  const std::uint16_t crc = crc16(header);
  header[crcAt] = static_cast<char>(crc & 0xFF);
  header[crcAt + 1] = static_cast<char>(crc >> 8);
}

}  // namespace

unsigned char byteSum(const std::string& bytes, std::size_t from, std::size_t count) {
  unsigned sum = 0;
  for (std::size_t i = from; i < from + count; ++i) sum += static_cast<unsigned char>(bytes[i]);
  return static_cast<unsigned char>(sum);
}

std::uint16_t crc16(const std::string& bytes) {
  return codecs::crc16Update(0, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::string packedData(const Member& m) {
  const std::span<const unsigned char> data(reinterpret_cast<const unsigned char*>(m.content.data()), m.content.size());
  std::vector<unsigned char> out;
  if (m.method == "-lh1-") {
    auto encoder = std::make_unique<codecs::Lh1Encoder>();
    encoder->encode(data, out);
  } else if (m.method == "-lh4-" || m.method == "-lh5-" || m.method == "-lh6-" || m.method == "-lh7-") {
    // The four differ in their window only.
    static constexpr codecs::LhMethod byDigit[] = {codecs::LhMethod::Lh4, codecs::LhMethod::Lh5,
                                                   codecs::LhMethod::Lh6, codecs::LhMethod::Lh7};
    auto encoder = std::make_unique<codecs::LhStaticEncoder>();
    // The digit in the method id picks the table entry: for -lh5-, '5' - '4' is 1, which is Lh5.
    encoder->encode(data, out, {.method = byDigit[m.method[3] - '4']});
  } else if (m.method == "-lhd-") {
    return {};
  } else {
    return m.content;
  }
  return std::string(out.begin(), out.end());
}

std::string member(const Member& m) {
  if (m.method.size() != 5) throw std::invalid_argument("a method id is 5 bytes");
  const std::string data = packedData(m);
  const std::uint32_t original = m.method == "-lhd-" ? 0 : static_cast<std::uint32_t>(m.content.size());
  const std::uint16_t crc = crc16(m.method == "-lhd-" ? std::string() : m.content);
  std::string h;
  if (m.level == 0 || m.level == 1) {
    const std::string baseName = m.level == 1 && m.nameInExtended ? std::string() : m.name;
    const Chain chain = m.level == 1 ? extendedHeaders(m) : Chain{};
    h += '\0';  // H, patched below
    h += '\0';  // sum
    h += m.method;
    // Level 1 counts the extended headers in this size: 100 packed bytes behind a 20-byte chain
    // store 120. At level 0 the chain is empty and adds nothing.
    putLong(h, static_cast<std::uint32_t>(data.size() + chain.bytes.size()));
    putLong(h, original);
    putWord(h, m.time);
    putWord(h, m.date);
    h += static_cast<char>(m.attribute);
    h += static_cast<char>(m.level);
    h += static_cast<char>(baseName.size());
    h += baseName;
    if (m.level == 0) {
      if (m.withCrc) putWord(h, crc);
      h += m.extension;
    } else {
      putWord(h, crc);
      h += static_cast<char>(m.osId);
      putWord(h, chain.first);
    }
    // The length is a single byte and leaves out itself and the sum byte, hence the 2 taken off.
    if (h.size() - 2 > 255) throw std::invalid_argument("a level 0 or 1 base header holds at most 255 bytes");
    h[0] = static_cast<char>(h.size() - 2);
    // The sum covers the base header from the method id on, so it is taken after the last base
    // field and before the chain is appended.
    h[1] = static_cast<char>(byteSum(h, 2, h.size() - 2));
    const std::size_t base = h.size();
    h += chain.bytes;
    // The chain starts at base with the type byte of header 00, so its CRC lies one byte further.
    // Those bytes are outside the base sum, which stays right.
    if (m.level == 1 && m.headerCrc) fillHeaderCrc(h, base + 1);
  } else {
    const Chain chain = extendedHeaders(m);
    putWord(h, 0);  // total, patched below
    h += m.method;
    putLong(h, static_cast<std::uint32_t>(data.size()));
    putLong(h, original);
    putLong(h, m.unixTime);
    h += static_cast<char>(m.attribute);
    h += '\2';
    putWord(h, crc);
    h += static_cast<char>(m.osId);
    putWord(h, chain.first);
    h += chain.bytes;
    // The level 2 total includes its own two bytes and the chain. It must be in place before the
    // CRC below, which covers it.
    h[0] = static_cast<char>(h.size() & 0xFF);
    h[1] = static_cast<char>(h.size() >> 8);
    // The fixed fields take 26 bytes (2+5+4+4+4+1+1+2+1+2) and the type byte of header 00 is at
    // 26, so its CRC is at 27.
    if (m.headerCrc) fillHeaderCrc(h, 27);
  }
  return h + data;
}

std::string archive(const std::vector<Member>& members, bool endByte) {
  std::string out;
  for (const Member& m : members) out += member(m);
  if (endByte) out += '\0';
  return out;
}

}  // namespace lzhtest
