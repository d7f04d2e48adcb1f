// The unsqueeze decoder: reads the SQ header into the caller's work area,
// then decodes the bit stream through a lookup table built from the node
// table (codes of up to TableBits bits in one step, the rest bit by bit)
// and expands the run coding.
//
// Input is fetched as it was written, in pairs of bytes into a 16-bit bit
// buffer, and never earlier than the bit walk needs it: the bytes after the
// end code belong to the caller. A bit stream of odd length therefore has
// its last byte fetched together with the byte after it (the first byte of
// the trailer): the unsqueezing copy allows for that when it reads the
// trailer.
#include "squeeze/unsqueeze_decoder.h"

#include <cstring>
#include <type_traits>

#include "catalogue/catalogue.h"
#include "catalogue/stored_names.h"

namespace {

constexpr unsigned MissingByte = 0xFF;   // what an input that has ended reads as
constexpr int NameArea = 14;             // 13 characters and a NUL

struct Decoder {
  ByteSource input = readByte;
  const std::int16_t (*nodes)[2] = nullptr;
  int nodeCount = 0;
  std::uint32_t bits = 0;      // the bit buffer, next bit lowest; 0 above bitsLeft
  int bitsLeft = 0;            // 0..27
  std::uint8_t repeat = 0;     // copies of the last byte still to deliver
  std::uint8_t last = 0;       // the last byte delivered (not reset per stream)
};
Decoder decoder;
ByteSource pendingInput = readByte;

constexpr int EndOfData = -1;

// The lookup table: for every pattern of the next TableBits bits (next bit
// lowest), what the walk from the root makes of it. A walk that ends within
// the pattern gives its symbol (or EndOfData) and the bits it took; one that
// does not gives the node reached after all TableBits bits.
constexpr int TableBits = 12;
constexpr unsigned TableSize = 1u << TableBits;
constexpr unsigned TableMask = TableSize - 1;
enum class StepKind : std::uint8_t { Symbol, End, Node };
struct TableEntry {
  std::int16_t value = 0;     // the symbol, or the node reached
  std::uint8_t length = 0;    // bits taken
  StepKind kind = StepKind::Node;   // length 0, node 0: all to the bit walk
};
TableEntry table[TableSize];
bool tableBuilt = false;

// Every pattern to the bit walk: the table of a stream that did not open.
void clearTable() {
  if (!tableBuilt) return;
  for (TableEntry& entry : table) entry = TableEntry{};
  tableBuilt = false;
}

// The symbol that a child of the table gives, EndOfData included; the
// child is a leaf (negative) or outside the table read.
int leafValue(int child) {
  if (child >= 0) return EndOfData;
  // A leaf -(s + 1): EndSymbol is -257 (0xFEFF); the others give their
  // symbol as the complement of the low byte.
  std::uint16_t leaf = static_cast<std::uint16_t>(child);
  if ((leaf >> 8) == 0xFE) return EndOfData;
  return (~leaf) & 0xFF;
}

void fillEnding(unsigned pattern, int depth, int value) {
  TableEntry entry;
  entry.length = static_cast<std::uint8_t>(depth);
  if (value == EndOfData) {
    entry.kind = StepKind::End;
  } else {
    entry.kind = StepKind::Symbol;
    entry.value = static_cast<std::int16_t>(value);
  }
  for (unsigned high = 0; high < (TableSize >> depth); ++high) table[pattern | (high << depth)] = entry;
}

// Fills the entries of every pattern that starts with the depth bits of
// pattern, which lead from the root to node. The depth is bounded by
// TableBits, so a node table with cycles is walked a bounded number of times.
void fillFrom(int node, int depth, unsigned pattern) {
  for (int branch = 0; branch < 2; ++branch) {
    int child = decoder.nodes[node][branch];
    unsigned next = pattern | (static_cast<unsigned>(branch) << depth);
    if (child < 0 || child >= decoder.nodeCount) {
      fillEnding(next, depth + 1, leafValue(child));
    } else if (depth + 1 == TableBits) {
      table[next] = TableEntry{static_cast<std::int16_t>(child), TableBits, StepKind::Node};
    } else {
      fillFrom(child, depth + 1, next);
    }
  }
}

// The counted input: readByte, no more than *countdown bytes, counting them
// down (an archive member bounded by its packed size).
std::uint32_t* countdown = nullptr;
std::uint32_t* pendingCountdown = nullptr;
inline unsigned countedByte() {
  if (*countdown == 0) return EndMark;
  --*countdown;
  return readByte();
}

// The next input byte; the byte reader of the input handle and the counted
// input, the usual sources, are taken inline.
inline unsigned fetch() {
  if (decoder.input == readByte) return readByte();
  if (decoder.input == countedByte) return countedByte();
  return decoder.input();
}

// What the bit stream is read through: any source (fetch), or one known
// for a whole block, so that the choice is made once per block instead of
// once per byte.
struct FetchAny {
  unsigned operator()() const { return fetch(); }
};
struct FetchCounted {
  unsigned operator()() const { return countedByte(); }
};
struct FetchReadByte {
  unsigned operator()() const { return readByte(); }
};

// A byte of a field whose end is not tested: an input that has ended
// reads as 0xFF.
template <class Fetch = FetchAny>
inline unsigned byteOrFill(Fetch fetch = {}) {
  unsigned byte = fetch();
  return byte > 255 ? MissingByte : byte;
}

// A pair of the bit stream: its first byte low, or NoPair when the input
// has ended at the first byte; a missing second byte reads as 0xFF.
constexpr unsigned NoPair = 0x10000;

template <class Fetch>
inline unsigned fetchPair(Fetch fetch) {
  // Through a known source, both bytes at hand in the input region (and
  // within the count) are taken in one step.
  constexpr bool counted = std::is_same_v<Fetch, FetchCounted>;
  if constexpr (counted || std::is_same_v<Fetch, FetchReadByte>) {
    const std::uint32_t at = transfer.inputPosition;
    if (at < transfer.inputCount && transfer.inputCount - at >= 2 && (!counted || *countdown >= 2)) {
      if constexpr (counted) *countdown -= 2;
      transfer.inputPosition = at + 2;
      return transfer.data[at] | (static_cast<unsigned>(transfer.data[at + 1]) << 8);
    }
  }
  const unsigned first = fetch();
  if (first > 255) return NoPair;
  return first | (byteOrFill(fetch) << 8);
}

unsigned wordOrFill() {
  unsigned low = byteOrFill();
  return low | (byteOrFill() << 8);
}

// The next symbol of the bit stream: a byte value 0..255, or EndOfData at
// the end symbol, at the end of the input, or at a child that points
// outside the table read.
// The bit buffer as a caller holds it in locals while it decodes.
struct BitState {
  std::uint32_t bits;
  int bitsLeft;
};

template <class Fetch>
inline int nextSymbol(BitState& state, Fetch fetch) {
  // The bit buffer is worked in locals and written back when the symbol is
  // complete or the input ends.
  std::uint32_t bits = state.bits;
  int bitsLeft = state.bitsLeft;
  if (bitsLeft == 0) {
    const unsigned pair = fetchPair(fetch);
    if (pair == NoPair) {
      state.bitsLeft = 0;
      return EndOfData;
    }
    bits = pair;
    bitsLeft = 16;
  }
  // The bits above bitsLeft are 0, so an entry that takes no more than
  // bitsLeft bits is the walk of the bits at hand. One that takes more
  // means the walk runs past them: it would fetch the next pair once they
  // are used up, so the pair is fetched now and put above them.
  const TableEntry* entry = &table[bits & TableMask];
  if (entry->length > bitsLeft) {
    const unsigned pair = fetchPair(fetch);
    if (pair == NoPair) {
      state.bits = 0;
      state.bitsLeft = 0;
      return EndOfData;
    }
    bits |= pair << bitsLeft;
    bitsLeft += 16;
    entry = &table[bits & TableMask];
  }
  bits >>= entry->length;
  bitsLeft -= entry->length;
  if (entry->kind == StepKind::Symbol) {
    state.bits = bits;
    state.bitsLeft = bitsLeft;
    return entry->value;
  }
  if (entry->kind == StepKind::End) {
    state.bits = bits;
    state.bitsLeft = bitsLeft;
    return EndOfData;
  }
  // The bit walk: a code longer than the table.
  int node = entry->value;
  for (;;) {
    if (bitsLeft == 0) {
      const unsigned pair = fetchPair(fetch);
      if (pair == NoPair) {
        state.bits = 0;
        state.bitsLeft = 0;
        return EndOfData;
      }
      bits = pair;
      bitsLeft = 16;
    }
    int branch = bits & 1;
    bits >>= 1;
    --bitsLeft;
    int child = decoder.nodes[node][branch];
    if (child >= 0 && child < decoder.nodeCount) {
      node = child;
      continue;
    }
    state.bits = bits;
    state.bitsLeft = bitsLeft;
    return leafValue(child);
  }
}

// The symbol after the bit buffer kept in the decoder.
int nextSymbol() {
  BitState state{decoder.bits, decoder.bitsLeft};
  int symbol = nextSymbol(state, FetchAny{});
  decoder.bits = state.bits;
  decoder.bitsLeft = state.bitsLeft;
  return symbol;
}

}  // namespace

void setSqueezedInput(ByteSource source) {
  pendingInput = source != nullptr ? source : readByte;
  pendingCountdown = nullptr;
}

void setSqueezedCountedInput(std::uint32_t& left) {
  pendingInput = countedByte;
  pendingCountdown = &left;
}

int openSqueezed(SqWorkArea& work, SqueezedInfo& info) {
  decoder.input = pendingInput;
  countdown = pendingCountdown;
  pendingInput = readByte;
  pendingCountdown = nullptr;
  decoder.bitsLeft = 0;
  decoder.repeat = 0;
  decoder.nodes = work.nodes;
  decoder.nodeCount = 0;
  clearTable();

  const bool member = zoomState != 0;
  std::uint16_t checksum = 0;
  if (!member) {
    if (wordOrFill() != SqMagic) return 1;
    checksum = static_cast<std::uint16_t>(wordOrFill());
    // After 13 characters without a NUL the name is cut there, and the
    // next field starts with the byte after them.
    int stored = 0;
    for (;;) {
      unsigned byte = decoder.input();
      if (byte > 255) return 3;
      work.name[stored++] = static_cast<char>(byte);
      if (byte == 0) break;
      if (stored == NameArea - 1) {
        work.name[stored] = '\0';
        break;
      }
    }
  }

  unsigned count = wordOrFill();
  if (count > MaxNodes) return 2;
  if (count == 0) return 3;
  for (unsigned i = 0; i < count; ++i) {
    unsigned first = decoder.input();
    if (first > 255) return 3;
    work.nodes[i][0] = static_cast<std::int16_t>(first | (byteOrFill() << 8));
    work.nodes[i][1] = static_cast<std::int16_t>(wordOrFill());
  }
  decoder.nodeCount = static_cast<int>(count);
  fillFrom(0, 0, 0);
  tableBuilt = true;

  if (!member) {
    info.storedName = work.name;
    info.storedChecksum = checksum;
  }
  return 0;
}

unsigned nextUnsqueezedByte() {
  if (decoder.repeat != 0) {
    --decoder.repeat;
    return decoder.last;
  }
  for (;;) {
    int s = nextSymbol();
    if (s == EndOfData) return EndMark;
    if (s != RepeatMarker) {
      decoder.last = static_cast<std::uint8_t>(s);
      return decoder.last;
    }
    int t = nextSymbol();
    if (t == EndOfData) return EndMark;
    // A literal 0x90 leaves the last byte alone, so a run after it repeats
    // the byte before it.
    if (t == 0) return RepeatMarker;
    // b 0x90 t is t bytes b: b went out before the marker, one goes now.
    // A count of 1 is a run already complete (never written by the
    // encoder): go on with the next symbol.
    if (t == 1) continue;
    decoder.repeat = static_cast<std::uint8_t>(t - 2);
    return decoder.last;
  }
}

namespace {

// unsqueezeBlock through one kind of input.
template <class Fetch>
std::size_t unsqueezeBlockWith(unsigned char* out, std::size_t room, Fetch fetch) {
  BitState bits{decoder.bits, decoder.bitsLeft};
  std::uint8_t repeat = decoder.repeat;
  std::uint8_t last = decoder.last;
  std::size_t written = 0;
  // The copies a run still owes, up to what room allows.
  auto payRun = [&] {
    const std::size_t part = room - written < repeat ? room - written : repeat;
    std::memset(out + written, last, part);
    written += part;
    repeat = static_cast<std::uint8_t>(repeat - part);
  };
  if (repeat != 0) payRun();
  while (written < room) {
    const int s = nextSymbol(bits, fetch);
    if (s == EndOfData) break;
    if (s != RepeatMarker) {
      last = static_cast<std::uint8_t>(s);
      out[written++] = last;
      continue;
    }
    const int t = nextSymbol(bits, fetch);
    if (t == EndOfData) break;
    if (t == 0) {
      out[written++] = RepeatMarker;   // the last byte stays
    } else if (t != 1) {
      repeat = static_cast<std::uint8_t>(t - 2);
      out[written++] = last;
      if (repeat != 0) payRun();
    }
  }
  decoder.bits = bits.bits;
  decoder.bitsLeft = bits.bitsLeft;
  decoder.repeat = repeat;
  decoder.last = last;
  return written;
}

}  // namespace

std::size_t unsqueezeBlock(unsigned char* out, std::size_t room) {
  if (decoder.input == countedByte) return unsqueezeBlockWith(out, room, FetchCounted{});
  if (decoder.input == readByte) return unsqueezeBlockWith(out, room, FetchReadByte{});
  return unsqueezeBlockWith(out, room, FetchAny{});
}

// The whole stream into the output region, a region full at a time,
// flushed each time it fills: the same bytes, flushes and stopping point as
// nextUnsqueezedByte called until it ends, without a call per byte.
int decodeToFile(dos::Handle out, std::uint16_t checksum) {
  transfer.outputHandle = out;
  std::uint32_t sum = 0;
  for (;;) {
    const std::uint32_t position = transfer.outputPosition;
    const std::uint32_t room = position < transfer.outputEnd ? transfer.outputEnd - position : 0;
    unsigned char* const block = transfer.data + position;
    const std::size_t got = unsqueezeBlock(block, room);
    // A region holds less than 64 K bytes of at most 255 each: no overflow.
    std::uint32_t blockSum = 0;
    for (std::size_t i = 0; i < got; ++i) blockSum += block[i];
    sum += blockSum;
    transfer.outputPosition = position + static_cast<std::uint32_t>(got);
    if (got != room) break;   // the stream has ended
    if (!flushOutput()) return 2;
  }
  if (!flushOutput()) return 2;
  return static_cast<std::uint16_t>(sum) == checksum ? 0 : 1;
}

std::string_view storedNameTail(const char* storedName) {
  if (storedName == nullptr) return {};
  std::string_view name(storedName);
  std::size_t cut = name.find_last_of("\\/:");
  if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
  return name;
}

std::string storedFileName(const char* storedName) {
  // Cleaned first: a byte with bit 7 set stands for its low bits in a host
  // name, so "\xAE" is a dot and "\xC3ON" the console.
  std::string name = cleanedFileName(storedNameTail(storedName));
  if (name == "." || name == "..") return {};
  // A stored name that is a device (CON, NUL or PRN, with any extension)
  // would send the data to the console, nowhere or the printer instead of
  // into a file: such a header is as unusable as an empty name.
  std::string_view stem = std::string_view(name).substr(0, name.find('.'));
  for (std::string_view device : {"CON", "NUL", "PRN"}) {
    bool same = stem.size() == device.size();
    for (std::size_t i = 0; same && i < stem.size(); ++i)
      same = (stem[i] & ~0x20) == device[i];
    if (same) return {};
  }
  return name;
}
