// CrLZH files (76 FD), both generations: the decoder against the test
// packer (long enough to rebuild the tree), the fixed position code, the
// checksum, damaged and cut input, the caller's limit, and a real file.
#include <gtest/gtest.h>

#include <memory>

#include "codec_drive.h"
#include "codecs/crlzh_codes.h"
#include "codecs/crunch_encoder.h"
#include "codecs/packed_file_header.h"
#include "codecs/uncrlzh.h"
#include "support/unpleasant_input.h"

namespace {

using codecs::CrLzhDecoder;
using codecs::CrLzhFault;
using codectest::Bytes;

using codectest::NoLimit;

// Takes a complete file, header included, to its result. A test names only the conditions it
// varies; the rest run without a limit into 4096-byte areas.
auto decode(const Bytes& file, std::uint64_t limit = NoLimit, std::size_t inChunk = 0, std::size_t outArea = 4096) {
  return codectest::decodePackedFile<CrLzhDecoder>(file, limit, inChunk, outArea);
}

// Sets nothing but the generation, so the packer's other defaults stay; a test that must have no
// padding turns it off itself.
codecs::PackedFileOptions generation(int number) {
  codecs::PackedFileOptions options;
  options.generation = number;
  return options;
}

TEST(UnCrLzh, ThePositionCodeIsCanonical) {
  struct Case {
    int upper;
    // The code sits in the top bits of a byte, so neighbours of one length lie 1 << (8 - length)
    // apart: 24 starts at 0xC0 with 7 bits, which puts 47 at 0xC0 + 23 * 2 = 0xEE.
    unsigned firstBits;
    int length;
  };
  // From the format: u 0 is 000, 1 is 0010, 4 is 01010, 63 is 11111111;
  // each group starts where the one before it ends.
  for (const Case c : {Case{0, 0x00, 3}, Case{1, 0x20, 4}, Case{3, 0x40, 4}, Case{4, 0x50, 5}, Case{12, 0x90, 6},
                       Case{24, 0xC0, 7}, Case{47, 0xEE, 7}, Case{48, 0xF0, 8}, Case{63, 0xFF, 8}}) {
    SCOPED_TRACE(c.upper);
    EXPECT_EQ(codecs::CrLzhUpperCodes[static_cast<std::size_t>(c.upper)].firstBits, c.firstBits);
    EXPECT_EQ(codecs::CrLzhUpperCodes[static_cast<std::size_t>(c.upper)].length, c.length);
  }
}

TEST(UnCrLzh, RoundTripsThroughThePacker) {
  for (const int number : {1, 2})
    for (const auto& sample : codectest::roundTripSamples()) {
      SCOPED_TRACE(testing::Message() << "generation " << number << ": " << sample.name);
      const auto result = decode(codecs::crlzhFile(sample.bytes, generation(number)));
      EXPECT_EQ(result.fault, CrLzhFault::None);
      EXPECT_FALSE(result.stalled);
      EXPECT_TRUE(result.bytes == sample.bytes);
    }
}

TEST(UnCrLzh, TheGenerationsCodePositionsApart) {
  const Bytes data = codectest::textBytes(4000, 41);
  Bytes file = codecs::crlzhFile(data, generation(2));
  codecs::PackedHeader header;
  codecs::parsePackedHeader(file, header);
  // The header ends in one-byte fields, so they are reached by counting back from the data: the
  // generation three bytes before it, the check type two.
  file[header.dataOffset - 3] = 0x10;   // read as generation 1
  const auto result = decode(file);
  // Positions misread may end in a fault or merely in other bytes, so only a fault-free and
  // identical result fails.
  EXPECT_FALSE(result.fault == CrLzhFault::None && result.bytes == data);
}

TEST(UnCrLzh, AwkwardChunksGiveTheSameBytes) {
  const Bytes data = codectest::textBytes(70000, 42);
  const Bytes file = codecs::crlzhFile(data, generation(2));
  struct Case {
    std::size_t in, out;
  };
  // Small inputs split codes between refills, and small areas break off a copy that must resume on
  // the next call. Even the largest area, 65536, is less than the 70000 bytes, so no case finishes
  // in one piece.
  for (const Case c : {Case{1, 1}, Case{1, 4096}, Case{7, 13}, Case{4096, 1}, Case{333, 65536}}) {
    SCOPED_TRACE(testing::Message() << "input " << c.in << ", output " << c.out);
    const auto result = decode(file, NoLimit, c.in, c.out);
    EXPECT_EQ(result.fault, CrLzhFault::None);
    EXPECT_TRUE(result.bytes == data);
  }
}

// Every sample, long ones rebuilding the tree many times, through short
// and uneven input windows and output areas.
TEST(UnCrLzh, UnpleasantWindowsAndAreasGiveTheSameBytes) {
  const std::size_t areas[] = {1, 61, 7, 4096, 3, 64, 300};
  for (const auto& sample : codectest::roundTripSamples()) {
    SCOPED_TRACE(sample.name);
    const Bytes file = codecs::crlzhFile(sample.bytes, generation(2));
    codecs::PackedHeader header;
    // An assertion, because the view below is cut at dataOffset, which means nothing after a
    // failed parse.
    ASSERT_EQ(codecs::parsePackedHeader(file, header), codecs::PackedHeaderFault::None);
    // Here the decoder starts behind the header and gets the parsed header through reset. The view
    // only borrows the bytes, so file must outlive input.
    const std::string_view data(reinterpret_cast<const char*>(file.data()) + header.dataOffset, file.size() - header.dataOffset);
    testsupport::MemoryInput input(data, testsupport::Feed::Unpleasant);
    auto decoder = std::make_unique<CrLzhDecoder>();
    decoder->reset(input.input(), header, NoLimit);
    const auto result = codectest::drainInAreas(*decoder, areas);
    EXPECT_EQ(decoder->fault(), CrLzhFault::None);
    EXPECT_FALSE(result.stalled);
    EXPECT_TRUE(result.bytes == sample.bytes);
  }
}

TEST(UnCrLzh, ChecksumAndFaults) {
  const Bytes data = codectest::textBytes(5000, 43);
  Bytes file = codecs::crlzhFile(data, generation(2));
  // Walks back over the padding to the last byte of the sum. This relies on that byte not being
  // 0x1A itself, which matters when the seed or the length of the data changes.
  std::size_t end = file.size();
  while (file[end - 1] == 0x1A) --end;
  file[end - 1] ^= 0x40;
  auto result = decode(file);
  EXPECT_EQ(result.fault, CrLzhFault::BadChecksum);
  // The sum is compared only after the data has gone out, so a wrong one still comes with the
  // complete output.
  EXPECT_TRUE(result.bytes == data);

  codecs::PackedHeader header;
  codecs::parsePackedHeader(file, header);
  file[header.dataOffset - 2] = 1;   // check type CRC-16: no check
  // The sum in the file is still the altered one, so no fault here means that it was not compared
  // at all.
  EXPECT_EQ(decode(file).fault, CrLzhFault::None);

  CrLzhDecoder decoder;
  codectest::ChunkedInput input(data);
  decoder.reset(input.input(), 3, true, NoLimit);
  // An unknown algorithm is refused in reset itself: the decoder is finished before any output is
  // asked for, whatever the input holds.
  EXPECT_TRUE(decoder.finished());
  EXPECT_EQ(decoder.fault(), CrLzhFault::UnknownAlgorithm);
}

TEST(UnCrLzh, CutInputEndsWithAFault) {
  const Bytes data = codectest::textBytes(3000, 44);
  codecs::PackedFileOptions options = generation(2);
  // With padding, a short cut would take off only 0x1A bytes and the file would still decode in
  // full, without the fault expected here.
  options.pad = false;
  codectest::expectCutsEndEarly(
      codecs::crlzhFile(data, options), data, 16, [](const Bytes& cut) { return decode(cut, NoLimit, 5); },
      CrLzhFault::InputEnded);
}

TEST(UnCrLzh, DamagedInputEndsWithinTheLimit) {
  const Bytes data = codectest::textBytes(20000, 45);
  const Bytes file = codecs::crlzhFile(data, generation(1));
  // A flipped bit can make the stream decode to more than its 20000 source bytes; the limit of
  // 30000 leaves room for that and still bounds the run.
  codectest::expectFlipsEndWithin(file, 15, 83, 30000, [](const Bytes& damaged) { return decode(damaged, 30000); });
}

TEST(UnCrLzh, OutputStopsAtTheLimit) {
  const Bytes data = codectest::textBytes(10000, 46);
  const Bytes file = codecs::crlzhFile(data, generation(2));
  codectest::expectStopsAtTheLength(data, [&](std::size_t limit) {
    const auto result = decode(file, limit, 0, 1000);
    // Tells a stop at the limit from an ordinary end of the stream, which could give the same
    // bytes.
    EXPECT_TRUE(result.reachedLimit);
    return result;
  });
}

TEST(UnCrLzh, RealFile) {
  const auto file = codectest::wildFile("Z80EXTRA.LYB");
  if (!file) GTEST_SKIP() << "no ../shared";
  for (const std::size_t chunk : {std::size_t{0}, std::size_t{1}, std::size_t{19}}) {
    const auto result = decode(*file, NoLimit, chunk, chunk == 0 ? 65536 : chunk);
    EXPECT_EQ(result.fault, CrLzhFault::None);
    // There is no unpacked copy to compare with, so the test checks what must hold without one: no
    // fault, output larger than the file, and a whole number of records.
    EXPECT_GT(result.bytes.size(), file->size());
    EXPECT_EQ(result.bytes.size() % 128, 0u) << "CP/M files are whole records";
  }
}

}  // namespace
