// LZH member headers at levels 0, 1 and 2, the walk over an archive, the
// search past a self-extractor's stub, and the real archives of the time
// (skipped when ../shared is absent).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "arc/lzh_header.h"
#include "codecs/codec_support.h"
#include "codecs/crc16.h"
#include "codecs/lh1_decoder.h"
#include "codecs/lh_static_decoder.h"
#include "support/little_endian.h"
#include "support/lzh_builder.h"

namespace {

using codec_test::Bytes;
using lzhtest::Member;

// The span views the string's own bytes without a copy, so the string must outlive it and must not
// be resized while the span is in use.
std::span<const unsigned char> spanOf(const std::string& bytes) {
  return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

LzhFault parse(const std::string& bytes, LzhHeader& header) { return parseLzhHeader(spanOf(bytes), header); }

// The archive image as the walk reads it.
LzhReadAt readerOf(const std::string& image) {
  // The image is captured by reference: the string handed to readerOf must live as long as the
  // returned reader.
  return [&image](std::uint64_t offset, std::span<unsigned char> into) -> std::size_t {
    // This test must come before the subtraction below, which would wrap round to a huge unsigned
    // count for an offset past the end.
    if (offset >= image.size()) return 0;
    // A read across the end is cut to what is left: 64 bytes asked for at offset 90 of a 100-byte
    // image give 10.
    const std::size_t count = std::min<std::size_t>(into.size(), image.size() - offset);
    std::copy_n(image.data() + offset, count, into.data());
    return count;
  };
}

// What a finished walk leaves behind: the members in archive order, why it stopped, the fault if a
// bad header stopped it, and the offset where it stood.
struct Walked {
  std::vector<LzhMember> members;
  LzhStop stop = LzhStop::Walking;
  LzhFault fault = LzhFault::None;
  // At an end byte this is the offset of that byte itself. After a member whose data the file
  // cuts, it is where that data should have ended, which lies past the image.
  std::uint64_t offset = 0;
};

// Runs the walk until next() answers false and only then reads stop, fault and offset, which
// describe the end of the walk. The start may lie past a stub, as the self-extractor test uses it.
Walked walk(const std::string& image, std::uint64_t start = 0) {
  Walked out;
  LzhWalk w(readerOf(image), start);
  LzhMember m;
  while (w.next(m)) out.members.push_back(m);
  out.stop = w.stop();
  out.fault = w.fault();
  out.offset = w.offset();
  return out;
}

// A member's data decoded by its method, with the decoders the zoom uses.
Bytes unpack(const LzhHeader& h, std::span<const unsigned char> packed) {
  // The length comes from the header, as the packed data is decoded up to a known original size.
  // The caller passes the packed bytes alone, or a span that runs from them to the end of the
  // image.
  const std::uint64_t length = h.originalSize;
  switch (h.method) {
    case LzhMethod::Lh0:
      // A stored member's packed bytes are its content, so nothing is decoded.
      return Bytes(packed.begin(), packed.end());
    case LzhMethod::Lh1: {
      auto d = std::make_unique<codecs::Lh1Decoder>();
      auto r = codec_test::decodeWith(*d, packed, [&](auto& x, codecs::ByteInput& in) { x.reset(in, length); });
      // EXPECT and not ASSERT: a fatal assertion needs a function that returns void. On a fault
      // the bytes decoded so far still go back, and the caller's comparison reports them too.
      EXPECT_EQ(r.fault, codecs::Lh1Fault::None) << h.path;
      return r.bytes;
    }
    case LzhMethod::Lh4:
    case LzhMethod::Lh5:
    case LzhMethod::Lh6:
    case LzhMethod::Lh7: {
      // The four methods share one decoder, which is told the variant at reset. The last arm needs
      // no test of its own, because the case labels let only Lh7 reach it.
      const codecs::LhMethod method = h.method == LzhMethod::Lh4   ? codecs::LhMethod::Lh4
                                      : h.method == LzhMethod::Lh5 ? codecs::LhMethod::Lh5
                                      : h.method == LzhMethod::Lh6 ? codecs::LhMethod::Lh6
                                                                   : codecs::LhMethod::Lh7;
      auto d = std::make_unique<codecs::LhStaticDecoder>();
      auto r = codec_test::decodeWith(*d, packed,
                                      [&](auto& x, codecs::ByteInput& in) { x.reset(in, length, method); });
      EXPECT_EQ(r.fault, codecs::LhFault::None) << h.path;
      return r.bytes;
    }
    case LzhMethod::Directory:
    case LzhMethod::Other:
      break;
  }
  // Reached for a directory entry and for a method without a decoder. Callers that may meet a
  // directory must skip it first, or the test fails here.
  ADD_FAILURE() << "no decoder for " << h.methodText();
  return {};
}

// Seeds give members different text by shifting the start: text(3000, 1) asks for 3001 bytes and
// drops the first, which leaves 3000.
std::string text(std::size_t size, unsigned seed) {
  const Bytes bytes = codec_test::textBytes(size + seed);
  return std::string(bytes.begin() + seed, bytes.end());
}

// Sets the four values most tests need; the date, time, attribute and CRC switches keep the
// builder's defaults until a test changes them.
Member make(int level, std::string method, std::string name, std::string content) {
  Member m;
  m.level = level;
  m.method = std::move(method);
  m.name = std::move(name);
  m.content = std::move(content);
  return m;
}

// ---------------------------------------------------------------------------
// One header of each kind: every field as the builder wrote it.

TEST(LzhHeader, ParsesEachLevelAndItsFields) {
  Member noCrc = make(0, "-lh1-", "QT.COM", text(3000, 1));
  noCrc.withCrc = false;
  Member unixExtension = make(0, "-lh0-", "unix.c", "int main;\n");
  // The length of 12 is given because the bytes hold zeros, and a plain C string would end at the
  // first of them. The leading 'U' is what the table expects back as osId.
  unixExtension.extension = std::string("U\x00\xE6\x5B\x38\x21\xA4\x81\xE8\x03\x64\x00", 12);
  // Ten bytes: the 8-character name, a zero, then 'P'. The path must end at the zero and the
  // letter after it must come out as fileType.
  Member commodore = make(0, "-lh1-", std::string("UPDATE.A\0P", 10), text(500, 2));
  commodore.attribute = 0x00;
  // The DOS date 0xBA91 splits into 93 (the top 7 bits, years from 1980), month 4 and day 17. The
  // parser must hand the value on unchanged instead of judging it.
  Member oddDate = make(0, "-lh0-", "OLD.DAT", "x");
  oddDate.date = 0xBA91;  // 2073-04-17, as a CP/M port writes it
  oddDate.time = 0;
  Member level1 = make(1, "-lh5-", "README.TXT", text(20000, 3));
  // Directory parts are stored with 0xFF after each one; the path must come out with '/' in their
  // place, so these become DOCS/SUB/ before the name.
  level1.directory = "DOCS\xFFSUB\xFF";
  Member level1Extended = make(1, "-lh1-", "LONGNAME.DOC", text(700, 4));
  level1Extended.nameInExtended = true;
  // The table expects 0x21 here and 0x20 for the other level 1 member, so an attribute in an
  // extended header takes the place of the base header's.
  level1Extended.extendedAttribute = 0x21;
  Member level2 = make(2, "-lh5-", "main.c", text(9000, 5));
  level2.directory = "src\xFF";
  level2.osId = 'U';
  // A directory entry has neither name nor content. Its path is the directory alone and keeps the
  // final '/'.
  Member level2Dir = make(2, "-lhd-", "", "");
  level2Dir.directory = "src\xFFinclude\xFF";
  Member level2NoCrc = make(2, "-lh0-", "plain", "abc");
  level2NoCrc.headerCrc = false;

  const struct {
    const char* what;
    Member member;
    LzhMethod method;
    std::string path;
    char fileType;
    // Levels 0 and 1 hold DOS stamps, which must come through as the builder wrote them. Level 2
    // holds a Unix time, so its rows expect a converted stamp, 31 August where the others have the
    // 24th.
    std::uint16_t date, time;
    unsigned char osId, attribute;
    bool hasCrc, hasHeaderCrc;
  } cases[] = {
      {"level 0 stored", make(0, "-lh0-", "README.TXT", "hello, world\r\n"), LzhMethod::Lh0, "README.TXT", 0,
       lzhtest::dosDate(1987, 8, 24), lzhtest::dosTime(13, 45, 10), 0, 0x20, true, false},
      {"level 0 without CRC", noCrc, LzhMethod::Lh1, "QT.COM", 0, noCrc.date, noCrc.time, 0, 0x20, false, false},
      {"level 0 Unix extension", unixExtension, LzhMethod::Lh0, "unix.c", 0, unixExtension.date, unixExtension.time,
       'U', 0x20, true, false},
      {"level 0 DOS path kept", make(0, "-lh0-", "DOCS\\READ.ME", "r"), LzhMethod::Lh0, "DOCS\\READ.ME", 0,
       noCrc.date, noCrc.time, 0, 0x20, true, false},
      {"level 0 FF separators", make(0, "-lh0-", "DOCS\xFFREAD.ME", "r"), LzhMethod::Lh0, "DOCS/READ.ME", 0,
       noCrc.date, noCrc.time, 0, 0x20, true, false},
      {"level 0 Commodore name", commodore, LzhMethod::Lh1, "UPDATE.A", 'P', noCrc.date, noCrc.time, 0, 0x00, true,
       false},
      {"level 0 impossible date kept", oddDate, LzhMethod::Lh0, "OLD.DAT", 0, 0xBA91, 0, 0, 0x20, true, false},
      {"level 1 directory header", level1, LzhMethod::Lh5, "DOCS/SUB/README.TXT", 0, level1.date, level1.time, 'M',
       0x20, true, true},
      {"level 1 name and attribute extended", level1Extended, LzhMethod::Lh1, "LONGNAME.DOC", 0, level1.date,
       level1.time, 'M', 0x21, true, true},
      {"level 2 Unix time in UTC", level2, LzhMethod::Lh5, "src/main.c", 0, lzhtest::dosDate(1987, 8, 31),
       lzhtest::dosTime(13, 45, 10), 'U', 0x20, true, true},
      {"level 2 directory entry", level2Dir, LzhMethod::Directory, "src/include/", 0, lzhtest::dosDate(1987, 8, 31),
       lzhtest::dosTime(13, 45, 10), 'M', 0x20, true, true},
      {"level 2 without header CRC", level2NoCrc, LzhMethod::Lh0, "plain", 0, lzhtest::dosDate(1987, 8, 31),
       lzhtest::dosTime(13, 45, 10), 'M', 0x20, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = lzhtest::member(c.member);
    const std::string packed = lzhtest::packedData(c.member);
    LzhHeader h;
    ASSERT_EQ(parse(bytes, h), LzhFault::None);
    EXPECT_EQ(h.level, c.member.level);
    EXPECT_EQ(h.methodText(), c.member.method);
    EXPECT_EQ(h.method, c.method);
    EXPECT_EQ(h.path, c.path);
    EXPECT_EQ(h.fileType, c.fileType);
    EXPECT_EQ(h.date, c.date);
    EXPECT_EQ(h.time, c.time);
    EXPECT_EQ(h.osId, c.osId);
    EXPECT_EQ(h.attribute, c.attribute);
    EXPECT_EQ(h.hasCrc, c.hasCrc);
    // The CRC covers the unpacked content, not the packed bytes. It is compared only when the
    // header has one, as the field means nothing otherwise.
    if (h.hasCrc) { EXPECT_EQ(h.crc, lzhtest::crc16(c.member.content)); }
    EXPECT_EQ(h.hasHeaderCrc, c.hasHeaderCrc);
    EXPECT_FALSE(h.headerCrcWrong);
    EXPECT_EQ(h.hasUnixTime, c.member.level == 2);
    // At level 1 the stored size field also covers the extended headers, so the parser has to take
    // their length off to arrive at the data alone.
    EXPECT_EQ(h.packedSize, packed.size());
    EXPECT_EQ(h.originalSize, c.member.content.size());
    // The builder puts the data last, so the header's length is whatever the packed bytes leave. A
    // wrong offset ends the test here, before it is used to cut the span below.
    ASSERT_EQ(h.dataOffset, bytes.size() - packed.size());
    // At levels 0 and 1 the first byte counts what follows the first two bytes, hence the 2 added;
    // level 1's extended headers come after that base. At level 2 the total covers them. The cast
    // keeps a size above 127 from turning negative.
    EXPECT_EQ(h.baseSize, c.member.level == 2 ? h.dataOffset : std::size_t{static_cast<unsigned char>(bytes[0])} + 2);
    if (c.method != LzhMethod::Directory) {
      const Bytes unpacked = unpack(h, spanOf(bytes).subspan(h.dataOffset));
      EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), c.member.content);
    }
  }
}

// A level 2 header whose size has a low byte of 0 starts with a 0 byte, as
// the end does; its level byte tells them apart.
TEST(LzhHeader, Level2SizeWithZeroLowByteIsNoEnd) {
  Member m = make(2, "-lh0-", "", "data");
  // The header's length with an empty name: the 4 taken off are the bytes of "data". Each letter
  // of the name then adds one byte, so 256 - bare letters bring the header to exactly 256, stored
  // as 00 01.
  const std::size_t bare = lzhtest::member(m).size() - 4;
  m.name = std::string(256 - bare, 'N');
  const std::string bytes = lzhtest::member(m);
  // Checks the set-up itself: if the builder's layout changed, the rest would pass without testing
  // a leading zero.
  ASSERT_EQ(bytes[0], '\0');
  ASSERT_EQ(support::getWord(bytes, 0), 256u);
  LzhHeader h;
  ASSERT_EQ(parse(bytes, h), LzhFault::None);
  EXPECT_EQ(h.dataOffset, 256u);
  EXPECT_EQ(h.path, m.name);
}

// One writer states a level 2 total 2 bytes short of its extended
// headers' end: the data follows the chain. Further past the total is
// damage.
TEST(LzhHeader, Level2TotalShortOfTheChain) {
  Member m = make(2, "-lh0-", "short.txt", "payload");
  // Without a header CRC the changed size bytes cannot also show up as a wrong CRC.
  m.headerCrc = false;
  // 2 is the largest shortfall accepted and 3 the first one refused, so the pair pins the limit
  // from both sides.
  for (const unsigned shortBy : {2u, 3u}) {
    SCOPED_TRACE(shortBy);
    std::string bytes = lzhtest::member(m);
    const unsigned total = support::getWord(bytes, 0);
    bytes[0] = static_cast<char>((total - shortBy) & 0xFF);
    bytes[1] = static_cast<char>((total - shortBy) >> 8);
    LzhHeader h;
    if (shortBy == 2) {
      ASSERT_EQ(parse(bytes, h), LzhFault::None);
      // The data starts where the chain of extended headers really ends, while baseSize keeps the
      // total as the header states it.
      EXPECT_EQ(h.dataOffset, total);
      EXPECT_EQ(h.baseSize, total - 2);
    } else {
      EXPECT_EQ(parse(bytes, h), LzhFault::BadSize);
    }
  }
}

// A wrong header CRC is flagged; the member is still read.
TEST(LzhHeader, WrongHeaderCrcIsFlagged) {
  for (const int level : {1, 2}) {
    SCOPED_TRACE(level);
    Member m = make(level, "-lh0-", "FILE.TXT", "content");
    std::string bytes = lzhtest::member(m);
    // At level 2 the first extended header's size is at 24 and its type at 26, so its CRC starts
    // at 27. At level 1 the extended headers start after the base, whose length is byte 0 plus 2,
    // and the type byte comes first.
    const std::size_t crcAt = level == 2 ? 27 : static_cast<unsigned char>(bytes[0]) + 2 + 1;
    // One flipped bit is enough. At level 1 the byte sum covers the base header alone, so it still
    // agrees and the CRC is what differs.
    bytes[crcAt] = static_cast<char>(bytes[crcAt] ^ 0x40);
    LzhHeader h;
    ASSERT_EQ(parse(bytes, h), LzhFault::None);
    EXPECT_TRUE(h.hasHeaderCrc);
    EXPECT_TRUE(h.headerCrcWrong);
    EXPECT_EQ(h.path, "FILE.TXT");
  }
}

// Every cut inside a header, at each level, is told as truncated (the
// first two bytes alone are too few to be anything).
TEST(LzhHeader, CutHeadersAreTruncated) {
  for (const int level : {0, 1, 2}) {
    Member m = make(level, "-lh0-", "CUT.TXT", "x");
    // Level 0 takes no directory here. At levels 1 and 2 the directory adds an extended header, so
    // that some of the cuts fall inside the chain.
    m.directory = level == 0 ? "" : "A\xFF";
    const std::string bytes = lzhtest::member(m);
    // The content is one byte, so the longest cut, size - 2, lacks just the header's last byte.
    // The count starts at 1 because empty input has its own case in the next test.
    for (std::size_t keep = 1; keep + 1 < bytes.size(); ++keep) {
      SCOPED_TRACE(testing::Message() << "level " << level << " keep " << keep);
      LzhHeader h;
      EXPECT_EQ(parse(bytes.substr(0, keep), h), keep < 3 ? LzhFault::NotHeader : LzhFault::Truncated);
    }
  }
}

// Headers no archiver writes: each answers its fault and nothing else.
TEST(LzhHeader, DamagedHeadersAnswerTheirFault) {
  const std::string level0 = lzhtest::member(make(0, "-lh0-", "NAME.TXT", "data"));
  const std::string level1 = lzhtest::member([] {
    Member m = make(1, "-lh0-", "NAME.TXT", "data");
    m.directory = "DIR\xFF";
    return m;
  }());
  const std::string level2 = lzhtest::member([] {
    Member m = make(2, "-lh0-", "NAME.TXT", "data");
    m.headerCrc = false;
    return m;
  }());
  // The end of level 1's base header. Its last two bytes hold the size of the first extended
  // header, which is why the cases below write at base1 - 2.
  const std::size_t base1 = static_cast<unsigned char>(level1[0]) + 2;
  // Fixes the sum of a changed level 0 or 1 header, so that the change and
  // not the sum is what is seen.
  auto resum = [](std::string bytes) {
    // The sum starts at byte 2 and runs for as many bytes as byte 0 says, so a changed byte 0 must
    // be in place before this is called.
    bytes[1] = static_cast<char>(lzhtest::byteSum(bytes, 2, static_cast<unsigned char>(bytes[0])));
    return bytes;
  };
  // Overwrites as many bytes as the part holds, so the length stays the same and later offsets
  // still hold.
  auto with = [](std::string bytes, std::size_t at, std::string part) { return bytes.replace(at, part.size(), part); };
  // Low byte first, as the headers store it: word(200) gives C8 00 and word(0xF000) gives 00 F0.
  auto word = [](unsigned value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; };

  // The offsets changed in these rows: 0 is the size, 7 the packed size, 20 the level, 21 the
  // name's length and 22 its first letter. The two "sum wrong" rows leave out resum on purpose, as
  // the sum is what they test.
  const struct {
    const char* what;
    std::string bytes;
    LzhFault fault;
  } cases[] = {
      {"nothing", "", LzhFault::Truncated},
      {"end byte", std::string("\0", 1), LzhFault::End},
      {"end byte then padding", std::string("\0\x1A\x1A\x1A", 4), LzhFault::End},
      {"padding", std::string(128, '\x1A'), LzhFault::NotHeader},
      {"zero-filled sector", std::string(128, '\0'), LzhFault::End},
      {"text", "This is not an archive at all, only text.", LzhFault::NotHeader},
      {"level 0 sum wrong", with(level0, 22, "M"), LzhFault::BadChecksum},
      {"level 1 sum wrong", with(level1, 22, "M"), LzhFault::BadChecksum},
      {"level 0 size under the least", resum(with(level0, 0, "\x13")), LzhFault::BadSize},
      {"level 0 name past the header", resum(with(level0, 21, "\x20")), LzhFault::BadSize},
      {"level 1 size under the least", resum(with(level1, 21, "\x0C")), LzhFault::BadSize},
      {"level 1 extended header under 3 bytes", resum(with(level1, base1 - 2, word(2))), LzhFault::BadSize},
      {"level 1 extended headers past the packed field", resum(with(level1, 7, std::string(4, '\0'))),
       LzhFault::BadSize},
      {"level 1 extended header past the bytes", resum(with(level1, base1 - 2, word(0xF000))), LzhFault::Truncated},
      {"level 1 extended chain past the longest header", resum(with(level1, base1 - 2, word(0xFFFF))) +
                                                            std::string(LzhLongestHeader, '\0'),
       LzhFault::BadSize},
      {"level 2 size under the least", with(level2, 0, word(25)), LzhFault::BadSize},
      {"level 2 extended header past its total", with(level2, 24, word(200)) + std::string(300, '\0'),
       LzhFault::BadSize},
      {"level 2 extended header under 3 bytes", with(level2, 24, word(1)), LzhFault::BadSize},
      {"level 2 total past the bytes", with(level2, 0, word(0x4000)), LzhFault::Truncated},
      {"level 3", resum(with(level0, 20, "\x03")), LzhFault::UnknownLevel},
      {"level 255", resum(with(level0, 20, "\xFF")), LzhFault::UnknownLevel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LzhHeader h;
    EXPECT_EQ(parse(c.bytes, h), c.fault);
  }
}

// DOS stamps count seconds in twos: 951827697 is 12:34:57 and becomes 12:34:56. The top row is the
// first second that fits and the one below it the last that does not. The year 2106 still fits,
// being 126 years from 1980.
TEST(LzhHeader, UnixTimesBecomeDosStamps) {
  const struct {
    std::uint32_t seconds;
    bool inRange;
    std::uint16_t date, time;
  } cases[] = {
      {315532800, true, lzhtest::dosDate(1980, 1, 1), 0},                               // the first DOS day
      {315532799, false, 0, 0},                                                        // a second before it
      {951827697, true, lzhtest::dosDate(2000, 2, 29), lzhtest::dosTime(12, 34, 56)},  // odd seconds round down
      {1262303999, true, lzhtest::dosDate(2009, 12, 31), lzhtest::dosTime(23, 59, 58)},
      {4294967295u, true, lzhtest::dosDate(2106, 2, 7), lzhtest::dosTime(6, 28, 14)},   // the last Unix time held
      {0, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // Both start at 1, so a time out of range passes only if the function writes zeros and does
    // not just leave them alone.
    std::uint16_t date = 1, time = 1;
    EXPECT_EQ(dosStampOfUnixTime(c.seconds, date, time), c.inRange);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }
}

// The comparison is exact: "-LH1-" in capitals is Other, as are well-formed ids of methods that
// are not read.
TEST(LzhHeader, MethodIds) {
  const struct {
    const char* id;
    LzhMethod method;
  } cases[] = {{"-lh0-", LzhMethod::Lh0}, {"-lh1-", LzhMethod::Lh1}, {"-lh4-", LzhMethod::Lh4},
               {"-lh5-", LzhMethod::Lh5}, {"-lh6-", LzhMethod::Lh6}, {"-lh7-", LzhMethod::Lh7},
               {"-lhd-", LzhMethod::Directory}, {"-lzs-", LzhMethod::Other}, {"-lh2-", LzhMethod::Other},
               {"-LH1-", LzhMethod::Other}};
  for (const auto& c : cases) EXPECT_EQ(lzhMethodOf(c.id), c.method) << c.id;
}

// ---------------------------------------------------------------------------
// The walk.

std::vector<Member> mixedMembers() {
  Member dir = make(2, "-lhd-", "", "");
  dir.directory = "DOCS\xFF";
  Member inDir = make(2, "-lh5-", "GUIDE.TXT", text(30000, 6));
  inDir.directory = "DOCS\xFF";
  Member l1 = make(1, "-lh1-", "PROG.COM", text(6000, 7));
  l1.nameInExtended = true;
  // A member without content: the walk must step over it and still find the next header.
  Member empty = make(0, "-lh1-", "EMPTY", "");
  Member noCrc = make(0, "-lh1-", "NOCRC.DOC", text(2500, 8));
  noCrc.withCrc = false;
  // The levels run 0, 0, 1, 2, 2, 0, 0, 1, so the walk has to change header layout between
  // neighbours in both directions.
  return {make(0, "-lh0-", "READ.ME", "stored bytes\r\n"), make(0, "-lh1-", "LH1.TXT", text(12000, 9)), l1, dir, inDir,
          empty, noCrc, make(1, "-lh5-", "LAST.DAT", text(4000, 10))};
}

// Every member of an archive of all levels and methods, at its offsets,
// decoded to its content and CRC.
TEST(LzhWalk, WalksEveryMemberToTheEndByte) {
  const std::vector<Member> members = mixedMembers();
  const std::string image = lzhtest::archive(members);
  const Walked w = walk(image);
  ASSERT_EQ(w.members.size(), members.size());
  // The expected offset of each member, summed from the builder's sizes and not from the walk's
  // own answers, so an error in the walk cannot hide itself.
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < members.size(); ++i) {
    SCOPED_TRACE(i);
    const LzhMember& m = w.members[i];
    const std::string bytes = lzhtest::member(members[i]);
    EXPECT_EQ(m.headerOffset, at);
    // The member's end less its packed bytes; unlike the header's own dataOffset, this one counts
    // from the start of the image.
    EXPECT_EQ(m.dataOffset, at + bytes.size() - m.header.packedSize);
    EXPECT_FALSE(m.cutShort);
    at += bytes.size();
    if (m.header.method == LzhMethod::Directory) {
      EXPECT_EQ(m.header.path, "DOCS/");
      continue;
    }
    const Bytes data = unpack(m.header, spanOf(image).subspan(m.dataOffset, m.header.packedSize));
    EXPECT_EQ(std::string(data.begin(), data.end()), members[i].content);
    if (m.header.hasCrc) { EXPECT_EQ(m.header.crc, codecs::crc16Update(0, data.data(), data.size())); }
  }
  EXPECT_EQ(w.stop, LzhStop::EndMarker);
  // The walk stops on the end byte and not after it, and that byte is the last of the image.
  EXPECT_EQ(w.offset, image.size() - 1);
}

// How archives end: the end byte (with padding or sectors after it), 1A
// padding alone, nothing, a member whose data or header the file cuts, a
// member claiming more data than any file holds, a damaged header.
TEST(LzhWalk, StopsWhereTheArchiveEnds) {
  const std::vector<Member> two = {make(0, "-lh0-", "ONE", "first member"), make(1, "-lh1-", "TWO", text(900, 11))};
  // False leaves out the end byte, so that each case can add the ending it tests.
  const std::string bare = lzhtest::archive(two, false);
  const std::size_t first = lzhtest::member(two[0]).size();
  std::string huge = lzhtest::archive({two[0]}, false) + lzhtest::member(make(0, "-lh0-", "HUGE", "h"));
  // The member holds one byte of data but now claims 4294967280. The claim lies inside the summed
  // bytes, so the sum is worked out again below; otherwise the walk would stop at a bad checksum.
  support::setLong(huge, first + 7, 0xFFFFFFF0u);
  huge[first + 1] = static_cast<char>(lzhtest::byteSum(huge, first + 2, static_cast<unsigned char>(huge[first])));
  std::string badSum = bare;
  // Changes the first letter of the second member's name and leaves the sum alone, so this header
  // fails its checksum.
  badSum[first + 22] ^= 1;

  const struct {
    const char* what;
    std::string image;
    // A member whose data is cut is still handed out and counted; one whose header is cut or
    // damaged is not.
    std::size_t members;
    LzhStop stop;
    LzhFault fault;
    // For the huge member this is its data offset plus the claimed size, beyond 32 bits, so the
    // walk must add in 64 bits without wrapping.
    std::uint64_t offset;
  } cases[] = {
      {"end byte", bare + '\0', 2, LzhStop::EndMarker, LzhFault::None, bare.size()},
      {"end byte and padding", bare + '\0' + std::string(100, '\x1A'), 2, LzhStop::EndMarker, LzhFault::None,
       bare.size()},
      {"end byte and zero sector", bare + std::string(128, '\0'), 2, LzhStop::EndMarker, LzhFault::None, bare.size()},
      {"padding without end byte", bare + std::string(37, '\x1A'), 2, LzhStop::Padding, LzhFault::None, bare.size()},
      {"short padding", bare + "\x1A", 2, LzhStop::Padding, LzhFault::None, bare.size()},
      {"no end at all", bare, 2, LzhStop::FileEnd, LzhFault::None, bare.size()},
      {"last data cut", bare.substr(0, bare.size() - 10), 2, LzhStop::CutShort, LzhFault::None, bare.size()},
      {"last header cut", bare.substr(0, first + 15), 1, LzhStop::Fault, LzhFault::Truncated, first},
      {"huge packed size", huge, 2, LzhStop::CutShort, LzhFault::None,
       first + lzhtest::member(make(0, "-lh0-", "HUGE", "h")).size() - 1 + 0xFFFFFFF0u},
      {"second sum wrong", badSum, 1, LzhStop::Fault, LzhFault::BadChecksum, first},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Walked w = walk(c.image);
    EXPECT_EQ(w.members.size(), c.members);
    EXPECT_EQ(w.stop, c.stop);
    EXPECT_EQ(w.fault, c.fault);
    EXPECT_EQ(w.offset, c.offset);
    // The mark belongs to the last member, and just when the walk stopped for that reason; those
    // before it must be unmarked.
    for (std::size_t i = 0; i < w.members.size(); ++i)
      EXPECT_EQ(w.members[i].cutShort, c.stop == LzhStop::CutShort && i + 1 == w.members.size()) << i;
  }
}

// A walk from the middle: a level 2 header that starts with 0 is walked
// through, not taken for the end.
TEST(LzhWalk, Level2HeaderStartingWithZeroIsWalkedThrough) {
  Member zero = make(2, "-lh0-", "", "middle");
  // The header's length with an empty name is the member less its content; the name fills it up to
  // 256, whose low byte is 0. The member stands second, so a walk that took that byte for the end
  // would return one member.
  zero.name = std::string(256 - (lzhtest::member(zero).size() - zero.content.size()), 'Z');
  const std::vector<Member> members = {make(0, "-lh0-", "A", "a"), zero, make(2, "-lh5-", "C", text(800, 12))};
  const std::string image = lzhtest::archive(members);
  const Walked w = walk(image);
  ASSERT_EQ(w.members.size(), 3u);
  // Counted from the member's own header, so it is 256 although another member comes first.
  EXPECT_EQ(w.members[1].header.dataOffset, 256u);
  EXPECT_EQ(w.stop, LzhStop::EndMarker);
}

// ---------------------------------------------------------------------------
// Self-extracting programs.

// A program stub of pseudo-random bytes with a DOS program's first two,
// and text in it as a stub's messages hold.
std::string stub(std::size_t size, const std::string& textInside = "") {
  // The size serves as the seed too, so a stub of a given size has the same bytes in every run.
  const Bytes noise = codec_test::randomBytes(size, static_cast<std::uint32_t>(size));
  std::string out(noise.begin(), noise.end());
  out[0] = 'M';
  out[1] = 'Z';
  // The text replaces as many bytes as it has, so the stub keeps its size as long as the text fits
  // in the last two thirds. The tests rely on this, since they expect the archive to start at that
  // size.
  if (!textInside.empty()) out.replace(size / 3, textInside.size(), textInside);
  return out;
}

TEST(LzhStart, FindsTheArchiveAfterAStub) {
  const std::string archive = lzhtest::archive({make(0, "-lh1-", "!", text(400, 13)), make(0, "-lh0-", "B.TXT", "b")});
  Member level2 = make(2, "-lh5-", "L2.TXT", text(3000, 14));
  const std::string archive2 = lzhtest::archive({level2});
  // Ids and near-headers that a stub's messages or code may hold: an id
  // with no header, one with a level byte of 0 and a wrong sum.
  std::string nearHeader = lzhtest::member(make(0, "-lh1-", "FAKE.TXT", "f"));
  // Byte 1 is the sum at level 0; with it wrong, everything else about this header still looks
  // real.
  nearHeader[1] ^= 0x55;
  const std::string messages = "LHarc's SFX 1.13S  -lh1- -lh5- -lz5- Extracting: ";
  Member level2NoCrc = level2;
  // Level 2 has no byte sum. Without a header CRC nothing confirms a match found amid a program's
  // bytes, so the search must pass it by.
  level2NoCrc.headerCrc = false;

  // An empty start means that no archive may be found. In the row past the searched part a whole
  // archive does follow, but 10 bytes too far in.
  const struct {
    const char* what;
    std::string image;
    std::optional<std::uint64_t> start;
  } cases[] = {
      {"plain archive", archive, 0},
      {"small stub", stub(1263) + archive, 1263},
      {"stub of 3,721 bytes", stub(3721) + archive, 3721},
      {"stub across the first block", stub(4090) + archive, 4090},
      {"stub with method ids in its text", stub(1636, messages) + archive, 1636},
      {"stub with a header of a wrong sum", stub(2000, nearHeader) + archive, 2000},
      {"level 2 after a stub", stub(1500) + archive2, 1500},
      {"level 2 without header CRC is not trusted", stub(1500) + lzhtest::archive({level2NoCrc}), std::nullopt},
      {"program without archive", stub(30000, messages + nearHeader), std::nullopt},
      {"archive past the searched part", stub(LzhStubSearch + 10) + archive, std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::uint64_t> start = findLzhStart(readerOf(c.image));
    EXPECT_EQ(start, c.start);
    // Without a start there is nothing to walk; a mismatch has already been reported by the line
    // above.
    if (!start || !c.start) continue;
    const Walked w = walk(c.image, *start);
    EXPECT_FALSE(w.members.empty());
    EXPECT_EQ(w.stop, LzhStop::EndMarker);
  }
}

// ---------------------------------------------------------------------------
// Real archives: every member walked, decoded and checked against its
// CRC-16; an archive stored inside one is walked too.

TEST(LzhWildArchives, EveryMemberDecodesToItsCrc) {
  if (codec_test::wildFolder().empty()) GTEST_SKIP() << "no ../shared";
  const struct {
    const char* file;
    LzhMethod method;
  } cases[] = {{"QT41D128.LZH", LzhMethod::Lh1}, {"ZCNFG21.LZH", LzhMethod::Lh0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = codec_test::readWhole(codec_test::wildFolder() / c.file);
    // These make sure the loops did real work: an archive that gave no members with a CRC, or none
    // of the expected method, would otherwise pass unnoticed.
    std::size_t checked = 0, ofMethod = 0, nested = 0;
    // A lambda cannot name itself, so it takes itself as a parameter in order to recurse. The
    // return type is written out because the call to self comes before it could be deduced.
    auto check = [&](const std::string& image, auto& self) -> void {
      const Walked w = walk(image);
      EXPECT_FALSE(w.members.empty());
      // An end byte, padding and a plain end of file are all accepted, as real archives differ in
      // how they finish.
      EXPECT_NE(w.stop, LzhStop::Fault);
      EXPECT_NE(w.stop, LzhStop::CutShort);
      for (const LzhMember& m : w.members) {
        SCOPED_TRACE(m.header.path);
        if (m.header.method == c.method) ++ofMethod;
        const Bytes data = unpack(m.header, spanOf(image).subspan(m.dataOffset, m.header.packedSize));
        EXPECT_EQ(data.size(), m.header.originalSize);
        if (m.header.hasCrc) {
          EXPECT_EQ(codecs::crc16Update(0, data.data(), data.size()), m.header.crc);
          ++checked;
        }
        const std::string inner(data.begin(), data.end());
        // An inner archive is walked from its decoded bytes and its members add to the same
        // counters. The match is on capitals, as these archives write their names.
        if (m.header.path.ends_with(".LZH")) {
          ++nested;
          self(inner, self);
        }
      }
    };
    check(std::string(file.begin(), file.end()), check);
    EXPECT_GT(checked, 0u);
    EXPECT_GT(ofMethod, 0u);
    // Just the archive listed with Lh0 is required to hold others inside it.
    if (c.method == LzhMethod::Lh0) { EXPECT_GT(nested, 0u); }
  }
}

}  // namespace
