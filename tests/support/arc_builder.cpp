// Test-side ARC tools (see arc_builder.h).
#include "support/arc_builder.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/child_runner.h"
#include "support/little_endian.h"

namespace arctest {

namespace {

using support::getLong;
using support::getWord;
using support::putLong;
using support::putWord;

// Builds ARC archives in memory for tests, reads them back and makes contents to put in them.
// packedMember records the length and CRC of plain content and hands it to a packer; header and
// archive then lay members out as bytes, and members reverses that layout. The dynamic LZW packer
// takes ready-made codes instead of content, which lets damaged streams be built. Sample contents
// come from seeded generators, so they repeat from run to run.
constexpr std::size_t HeaderSize = 29;

// The packer's side of the static LZW table: the same slots, hashes and
// placement as the decoder, plus the lookup of a pair along its chain.
class StaticTable {
 public:
  // Single bytes go in first, under predecessor 0xFFFF and in ascending order: a collision moves
  // the later entry, and the slot number is the code.
  explicit StaticTable(bool newHash) : newHash_(newHash) {
    for (int byte = 0; byte < 256; ++byte) place(0xFFFF, byte);
  }
  // Chains of different home slots can merge, so both halves of the pair are compared; a next of 0
  // ends the chain.
  int find(int predecessor, int follower) const {
    int slot = home(predecessor, follower);
    if (!slots_[slot].used) return -1;
    for (;;) {
      const Slot& s = slots_[slot];
      if (s.predecessor == predecessor && s.follower == follower) return slot;
      if (s.next == 0) return -1;
      slot = s.next;
    }
  }
  void add(int predecessor, int follower) {
    // After 3840 additions all 4096 slots are taken; without this stop, place would search for a
    // free slot forever.
    if (additionsLeft_ == 0) return;
    place(predecessor, follower);
    --additionsLeft_;
  }

 private:
  struct Slot {
    bool used = false;
    int follower = 0;
    int next = 0;
    int predecessor = 0;
  };
  int home(int predecessor, int follower) const {
    const unsigned sum = static_cast<unsigned>(predecessor + follower) & 0xFFFF;
    if (newHash_) return static_cast<int>((sum * 15073u) & 0xFFFF) & 0x0FFF;
    const unsigned v = sum | 0x0800;
    return static_cast<int>((v * v) >> 6) & 0x0FFF;
  }
  void place(int predecessor, int follower) {
    int slot = home(predecessor, follower);
    if (slots_[slot].used) {
      int end = slot;
      while (slots_[end].next != 0) end = slots_[end].next;
      // Goes 101 past the chain's end, then on to a free slot. Under the old hash bytes 2 and 65
      // both start at slot 64, so byte 65, placed later, lands in 165.
      slot = (end + 101) & 0x0FFF;
      while (slots_[slot].used) slot = (slot + 1) & 0x0FFF;
      slots_[end].next = slot;
    }
    slots_[slot] = Slot{true, follower, 0, predecessor};
  }
  bool newHash_;
  int additionsLeft_ = 4096 - 256;
  std::array<Slot, 4096> slots_{};
};

}  // namespace

// Packed size comes from the data, but length and CRC are written as the member states them, so a
// test can make them disagree. A name of 13 characters or more leaves no NUL in its field.
std::string header(const Member& member) {
  std::string out;
  out += '\x1A';
  out += static_cast<char>(member.method);
  std::string name = member.name.substr(0, 13);
  name.resize(13, '\0');
  out += name;
  putLong(out, static_cast<std::uint32_t>(member.packed.size()));
  putWord(out, member.date);
  putWord(out, member.time);
  putWord(out, member.crc);
  putLong(out, member.length);
  return out + member.packed;
}

std::string archive(const std::vector<Member>& members, bool endHeader) {
  std::string out;
  for (const Member& member : members) out += header(member);
  if (endHeader) out += std::string("\x1A\x00", 2);
  return out;
}

std::vector<Member> members(std::string_view archive) {
  std::vector<Member> out;
  std::size_t at = 0;
  while (at + HeaderSize <= archive.size() && archive[at] == 0x1A && archive[at + 1] != 0) {
    Member member;
    member.method = static_cast<unsigned char>(archive[at + 1]);
    const std::string_view name = archive.substr(at + 2, 13);
    member.name = std::string(name.substr(0, name.find('\0')));
    const std::uint32_t packed = getLong(archive, at + 15);
    member.date = static_cast<std::uint16_t>(getWord(archive, at + 19));
    member.time = static_cast<std::uint16_t>(getWord(archive, at + 21));
    member.crc = static_cast<std::uint16_t>(getWord(archive, at + 23));
    member.length = getLong(archive, at + 25);
    // substr stops at the end of the bytes: a member cut short keeps what is there, and the loop
    // then ends.
    member.packed = std::string(archive.substr(at + HeaderSize, packed));
    out.push_back(std::move(member));
    at += HeaderSize + packed;
  }
  return out;
}

Member packedMember(std::string name, int method, std::string_view content) {
  Member member;
  member.name = std::move(name);
  member.method = method;
  member.length = static_cast<std::uint32_t>(content.size());
  member.crc = crc16Bitwise(content);
  switch (method) {
    case 1:
    case 2: member.packed = std::string(content); break;
    case 3: member.packed = packRuns(content); break;
    case 5: member.packed = crunchStatic(content, false); break;
    case 6: member.packed = crunchStatic(packRuns(content), false); break;
    case 7: member.packed = crunchStatic(packRuns(content), true); break;
    default: throw std::invalid_argument("no test packer for this method");
  }
  return member;
}

Member wideMember(std::string name) {
  Member member;
  member.name = std::move(name);
  member.method = 8;
  member.packed = literalCodes("hello", 8);
  member.packed[0] = 13;
  member.length = 5;
  member.crc = crc16Bitwise("hello");
  return member;
}

Member loopingMember(std::string name, int decoding, std::uint32_t length) {
  std::vector<int> codes;
  for (int i = 0; i < decoding; ++i) codes.push_back('a' + i % 26);
  codes.push_back(256);
  // The 'A' after the clear brings the next free entry to 257, so 259 names an entry that does not
  // exist yet.
  codes.insert(codes.end(), {'A', 259, 258, 'A', 258});
  Member member;
  member.name = std::move(name);
  member.method = 9;
  member.packed = packDynamicCodes(codes, 9);
  member.length = length;
  return member;
}

std::uint16_t crc16Bitwise(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    // Low bit first: a 1 shifted out folds in 0xA001. The single byte 0x01 gives 0xC0C1.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

std::string packRuns(std::string_view bytes) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const char byte = bytes[i];
    // The marker is escaped one byte at a time and never counted as a run: three of them become 90
    // 00 90 00 90 00.
    if (static_cast<unsigned char>(byte) == 0x90) {
      out += std::string("\x90\x00", 2);
      ++i;
      continue;
    }
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == byte && run < 255) ++run;
    out += byte;
    // The count includes the byte already written and must fit one byte: 300 times x becomes x 90
    // FF x 90 2D. A run of two is written out, as the marker form would take three bytes.
    if (run >= 3) {
      out += '\x90';
      out += static_cast<char>(run);
    } else if (run == 2) {
      out += byte;
    }
    i += run;
  }
  return out;
}

std::string crunchStatic(std::string_view bytes, bool newHash) {
  StaticTable table(newHash);
  std::vector<int> codes;
  if (!bytes.empty()) {
    // Even a single byte needs a lookup, because its code is a slot number: 'A' is 165 under the
    // old hash, not 65.
    int string = table.find(0xFFFF, static_cast<unsigned char>(bytes[0]));
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      const int follower = static_cast<unsigned char>(bytes[i]);
      const int longer = table.find(string, follower);
      if (longer >= 0) {
        string = longer;
        continue;
      }
      codes.push_back(string);
      // Added only once the code of the shorter string is out. AAA gives two codes: A, then the
      // pair AA that was just added.
      table.add(string, follower);
      string = table.find(0xFFFF, follower);
    }
    codes.push_back(string);
  }
  std::string out;
  // Two 12-bit codes share three bytes, high bits first: 0x123 and 0x456 give 12 34 56. A last
  // code without a partner takes two bytes: 0x123 gives 12 30.
  for (std::size_t i = 0; i < codes.size(); i += 2) {
    const int first = codes[i];
    if (i + 1 < codes.size()) {
      const int second = codes[i + 1];
      out += static_cast<char>(first >> 4);
      out += static_cast<char>(((first & 0x0F) << 4) | (second >> 8));
      out += static_cast<char>(second & 0xFF);
    } else {
      out += static_cast<char>(first >> 4);
      out += static_cast<char>((first & 0x0F) << 4);
    }
  }
  return out;
}

std::string packDynamicCodes(const std::vector<int>& codes, int method) {
  const int maxWidth = method == 9 ? 13 : 12;
  const int limit = 1 << maxWidth;
  std::string out;
  if (method == 8) out += '\x0C';
  // Code 256 is the clear code, so entries start at 257. The first code of the stream adds no
  // entry.
  int width = 9, largest = 511, nextFree = 257;
  bool clear = false, first = true;
  std::vector<unsigned char> group;
  int inGroup = 8;   // codes written in the current group; 8 = none open
  auto closeGroup = [&](bool last) {
    if (group.empty()) return;
    std::size_t bytes = group.size();
    // Only the last group is trimmed to the bytes its codes reach: five 9-bit codes are 45 bits,
    // so 6 bytes and not 9.
    if (last) bytes = (static_cast<std::size_t>(inGroup * width) + 7) / 8;
    out.append(reinterpret_cast<const char*>(group.data()), bytes);
    group.clear();
  };
  for (int code : codes) {
    // A group holds up to eight codes of one width and takes width bytes. A new width or a clear
    // ends it early, with its unused bytes still written. The first 256 codes, if none is a clear,
    // move nextFree from 257 to 512 and fill 32 groups of 9 bytes; the next code is 10 bits wide.
    if (clear || inGroup == 8 || nextFree > largest) {
      closeGroup(false);
      if (nextFree > largest) {
        ++width;
        // At full width largest equals limit, which nextFree cannot pass, so the width stops
        // growing.
        largest = width == maxWidth ? limit : (1 << width) - 1;
      }
      if (clear) {
        width = 9;
        largest = 511;
        clear = false;
      }
      group.assign(static_cast<std::size_t>(width), 0);
      inGroup = 0;
    }
    const int at = inGroup * width;
    for (int bit = 0; bit < width; ++bit)
      if (code & (1 << bit)) group[static_cast<std::size_t>((at + bit) / 8)] |= static_cast<unsigned char>(1 << ((at + bit) % 8));
    ++inGroup;
    if (first) {
      first = false;
    } else if (code == 256) {
      // 256 and not 257, because the next code defines no entry yet still counts nextFree up. The
      // clear code itself was written at the old width; the reset waits for the next code.
      nextFree = 256;
      clear = true;
    } else if (nextFree < limit) {
      ++nextFree;
    }
  }
  closeGroup(true);
  return out;
}

std::string literalCodes(std::string_view bytes, int method) {
  std::vector<int> codes;
  for (unsigned char byte : bytes) codes.push_back(byte);
  return packDynamicCodes(codes, method);
}

bool haveProgram(const char* name) { return support::findProgram(name).has_value(); }

std::string runCommand(const std::string& command, int* status) {
  support::Launch launch;
  launch.program = "/bin/sh";
  launch.args = {"sh", "-c", command};
  launch.env = support::currentEnvironment();
  const support::Output out = support::runToEnd(launch, std::nullopt, support::Errors::Inherited);
  // A timeout or a status above 127, as after death by a signal, becomes -1; 127, the shell's
  // answer for a command not found, is passed on.
  if (status) *status = out.timedOut || out.status > 127 ? -1 : out.status;
  return out.output;
}

std::string textSample(std::size_t bytes) {
  static const char* const words[] = {"the ", "archive ", "member ", "holds ", "a ", "string ", "of ", "codes\r\n",
                                      "VORDEL ", "reads ", "every ", "byte ", "back.\r\n"};
  // The standard fixes the numbers mt19937 yields but not those of its distributions, hence the
  // plain remainder below.
  std::mt19937 random(7);
  std::string out;
  while (out.size() < bytes) out += words[random() % 13];
  out.resize(bytes);
  return out;
}

std::string randomBytes(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(bytes, '\0');
  for (char& c : out) c = static_cast<char>(random() & 0xFF);
  return out;
}

std::string skewedBytes(std::size_t bytes, unsigned seed) {
  std::mt19937 random(seed);
  std::string out(bytes, '\0');
  // 8 symbols, weights 1, 2, 4, ... 128.
  for (char& c : out) {
    const unsigned draw = random() % 255;
    int symbol = 7;
    unsigned bound = 128;
    // Walks down from the heaviest symbol, H, adding up weights. A draw of 200 passes the bounds
    // 128 and 192, stops below 224 and gives F; only 254 gives A.
    while (draw >= bound && symbol > 0) {
      --symbol;
      bound += 1u << symbol;
    }
    c = static_cast<char>('A' + symbol);
  }
  return out;
}

std::string runsBetweenNoise(unsigned seed) {
  std::mt19937 random(seed);
  std::string out;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 300; ++j) out += static_cast<char>(random() & 0xFF);
    out += std::string(200, static_cast<char>(random() & 0xFF));
  }
  return out;
}

std::string markerHeavy(std::size_t bytes) {
  std::mt19937 random(11);
  std::string out;
  while (out.size() < bytes) {
    switch (random() % 5) {
      case 0: out += '\x90'; break;
      case 1: out += std::string(1 + random() % 300, '\x90'); break;
      case 2: out += "\x90\x00\x90\x01"; break;
      case 3: out += std::string(1 + random() % 20, 'Z'); break;
      default: out += static_cast<char>(random() & 0xFF);
    }
  }
  out.resize(bytes);
  return out;
}

std::string readHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  // An empty file sets the fail bit of text here, but str() still answers an empty string.
  text << in.rdbuf();
  return text.str();
}

void writeHostFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace arctest
