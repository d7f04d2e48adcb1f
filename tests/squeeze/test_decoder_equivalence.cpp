// The table-driven unsqueeze decoder against a plain decoder that walks the
// node table one bit at a time, on random and damaged streams: the same
// bytes, the same stopping point, the same input consumed, and the same
// state carried past an end code.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "sq_test_support.h"
#include "support/little_endian.h"

namespace {


// The reference: pairs of bytes into a 16-bit buffer, fetched only when a
// bit is needed and none is left; 0xFF for a missing second byte; a child
// not below the node count ends the stream; b 0x90 n is n bytes b.
class ReferenceDecoder {
 public:
  // The last byte delivered is carried over from the stream before: a run
  // at the very start repeats it.
  ReferenceDecoder(std::string data, bool member, std::uint8_t last)
      : data_(std::move(data)), member_(member), last_(last) {}

  int open() {
    if (!member_) {
      if (wordOrFill() != SqMagic) return 1;
      checksum = static_cast<std::uint16_t>(wordOrFill());
      int stored = 0;
      for (;;) {
        unsigned byte = next();
        if (byte > 255) return 3;
        ++stored;
        if (byte == 0 || stored == 13) break;
      }
    }
    unsigned count = wordOrFill();
    if (count > MaxNodes) return 2;
    if (count == 0) return 3;
    for (unsigned i = 0; i < count; ++i) {
      unsigned first = next();
      if (first > 255) return 3;
      nodes_[i][0] = static_cast<std::int16_t>(first | (byteOrFill() << 8));
      nodes_[i][1] = static_cast<std::int16_t>(wordOrFill());
    }
    count_ = static_cast<int>(count);
    return 0;
  }

  unsigned nextByte() {
    if (repeat_ != 0) {
      --repeat_;
      return last_;
    }
    for (;;) {
      int s = symbol();
      if (s < 0) return EndMark;
      if (s != RepeatMarker) return last_ = static_cast<std::uint8_t>(s);
      int t = symbol();
      if (t < 0) return EndMark;
      if (t == 0) return RepeatMarker;
      if (t == 1) continue;
      repeat_ = t - 2;
      return last_;
    }
  }

  std::size_t consumed() const { return position_; }
  std::uint8_t last() const { return last_; }
  std::uint16_t checksum = 0;

 private:
  unsigned next() { return position_ < data_.size() ? static_cast<unsigned char>(data_[position_++]) : EndMark; }
  unsigned byteOrFill() {
    unsigned b = next();
    return b > 255 ? 0xFF : b;
  }
  unsigned wordOrFill() {
    unsigned low = byteOrFill();
    return low | (byteOrFill() << 8);
  }
  int symbol() {
    int node = 0;
    for (;;) {
      if (bitsLeft_ == 0) {
        unsigned first = next();
        if (first > 255) return -1;
        bits_ = first | (byteOrFill() << 8);
        bitsLeft_ = 16;
      }
      int child = nodes_[node][bits_ & 1];
      bits_ >>= 1;
      --bitsLeft_;
      if (child >= count_) return -1;
      if (child >= 0) {
        node = child;
        continue;
      }
      int s = -(child + 1);
      if (s == EndSymbol) return -1;
      return (~static_cast<std::uint16_t>(child)) & 0xFF;
    }
  }

  std::string data_;
  bool member_;
  std::size_t position_ = 0;
  std::int16_t nodes_[MaxNodes][2] = {};
  int count_ = 0;
  unsigned bits_ = 0;
  int bitsLeft_ = 0;
  int repeat_ = 0;
  std::uint8_t last_;
};

// Where two outputs part, for a readable failure.
std::string difference(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return std::to_string(got.size()) + " bytes against " + std::to_string(want.size()) + ", first difference at " +
         std::to_string(i);
}

using support::putWord;

// A node table whose root is entry 0: random merges over a random set of
// leaves (0x90 and the end symbol often among them); skewed merges make
// codes far longer than any lookup table.
std::vector<std::pair<int, int>> randomTree(std::mt19937& random, bool skewed) {
  std::vector<int> items;   // a leaf -(s + 1), or ~k for the k-th merged node
  int leaves = 2 + static_cast<int>(random() % 256);
  for (int i = 0; i < leaves; ++i) items.push_back(-(static_cast<int>(random() % 257) + 1));
  if (random() % 2) items.push_back(-(RepeatMarker + 1));
  if (random() % 4) items.push_back(-(EndSymbol + 1));
  std::vector<std::pair<int, int>> merged;
  while (items.size() > 1) {
    std::size_t a = skewed ? items.size() - 1 : random() % items.size();
    int left = items[a];
    items.erase(items.begin() + static_cast<long>(a));
    std::size_t b = random() % items.size();
    int right = items[b];
    items.erase(items.begin() + static_cast<long>(b));
    merged.emplace_back(left, right);
    items.push_back(~static_cast<int>(merged.size() - 1));
  }
  // Entry 0 is the last merge: merged node k is entry n - 1 - k.
  const int n = static_cast<int>(merged.size());
  std::vector<std::pair<int, int>> table(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    auto [l, r] = merged[static_cast<std::size_t>(k)];
    auto entry = [n](int item) { return item < 0 && item >= -257 ? item : n - 1 - ~item; };
    table[static_cast<std::size_t>(n - 1 - k)] = {entry(l), entry(r)};
  }
  return table;
}

struct Stream {
  std::string bytes;
  bool member = false;
};

Stream randomStream(std::mt19937& random, int round) {
  Stream stream;
  stream.member = round % 5 == 4;
  std::vector<std::pair<int, int>> table = randomTree(random, round % 3 == 2);
  // Damage: children past the count, back to the root or to themselves,
  // odd negative values.
  if (round % 4 == 1) {
    int hits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < hits; ++i) {
      auto& node = table[random() % table.size()];
      int& side = random() % 2 ? node.first : node.second;
      switch (random() % 4) {
        case 0: side = static_cast<int>(table.size() + random() % 300); break;
        case 1: side = 0; break;
        case 2: side = static_cast<int>(random() % table.size()); break;
        default: side = -static_cast<int>(random() % 32768) - 1; break;
      }
    }
  }
  std::string& out = stream.bytes;
  if (!stream.member) {
    putWord(out, SqMagic);
    putWord(out, random() & 0xFFFF);
    out += "RANDOM.DAT";
    out.push_back('\0');
  }
  putWord(out, static_cast<unsigned>(table.size()));
  for (auto [l, r] : table) {
    putWord(out, static_cast<std::uint16_t>(l));
    putWord(out, static_cast<std::uint16_t>(r));
  }
  std::size_t body = 1 + random() % (round % 2 ? 20000 : 300);
  for (std::size_t i = 0; i < body; ++i) out.push_back(static_cast<char>(random() & 0xFF));
  // Truncations, some inside the node table.
  if (round % 7 == 3) out.resize(random() % out.size());
  return stream;
}

class SqDecoderEquivalence : public sqtest::CoderTest {
 protected:
  // Decodes a stream of one 'A' with the decoder given; a stream opened
  // after it starts over with the last byte 0, which a run at its start
  // repeats.
  static std::uint8_t prime(codecs::SqDecoder& decoder) {
    std::string stream;
    putWord(stream, SqMagic);
    putWord(stream, 'A');
    stream += std::string("P") + '\0';
    putWord(stream, 1);
    putWord(stream, static_cast<std::uint16_t>(-('A' + 1)));
    putWord(stream, static_cast<std::uint16_t>(-(EndSymbol + 1)));
    stream += sqtest::bytes({0x02, 0x00});
    testsupport::MemoryInput input(stream, testsupport::Feed::Whole);
    EXPECT_EQ(decoder.openFile(input.input()), codecs::SqOpenFault::None);
    EXPECT_EQ(decoder.get(), static_cast<unsigned>('A'));
    EXPECT_EQ(decoder.get(), codecs::EndOfInput);
    return 0;
  }
};

TEST_F(SqDecoderEquivalence, ByteSourceMatchesTheBitWalkAcrossEndCodes) {
  std::mt19937 random(20261222);
  auto decoder = std::make_unique<codecs::SqDecoder>();
  for (int round = 0; round < 400; ++round) {
    Stream stream = randomStream(random, round);
    const std::uint8_t last = prime(*decoder);
    ReferenceDecoder reference(stream.bytes, stream.member, last);
    testsupport::MemoryInput input(stream.bytes, round % 2 ? testsupport::Feed::Unpleasant : testsupport::Feed::Whole);
    const int opened = static_cast<int>(stream.member ? decoder->openMember(input.input()) : decoder->openFile(input.input()));
    ASSERT_EQ(opened, reference.open()) << "round " << round;
    ASSERT_EQ(input.taken(), reference.consumed()) << "round " << round;
    if (opened != 0) continue;
    // Three end marks: the decoder goes on after an end code as before.
    for (int ends = 0; ends < 3; ++ends) {
      std::string want;
      std::string got;
      for (unsigned b = reference.nextByte(); b <= 255; b = reference.nextByte()) want.push_back(static_cast<char>(b));
      for (unsigned b = decoder->get(); b <= 255; b = decoder->get()) got.push_back(static_cast<char>(b));
      ASSERT_TRUE(got == want) << difference(got, want) << ", round " << round << " end " << ends;
      ASSERT_EQ(input.taken(), reference.consumed()) << "round " << round << " end " << ends;
    }
  }
}

// The block form in pieces of random room, small ones among them, gives
// the same bytes and takes the same input, also after an end code: the
// pairs it looks ahead at in the window are not taken until their bits are.
TEST_F(SqDecoderEquivalence, BlockFormMatchesTheBitWalkAcrossEndCodes) {
  std::mt19937 random(2412);
  auto decoder = std::make_unique<codecs::SqDecoder>();
  std::vector<unsigned char> block(70000);
  for (int round = 0; round < 300; ++round) {
    Stream stream = randomStream(random, round);
    const std::uint8_t last = prime(*decoder);
    ReferenceDecoder reference(stream.bytes, stream.member, last);
    testsupport::MemoryInput input(stream.bytes, round % 3 ? testsupport::Feed::Whole : testsupport::Feed::Unpleasant);
    const int opened = static_cast<int>(stream.member ? decoder->openMember(input.input()) : decoder->openFile(input.input()));
    ASSERT_EQ(opened, reference.open()) << "round " << round;
    if (opened != 0) continue;
    for (int ends = 0; ends < 3; ++ends) {
      std::string want;
      std::string got;
      for (unsigned b = reference.nextByte(); b <= 255; b = reference.nextByte()) want.push_back(static_cast<char>(b));
      for (;;) {
        const std::size_t room = round % 2 ? 1 + random() % 5 : 1 + random() % block.size();
        const std::size_t n = decoder->read(block.data(), room);
        got.append(reinterpret_cast<const char*>(block.data()), n);
        if (n != room) break;
      }
      ASSERT_TRUE(got == want) << difference(got, want) << ", round " << round << " end " << ends;
      ASSERT_EQ(input.taken(), reference.consumed()) << "round " << round << " end " << ends;
    }
  }
}

// decodeToFile writes the same bytes, stops at the same input byte and
// checks the sum, also with an output region of a few bytes, so that runs
// cross its flushes.
TEST_F(SqDecoderEquivalence, FileDecodeMatchesTheBitWalk) {
  std::mt19937 random(1722);
  auto decoder = std::make_unique<codecs::SqDecoder>();
  for (int round = 0; round < 200; ++round) {
    Stream stream = randomStream(random, round);
    if (stream.member) continue;
    const std::uint8_t last = prime(*decoder);
    ReferenceDecoder reference(stream.bytes, false, last);
    testsupport::MemoryInput input(stream.bytes, round % 4 < 2 ? testsupport::Feed::Unpleasant : testsupport::Feed::Whole);
    const int opened = static_cast<int>(decoder->openFile(input.input()));
    ASSERT_EQ(opened, reference.open()) << "round " << round;
    if (opened != 0) continue;
    std::string want;
    std::uint16_t sum = 0;
    for (unsigned b = reference.nextByte(); b <= 255; b = reference.nextByte()) {
      want.push_back(static_cast<char>(b));
      sum = static_cast<std::uint16_t>(sum + b);
    }
    transfer.layOutStreams(store.copyBufferSize);
    if (round % 2) transfer.outputEnd = transfer.outputStart + 1 + static_cast<std::uint32_t>(random() % 9);
    std::uint16_t expected = round % 3 == 0 ? static_cast<std::uint16_t>(sum + 1) : sum;
    int result;
    {
      dos::File out(dos::createFile("C:\\OUT.DAT"));
      ASSERT_TRUE(out.isOpen());
      result = decodeToFile(transfer, *decoder, out.get(), expected);
    }
    EXPECT_EQ(result, expected == sum ? 0 : 1) << "round " << round;
    std::ifstream file(hostPath("OUT.DAT"), std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(got == want) << difference(got, want) << ", round " << round;
    ASSERT_EQ(input.taken(), reference.consumed()) << "round " << round;
  }
}

}  // namespace

namespace {

// encodeBody writes the stream byte for byte as nextPackedByte hands it
// out, also when the output region is a few bytes and flushes mid-code.
class SqEncoderBulkPath : public sqtest::CoderTest {};

TEST_F(SqEncoderBulkPath, WritesWhatThePackerHandsOut) {
  std::mt19937 random(90);
  std::string runs;
  for (int i = 0; i < 3000; ++i) runs.append(1 + random() % 300, static_cast<char>(random() % 4 == 0 ? 0x90 : random() % 7));
  std::string noise;
  for (int i = 0; i < 40000; ++i) noise.push_back(static_cast<char>(random() & 0xFF));
  const std::vector<std::pair<const char*, std::string>> inputs = {
      {"empty", ""},
      {"one byte", "x"},
      {"runs and markers", runs},
      {"noise", noise},
      {"codes of 16 bits", sqtest::chainOfDepth(16).data()},
  };
  for (const auto& [label, data] : inputs) {
    for (std::uint32_t region : {0u, 1u, 3u, 7u}) {
      std::string want = squeeze(data);
      analyse(data);
      input(data);
      std::uint32_t half = store.copyBufferSize / 2;
      transfer.outputStart = transfer.outputPosition = half;
      transfer.outputEnd = region == 0 ? store.copyBufferSize : half + region + 40;
      int result;
      {
        dos::File out(dos::createFile("C:\\BODY.SQ"));
        ASSERT_TRUE(out.isOpen());
        result = sqtest::encodeBody(transfer, out.get(), "T.TXT");
      }
      ASSERT_EQ(result, 0) << label;
      std::ifstream file(hostPath("BODY.SQ"), std::ios::binary);
      std::string got((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      ASSERT_TRUE(got == want) << difference(got, want) << ", " << label << ", region " << region;
    }
  }
}

}  // namespace
