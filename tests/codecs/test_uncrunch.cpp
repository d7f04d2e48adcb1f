// Crunched files (76 FE), both generations: the decoder against the test
// packer (resets and null codes included), streams built bit by bit, the
// checksum, damaged and cut input, the caller's limit, and real files.
#include <gtest/gtest.h>

#include <memory>

#include "codec_drive.h"
#include "crunch_walk.h"
#include "codecs/bit_writer.h"
#include "codecs/crunch_encoder.h"
#include "codecs/packed_file_header.h"
#include "codecs/uncrunch.h"
#include "support/unpleasant_input.h"

namespace {

using codecs::CrunchDecoder;
using codecs::CrunchFault;
using codectest::Bytes;

using codectest::NoLimit;

auto decode(const Bytes& file, std::uint64_t limit = NoLimit, std::size_t inChunk = 0, std::size_t outArea = 4096) {
  return codectest::decodePackedFile<CrunchDecoder>(file, limit, inChunk, outArea);
}

struct Variant {
  const char* name;
  codecs::PackedFileOptions options;
};
std::vector<Variant> variants() {
  codecs::PackedFileOptions first;
  first.generation = 1;
  codecs::PackedFileOptions second;
  codecs::PackedFileOptions resets;
  resets.resetAfterFull = 300;
  resets.nullEvery = 97;
  return {{"generation 1", first}, {"generation 2", second}, {"generation 2, resets and nulls", resets}};
}

TEST(Uncrunch, RoundTripsThroughThePacker) {
  for (const Variant& variant : variants())
    for (const auto& sample : codectest::roundTripSamples()) {
      SCOPED_TRACE(testing::Message() << variant.name << ": " << sample.name);
      const Bytes file = codecs::crunchFile(sample.bytes, variant.options);
      const auto result = decode(file);
      EXPECT_EQ(result.fault, CrunchFault::None);
      EXPECT_FALSE(result.stalled);
      EXPECT_TRUE(result.bytes == sample.bytes);
      EXPECT_EQ(result.name, "FILE.TXT");
    }
}

TEST(Uncrunch, AwkwardChunksGiveTheSameBytes) {
  const Bytes data = codectest::textBytes(70000, 31);
  for (const Variant& variant : variants()) {
    const Bytes file = codecs::crunchFile(data, variant.options);
    struct Case {
      std::size_t in, out;
    };
    for (const Case c : {Case{1, 1}, Case{1, 4096}, Case{7, 13}, Case{4096, 1}, Case{333, 65536}}) {
      SCOPED_TRACE(testing::Message() << variant.name << ": input " << c.in << ", output " << c.out);
      const auto result = decode(file, NoLimit, c.in, c.out);
      EXPECT_EQ(result.fault, CrunchFault::None);
      EXPECT_TRUE(result.bytes == data);
    }
  }
}

Bytes handFile(int generation, const std::vector<std::uint32_t>& codes, int width, std::uint16_t sum) {
  Bytes file = {0x76, 0xFE, 'A', '.', 'B', 0, 0x20, static_cast<unsigned char>(generation == 1 ? 0x10 : 0x20), 0, 0};
  codecs::MsbBitWriter bits(file);
  for (const std::uint32_t code : codes) bits.put(code, width);
  file.push_back(static_cast<unsigned char>(sum & 0xFF));
  file.push_back(static_cast<unsigned char>(sum >> 8));
  for (int i = 0; i < 30; ++i) file.push_back(0x1A);
  return file;
}

TEST(Uncrunch, KnownStreams) {
  struct Case {
    const char* name;
    int generation;
    std::vector<std::uint32_t> codes;
    std::string expected;
  };
  const Case cases[] = {
      // A, B (260 = AB), a null, 260 (261 = BA), 262 before it exists (ABA),
      // a reset,
      // C, the end; all at 9 bits.
      {"generation 2", 2, {'A', 'B', 258, 260, 262, 257, 'C', 256}, "ABABABAC"},
      // 'x' 0x90 4 is four x, and the marker's count may come in the next
      // string: 'y' 0x90 then (after a reset) 3.
      {"run expansion across strings", 2, {'x', 0x90, 4, 'y', 0x90, 257, 3, 256}, "xxxxyyy"},
      // Byte 0 sits in slot 0x800; byte 1 hashes to slot 0, which is taken,
      // so it goes 101 further on, to 0x65.
      {"generation 1", 1, {0x800, 0x65, 0}, std::string("\0\1", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint16_t sum = codectest::sum16(codectest::bytesOf(c.expected));
    const auto result = decode(handFile(c.generation, c.codes, c.generation == 1 ? 12 : 9, sum));
    EXPECT_EQ(result.fault, CrunchFault::None);
    EXPECT_EQ(std::string(result.bytes.begin(), result.bytes.end()), c.expected);
  }
}

TEST(Uncrunch, ChecksumAndFaults) {
  const Bytes data = codectest::textBytes(5000, 32);
  Bytes file = codecs::crunchFile(data, {});
  // The sum sits just before the padding.
  std::size_t end = file.size();
  while (file[end - 1] == 0x1A) --end;
  file[end - 2] ^= 1;
  auto result = decode(file);
  EXPECT_EQ(result.fault, CrunchFault::BadChecksum);
  EXPECT_TRUE(result.bytes == data);

  // Check type 1 is decoded without a check.
  codecs::PackedHeader header;
  codecs::parsePackedHeader(file, header);
  file[header.dataOffset - 2] = 1;
  result = decode(file);
  EXPECT_EQ(result.fault, CrunchFault::None);

  // A first code beyond the table, and one naming the string just defined
  // with nothing before it.
  EXPECT_EQ(decode(handFile(2, {300}, 9, 0)).fault, CrunchFault::BadCode);
  EXPECT_EQ(decode(handFile(2, {260}, 9, 0)).fault, CrunchFault::BadCode);
  EXPECT_EQ(decode(handFile(1, {0x123}, 12, 0)).fault, CrunchFault::BadCode);

  CrunchDecoder decoder;
  codectest::ChunkedInput input(data);
  decoder.reset(input.input(), 3, true, NoLimit);
  EXPECT_TRUE(decoder.finished());
  EXPECT_EQ(decoder.fault(), CrunchFault::UnknownAlgorithm);
}

TEST(Uncrunch, CutInputEndsWithAFault) {
  const Bytes data = codectest::textBytes(3000, 33);
  for (const Variant& variant : variants()) {
    codecs::PackedFileOptions options = variant.options;
    options.pad = false;
    SCOPED_TRACE(variant.name);
    codectest::expectCutsEndEarly(
        codecs::crunchFile(data, options), data, 16, [](const Bytes& cut) { return decode(cut, NoLimit, 5); },
        CrunchFault::InputEnded);
  }
}

TEST(Uncrunch, DamagedInputEndsWithinTheLimit) {
  const Bytes data = codectest::textBytes(20000, 34);
  for (const Variant& variant : variants()) {
    const Bytes file = codecs::crunchFile(data, variant.options);
    codectest::expectFlipsEndWithin(file, 15, 83, 30000, [](const Bytes& damaged) { return decode(damaged, 30000); });
  }
}

TEST(Uncrunch, OutputStopsAtTheLimit) {
  const Bytes data = codectest::textBytes(10000, 35);
  const Bytes file = codecs::crunchFile(data, {});
  codectest::expectStopsAtTheLength(data, [&](std::size_t limit) {
    const auto result = decode(file, limit, 0, 1000);
    EXPECT_TRUE(result.reachedLimit);
    return result;
  });
  const auto whole = decode(file, data.size() + 1);
  EXPECT_FALSE(whole.reachedLimit);
  EXPECT_EQ(whole.fault, CrunchFault::None);
}

// The block decoder against the plain walk: inputs that fill the table and
// go on reassigning, reset it early and often, hold null codes, long
// strings (copied in many moves), many run markers, damage and a cut; the
// input through the unpleasant feed and the output in areas of awkward
// sizes.
struct WalkCase {
  std::string name;
  Bytes file;
};
std::vector<WalkCase> walkCases() {
  Bytes longStrings;
  // Each string of the LZW stage one longer than the last: strings of
  // hundreds of bytes, the last of each table far beyond one move.
  for (std::size_t i = 0; longStrings.size() < 400000; ++i) longStrings.push_back("abcab"[i % 5]);
  Bytes markers = codectest::randomBytes(60000, 41);
  for (unsigned char& byte : markers) byte = "\x90\x90\x00x"[byte % 4];
  const Bytes text = codectest::textBytes(300000, 42);
  codecs::PackedFileOptions plain;
  codecs::PackedFileOptions early;
  early.resetAfterFull = 1;
  early.nullEvery = 5;
  codecs::PackedFileOptions often;
  often.resetAfterFull = 300;
  often.nullEvery = 97;
  std::vector<WalkCase> cases = {
      {"text, full table", codecs::crunchFile(text, plain)},
      {"text, reset at once when full, nulls", codecs::crunchFile(text, early)},
      {"text, resets and nulls", codecs::crunchFile(text, often)},
      {"random", codecs::crunchFile(codectest::randomBytes(120000, 43), plain)},
      {"long strings", codecs::crunchFile(longStrings, plain)},
      {"long strings, resets", codecs::crunchFile(longStrings, often)},
      {"run markers", codecs::crunchFile(markers, often)},
  };
  const Bytes good = codecs::crunchFile(text, often);
  for (const std::size_t at : {std::size_t{40}, good.size() / 3, good.size() / 2, good.size() - 200}) {
    Bytes damaged = good;
    damaged[at] ^= 0x10;
    cases.push_back({"damaged at " + std::to_string(at), damaged});
  }
  cases.push_back({"cut", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))});
  return cases;
}

struct FastResult {
  Bytes bytes;
  CrunchFault fault;
  bool reachedLimit;
};
FastResult decodeUnpleasant(CrunchDecoder& decoder, const Bytes& file, std::size_t area,
                            std::uint64_t limit = NoLimit) {
  codecs::PackedHeader header;
  EXPECT_EQ(codecs::parsePackedHeader(file, header), codecs::PackedHeaderFault::None);
  testsupport::MemoryInput input(std::string_view(reinterpret_cast<const char*>(file.data()) + header.dataOffset,
                                                  file.size() - header.dataOffset),
                                 testsupport::Feed::Unpleasant, static_cast<unsigned>(file.size()));
  decoder.reset(input.input(), header, limit);
  const codectest::Drained drained = codectest::drain(decoder, area);
  EXPECT_FALSE(drained.stalled);
  return {drained.bytes, decoder.fault(), decoder.reachedLimit()};
}

codectest::WalkResult walk(const Bytes& file) {
  codecs::PackedHeader header;
  codecs::parsePackedHeader(file, header);
  return codectest::walkUncrunch2(std::span(file).subspan(header.dataOffset));
}

TEST(Uncrunch, BlocksGiveWhatThePlainWalkGives) {
  auto decoder = std::make_unique<CrunchDecoder>();
  for (const WalkCase& c : walkCases()) {
    const codectest::WalkResult expected = walk(c.file);
    for (const std::size_t area : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
      SCOPED_TRACE(testing::Message() << c.name << ", output area " << area);
      const FastResult result = decodeUnpleasant(*decoder, c.file, area);
      EXPECT_EQ(result.fault, expected.fault);
      EXPECT_EQ(result.bytes.size(), expected.bytes.size());
      EXPECT_TRUE(result.bytes == expected.bytes);
    }
  }
}

// Decoded ahead, the end code is still not taken before the bytes ahead of
// it have gone out: a limit of exactly the output stops it unchecked, and
// what stops within a block (a fault) is seen only after the bytes before.
TEST(Uncrunch, ALimitOfExactlyTheOutputStopsBeforeTheEnd) {
  const Bytes data = codectest::textBytes(100000, 44);
  const Bytes file = codecs::crunchFile(data, {});
  auto decoder = std::make_unique<CrunchDecoder>();
  FastResult result = decodeUnpleasant(*decoder, file, 4096, data.size());
  EXPECT_TRUE(result.reachedLimit);
  EXPECT_EQ(result.fault, CrunchFault::None);
  EXPECT_TRUE(result.bytes == data);

  Bytes damaged = file;
  damaged[damaged.size() / 2] ^= 0x04;
  const codectest::WalkResult expected = walk(damaged);
  ASSERT_NE(expected.fault, CrunchFault::None);
  result = decodeUnpleasant(*decoder, damaged, 4096, expected.bytes.size());
  EXPECT_TRUE(result.reachedLimit);
  EXPECT_EQ(result.fault, CrunchFault::None);
  EXPECT_TRUE(result.bytes == expected.bytes);
}

// One decoder through members one after another, as M takes a library's:
// nothing of a member before (its strings, its table, a fault, a limit)
// changes the next one's bytes.
TEST(Uncrunch, MembersOneAfterAnotherDecodeAsAlone) {
  const Bytes text = codectest::textBytes(49152, 45);
  const Bytes other = codectest::textBytes(49152, 46);
  codecs::PackedFileOptions first;
  first.generation = 1;
  codecs::PackedFileOptions often;
  often.resetAfterFull = 50;
  const Bytes whole = codecs::crunchFile(text, {});
  struct Member {
    const char* name;
    Bytes file;
    std::uint64_t limit;
  };
  const Member members[] = {
      {"text", whole, NoLimit},
      {"the same text cut short", Bytes(whole.begin(), whole.begin() + 9000), NoLimit},
      {"other text, stopped by the limit", codecs::crunchFile(other, {}), 30000},
      {"other text", codecs::crunchFile(other, {}), NoLimit},
      {"generation 1", codecs::crunchFile(other, first), NoLimit},
      {"text, resets", codecs::crunchFile(text, often), NoLimit},
      {"text again", whole, NoLimit},
  };
  auto shared = std::make_unique<CrunchDecoder>();
  for (const Member& member : members) {
    SCOPED_TRACE(member.name);
    auto alone = std::make_unique<CrunchDecoder>();
    const FastResult expected = decodeUnpleasant(*alone, member.file, 4096, member.limit);
    const FastResult result = decodeUnpleasant(*shared, member.file, 4096, member.limit);
    EXPECT_EQ(result.fault, expected.fault);
    EXPECT_EQ(result.reachedLimit, expected.reachedLimit);
    EXPECT_TRUE(result.bytes == expected.bytes);
  }
}

TEST(Uncrunch, RealFiles) {
  struct Case {
    const char* file;
    std::size_t length;
  };
  for (const Case c : {Case{"FORTH-79.TZT", 0}, Case{"RCPM0593.LZT", 0}}) {
    const auto file = codectest::wildFile(c.file);
    if (!file) GTEST_SKIP() << "no ../shared";
    SCOPED_TRACE(c.file);
    for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{19}}) {
      const auto result = decode(*file, NoLimit, chunk, chunk == 0 ? 65536 : chunk);
      EXPECT_EQ(result.fault, CrunchFault::None);
      EXPECT_GT(result.bytes.size(), file->size());
      EXPECT_EQ(result.bytes.size() % 128, 0u) << "CP/M files are whole records";
    }
  }
}

TEST(Uncrunch, RealLibraryMembers) {
  const auto library = codectest::wildFile("AUTOKMD.LBR");
  if (!library) GTEST_SKIP() << "no ../shared";
  int crunched = 0;
  for (const auto& member : codectest::lbrMembers(*library)) {
    if (member.bytes.size() < 2 || member.bytes[0] != 0x76 || member.bytes[1] != 0xFE) continue;
    SCOPED_TRACE(member.name);
    ++crunched;
    const auto result = decode(member.bytes);
    EXPECT_EQ(result.fault, CrunchFault::None);
    EXPECT_FALSE(result.bytes.empty());
  }
  EXPECT_GE(crunched, 4);
}

}  // namespace
