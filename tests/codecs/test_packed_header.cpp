// The header of crunched and CrLZH files: the stored name without its stamp
// or comment and without bit 7, the binary date stamp, the revisions, and
// the headers that are none.
#include <gtest/gtest.h>

#include "codec_drive.h"
#include "codecs/packed_file_header.h"

namespace {

using codecs::PackedHeader;
using codecs::PackedHeaderFault;
using codectest::Bytes;

// 76 second, the name area, then zero and the four bytes (revisions 23 and
// significant, check type 0, spare 5).
Bytes header(unsigned char second, std::string_view nameArea, unsigned char significant = 0x20) {
  Bytes bytes = {0x76, second};
  for (const char c : nameArea) bytes.push_back(static_cast<unsigned char>(c));
  for (const unsigned char byte : {0x00, 0x23, 0x00, 0x00, 0x05}) bytes.push_back(byte);
  bytes[bytes.size() - 3] = significant;
  return bytes;
}

TEST(PackedHeader, NamesWithoutStampCommentOrAttributes) {
  struct Case {
    std::string_view area;
    std::string_view name;
    std::string_view extra;
  };
  const Case cases[] = {
      {"FORTH-79.TXT", "FORTH-79.TXT", ""},
      {"PACK.DO\xC3", "PACK.DOC", ""},                       // bit 7: a CP/M attribute
      {"\xD2" "EADME.\xD4XT", "README.TXT", ""},
      {"NUKEYFIX.WS ", "NUKEYFIX.WS", ""},                   // a padded extension
      {"A.DOC[13 MAR 88]", "A.DOC", "[13 MAR 88]"},
      {"README", "README", ""},
      {"README.", "README", ""},
      {"ZEX/SAGE.DOC", "ZEX/SAGE.DOC", ""},                  // cleaning is the caller's
      {"ABCDEFGHIJKLMN.TXT", "ABCDEFGHIJKL", "MN.TXT"},      // 12 before the dot at most
      {"LONG.TEXT", "LONG.TEX", "T"},                        // 3 after it
      {"X.COM\x01\x89\x04\x20\x18\x30\xFF\xFF\xFF\xFF\xFF\x91\x12\x31\x23\x59[note]", "X.COM",
       "\x01\x89\x04\x20\x18\x30\xFF\xFF\xFF\xFF\xFF\x91\x12\x31\x23\x59[note]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    const Bytes bytes = header(0xFE, c.area);
    PackedHeader parsed;
    ASSERT_EQ(codecs::parsePackedHeader(bytes, parsed), PackedHeaderFault::None);
    EXPECT_EQ(parsed.nameView(), c.name);
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(bytes.data()) + parsed.extraOffset, parsed.extraLength),
              c.extra);
    EXPECT_EQ(parsed.dataOffset, bytes.size());
    EXPECT_EQ(parsed.generation, 2);
    EXPECT_TRUE(parsed.checksummed);
  }
}

TEST(PackedHeader, BinaryStamp) {
  // Created 20 April 1989 18:30, last access none (all zero, sent as FF),
  // changed 1 January 2001 00:00 (FF for the zeros).
  const Bytes bytes = header(0xFD, "X.COM\x01\x89\x04\x20\x18\x30\xFF\xFF\xFF\xFF\xFF\x01\x01\x01\xFF\xFF");
  PackedHeader parsed;
  ASSERT_EQ(codecs::parsePackedHeader(bytes, parsed), PackedHeaderFault::None);
  EXPECT_EQ(parsed.kind, codecs::PackedKind::CrLzh);
  ASSERT_TRUE(parsed.created.present);
  EXPECT_EQ(parsed.created.year, 1989);
  EXPECT_EQ(parsed.created.month, 4);
  EXPECT_EQ(parsed.created.day, 20);
  EXPECT_EQ(parsed.created.hour, 18);
  EXPECT_EQ(parsed.created.minute, 30);
  EXPECT_FALSE(parsed.accessed.present);
  ASSERT_TRUE(parsed.modified.present);
  EXPECT_EQ(parsed.modified.year, 2001);
  EXPECT_EQ(parsed.modified.hour, 0);

  // Not BCD, or a month 13: no date.
  const Bytes bad = header(0xFE, "X.COM\x01\x8A\x04\x20\x18\x30\x89\x13\x01\x01\x01\x89\x01\x01\x24\x01");
  ASSERT_EQ(codecs::parsePackedHeader(bad, parsed), PackedHeaderFault::None);
  EXPECT_FALSE(parsed.created.present);
  EXPECT_FALSE(parsed.accessed.present);
  EXPECT_FALSE(parsed.modified.present);
}

TEST(PackedHeader, RevisionsAndFaults) {
  PackedHeader parsed;
  EXPECT_EQ(codecs::parsePackedHeader(header(0xFE, "A.B", 0x10), parsed), PackedHeaderFault::None);
  EXPECT_EQ(parsed.generation, 1);
  EXPECT_EQ(codecs::parsePackedHeader(header(0xFE, "A.B", 0x30), parsed), PackedHeaderFault::UnknownAlgorithm);
  EXPECT_EQ(codecs::parsePackedHeader(header(0xFF, "A.B"), parsed), PackedHeaderFault::NotPacked);
  EXPECT_EQ(codecs::parsePackedHeader(Bytes{0x76}, parsed), PackedHeaderFault::NotPacked);

  Bytes checked = header(0xFE, "A.B");
  checked[checked.size() - 2] = 1;   // check type CRC-16: decoded without a check
  EXPECT_EQ(codecs::parsePackedHeader(checked, parsed), PackedHeaderFault::None);
  EXPECT_FALSE(parsed.checksummed);

  // The zero must come within 80 bytes after the magic.
  const Bytes within = header(0xFE, std::string(79, 'N'));
  EXPECT_EQ(codecs::parsePackedHeader(within, parsed), PackedHeaderFault::None);
  const Bytes beyond = header(0xFE, std::string(80, 'N'));
  EXPECT_EQ(codecs::parsePackedHeader(beyond, parsed), PackedHeaderFault::NoNameEnd);

  const Bytes whole = header(0xFE, "A.B");
  const Bytes cut(whole.begin(), whole.end() - 1);
  EXPECT_EQ(codecs::parsePackedHeader(cut, parsed), PackedHeaderFault::Truncated);
}

TEST(PackedHeader, RealFiles) {
  struct Case {
    const char* file;
    const char* name;
    codecs::PackedKind kind;
  };
  for (const Case c : {Case{"FORTH-79.TZT", "FORTH-79.TXT", codecs::PackedKind::Crunched},
                       Case{"RCPM0593.LZT", "RCPM0593.LST", codecs::PackedKind::Crunched},
                       Case{"Z80EXTRA.LYB", "Z80EXTRA.LIB", codecs::PackedKind::CrLzh}}) {
    const auto bytes = codectest::wildFile(c.file);
    if (!bytes) GTEST_SKIP() << "no ../shared";
    PackedHeader parsed;
    ASSERT_EQ(codecs::parsePackedHeader(*bytes, parsed), PackedHeaderFault::None) << c.file;
    EXPECT_EQ(parsed.nameView(), c.name);
    EXPECT_EQ(parsed.kind, c.kind);
  }
}

}  // namespace
