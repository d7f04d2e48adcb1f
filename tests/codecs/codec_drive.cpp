/*
 * Feeds decoders under test and supplies what their output is checked against. ChunkedInput cuts a
 * byte span into windows that codecs::ByteInput asks for through a callback, while seeded
 * generators build repeatable sample data and two 16-bit check functions cover the formats' stored
 * values. The remaining functions load real archives from disk and take members out of them,
 * giving an empty result or passing over an entry when a size does not fit the data.
 */
#include "codec_drive.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

namespace codectest {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The bytes are not copied, so their owner must outlive this object. input_ keeps this object's
// address for the callback, so the object must stay where it was built.
ChunkedInput::ChunkedInput(std::span<const unsigned char> bytes, std::size_t chunk)
    : bytes_(bytes), chunk_(chunk == 0 ? bytes.size() : chunk), input_(refill, this) {}

// Ten bytes in chunks of 4 give windows of 4, 4 and 2, then false. The count goes up before the
// end test, so that last call makes refills_ 4.
bool ChunkedInput::refill(void* context, codecs::ByteInput& input) {
  auto& self = *static_cast<ChunkedInput*>(context);
  ++self.refills_;
  if (self.at_ >= self.bytes_.size()) return false;
  const std::size_t count = std::min(self.chunk_, self.bytes_.size() - self.at_);
  input.setWindow(self.bytes_.data() + self.at_, count);
  self.at_ += count;
  return true;
}

// The same seed gives the same bytes on each run, and the last word is cut to meet size exactly.
Bytes textBytes(std::size_t size, unsigned seed) {
  static const char* const words[] = {"the ",   "archive ", "member ", "of ",    "CP/M ",  "files ",
                                      "packed ", "and ",    "table ",  "code\r\n", "strings ", "0x90 "};
  std::mt19937 random(seed);
  Bytes out;
  while (out.size() < size) {
    const char* word = words[random() % std::size(words)];
    for (const char* c = word; *c != '\0' && out.size() < size; ++c) out.push_back(static_cast<unsigned char>(*c));
  }
  return out;
}

Bytes randomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out(size);
  for (auto& byte : out) byte = static_cast<unsigned char>(random());
  return out;
}

const std::vector<Sample>& roundTripSamples() {
  static const std::vector<Sample> samples = [] {
    std::vector<Sample> list;
    list.push_back({"empty", {}});
    list.push_back({"one byte", {0x41}});
    list.push_back({"one marker", {0x90}});
    Bytes runs;
    // Lengths on both sides of 255, the most a one-byte count can hold.
    for (int n : {1, 2, 3, 4, 255, 256, 257, 600}) runs.insert(runs.end(), static_cast<std::size_t>(n), 'r');
    for (int n : {1, 2, 3, 300}) runs.insert(runs.end(), static_cast<std::size_t>(n), 0x90);
    runs.insert(runs.end(), {'a', 0x90, 'a', 'a', 'a', 'a', 0x90, 0x90, 0});
    list.push_back({"runs", runs});
    list.push_back({"same byte", Bytes(20000, 'A')});
    list.push_back({"text", textBytes(5000, 1)});
    list.push_back({"random", randomBytes(3000, 2)});
    // Large enough to fill every table and go on replacing or resetting.
    list.push_back({"long text", textBytes(300000, 3)});
    list.push_back({"long random", randomBytes(120000, 4)});
    Bytes mixed = textBytes(60000, 5);
    const Bytes noise = randomBytes(40000, 6);
    mixed.insert(mixed.end(), noise.begin(), noise.end());
    const Bytes more = textBytes(60000, 7);
    mixed.insert(mixed.end(), more.begin(), more.end());
    list.push_back({"text, noise, text", mixed});
    return list;
  }();
  return samples;
}

// Bits are taken lowest first, from a start value of 0. The single byte 0x01 gives 0xC0C1.
std::uint16_t crc16(std::span<const unsigned char> bytes) {
  unsigned crc = 0;
  for (const unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  return static_cast<std::uint16_t>(crc);
}

// The sum is kept modulo 65536: 258 bytes of 0xFF add up to 65790 and give 254.
std::uint16_t sum16(std::span<const unsigned char> bytes) {
  unsigned sum = 0;
  for (const unsigned char byte : bytes) sum += byte;
  return static_cast<std::uint16_t>(sum);
}

std::optional<Bytes> wildFile(std::string_view name) {
  const std::string path = std::string(VORDEL_SOURCE_DIR) + "/../shared/fixtures/wild/" + std::string(name);
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

namespace {
// Lowest byte first: 34 12 reads as 0x1234. The caller must have checked that at + width lies
// within bytes.
std::uint32_t le(const Bytes& bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}
}  // namespace

std::optional<ArcMember> firstArcMember(const Bytes& archive) {
  constexpr std::size_t HeaderBytes = 29;
  if (archive.size() < HeaderBytes || archive[0] != 0x1A) return std::nullopt;
  ArcMember member;
  member.method = archive[1];
  // The name field is 13 bytes and ends at a zero or at its full width.
  for (std::size_t i = 2; i < 15 && archive[i] != 0; ++i) member.name.push_back(static_cast<char>(archive[i]));
  const std::uint32_t packed = le(archive, 15, 4);
  member.crc = static_cast<std::uint16_t>(le(archive, 23, 2));
  member.length = le(archive, 25, 4);
  if (archive.size() < HeaderBytes + packed) return std::nullopt;
  member.packed.assign(archive.begin() + HeaderBytes, archive.begin() + HeaderBytes + packed);
  return member;
}

std::vector<LbrMember> lbrMembers(const Bytes& library) {
  constexpr std::size_t Sector = 128;
  std::vector<LbrMember> members;
  if (library.size() < 32) return members;
  // Entry 0 describes the directory itself, and its length in sectors gives the entry count: 2
  // sectors hold 2 * 128 / 32 = 8 entries.
  const std::size_t entries = le(library, 14, 2) * Sector / 32;
  for (std::size_t e = 1; e < entries && (e + 1) * 32 <= library.size(); ++e) {
    const std::size_t at = e * 32;
    // 0xFF ends the walk, while any other non-zero status skips just that entry.
    if (library[at] == 0xFF) break;
    if (library[at] != 0) continue;
    LbrMember member;
    for (std::size_t i = 1; i < 12; ++i) {
      // The dot goes in even when the extension is blank, so README comes out as "README.".
      if (i == 9) member.name.push_back('.');
      if (library[at + i] != ' ') member.name.push_back(static_cast<char>(library[at + i]));
    }
    const std::size_t start = le(library, at + 12, 2) * Sector;
    std::size_t length = le(library, at + 14, 2) * Sector;
    const unsigned pad = library[at + 26];
    // Three sectors with a pad of 28 give 384 - 28 = 356 bytes. A pad of 0, or of 128 and more,
    // leaves the sectors whole.
    if (pad > 0 && pad < Sector && length >= pad) length -= pad;
    if (start + length > library.size()) continue;
    member.bytes.assign(library.begin() + static_cast<std::ptrdiff_t>(start),
                        library.begin() + static_cast<std::ptrdiff_t>(start + length));
    members.push_back(member);
  }
  return members;
}

}  // namespace codectest
