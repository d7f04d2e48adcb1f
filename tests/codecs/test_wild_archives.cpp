// The members of real ZIP and LZH archives of the time, decoded to bytes
// whose own CRC is right. Skipped when the fixture folder is absent.
#include <gtest/gtest.h>

#include <memory>

#include "archive_members.h"
#include "codec_support.h"
#include "codecs/crc16.h"
#include "codecs/crc32.h"
#include "codecs/implode_decoder.h"
#include "codecs/lh1_decoder.h"
#include "codecs/lh_static_decoder.h"
#include "codecs/reduce_decoder.h"
#include "codecs/shrink_decoder.h"

namespace {

using codec_test::ArchiveMember;
using codec_test::Bytes;

// The unpacked bytes of a ZIP member, or nothing for a method left to
// others (deflate).
bool unpackZip(const ArchiveMember& m, Bytes& out) {
  // The unpacked length from the archive goes into reset, and the caller compares the output's
  // size with it afterwards.
  const std::uint64_t length = m.length;
  if (m.method == "0") {
    out.assign(m.packed.begin(), m.packed.end());
    return true;
  }
  if (m.method == "1") {
    auto d = std::make_unique<codecs::ShrinkDecoder>();
    auto r = codec_test::decodeWith(*d, m.packed, [&](auto& x, codecs::ByteInput& in) { x.reset(in, length); });
    // A fault is reported but the member still counts as unpacked, so the caller's length and CRC
    // checks run on whatever came out.
    EXPECT_EQ(r.fault, codecs::ShrinkFault::None) << m.name;
    out = r.bytes;
    return true;
  }
  if (m.method == "6") {
    auto d = std::make_unique<codecs::ImplodeDecoder>();
    auto r = codec_test::decodeWith(*d, m.packed, [&](auto& x, codecs::ByteInput& in) {
      // Two bits of the member's flags choose the variant of the format: bit 1 the larger
      // dictionary, bit 2 the third tree. Flags of 6 set both.
      x.reset(in, length, (m.flags & 2) != 0, (m.flags & 4) != 0);
    });
    EXPECT_EQ(r.fault, codecs::ImplodeFault::None) << m.name;
    out = r.bytes;
    return true;
  }
  // The ZIP test passes over such a member; the LZH test treats the same answer from unpackLzh as
  // a failure.
  return false;
}

bool unpackLzh(const ArchiveMember& m, Bytes& out) {
  const std::uint64_t length = m.length;
  if (m.method == "-lh0-") {
    out.assign(m.packed.begin(), m.packed.end());
    return true;
  }
  if (m.method == "-lh1-") {
    auto d = std::make_unique<codecs::Lh1Decoder>();
    auto r = codec_test::decodeWith(*d, m.packed, [&](auto& x, codecs::ByteInput& in) { x.reset(in, length); });
    EXPECT_EQ(r.fault, codecs::Lh1Fault::None) << m.name;
    out = r.bytes;
    return true;
  }
  return false;
}

Bytes wildFile(const char* name) {
  const auto folder = codec_test::wildFolder();
  if (folder.empty()) return {};
  return codec_test::readWhole(folder / name);
}

TEST(WildArchives, ZipMembersDecodeToTheirCrc32) {
  if (codec_test::wildFolder().empty()) GTEST_SKIP() << "no fixture folder";
  const struct {
    const char* file;
    std::size_t members;
    // Members with a method unpackZip knows: one of the five in CPMREAD.ZIP. As the others are
    // skipped silently, this count is what shows a method that is no longer recognised.
    std::size_t decoded;
  } cases[] = {{"GREENS.ZIP", 3, 3}, {"ZLL104.ZIP", 4, 4}, {"CPMREAD.ZIP", 5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes archive = wildFile(c.file);
    const auto members = codec_test::zipMembers(archive);
    EXPECT_EQ(members.size(), c.members);
    std::size_t decoded = 0;
    for (const auto& m : members) {
      Bytes out;
      if (!unpackZip(m, out)) continue;
      ++decoded;
      EXPECT_EQ(out.size(), m.length) << m.name;
      EXPECT_EQ(codecs::crc32Of(out.data(), out.size()), m.crc) << m.name;
    }
    EXPECT_EQ(decoded, c.decoded);
  }
}

// ZCNFG21.LZH stores (-lh0-) an LZH archive whose members are -lh1-.
TEST(WildArchives, LzhMembersDecodeToTheirCrc16) {
  if (codec_test::wildFolder().empty()) GTEST_SKIP() << "no fixture folder";
  std::size_t lh1Members = 0;
  // A lambda cannot name itself, so it is handed in as self to recurse. The return type is written
  // out because the recursive call needs it before the body ends.
  auto check = [&](const Bytes& archive, auto& self) -> void {
    const auto members = codec_test::lzhMembers(archive);
    // Without this an archive that yields no members would pass, as the loop would check nothing.
    EXPECT_FALSE(members.empty());
    for (const auto& m : members) {
      Bytes out;
      // A failure leaves only this call of check; an enclosing archive goes on with its next
      // member.
      ASSERT_TRUE(unpackLzh(m, out)) << m.name << " " << m.method;
      if (m.method == "-lh1-") ++lh1Members;
      EXPECT_EQ(out.size(), m.length) << m.name;
      // A member without a CRC is held to its length alone.
      if (m.hasCrc) {
        EXPECT_EQ(codecs::crc16Update(0, out.data(), out.size()), m.crc) << m.name;
      }
      // A nested archive is read from the bytes just unpacked, so its members also test the
      // decoding of the outer one.
      if (m.name.ends_with(".LZH")) self(out, self);
    }
  };
  check(wildFile("QT41D128.LZH"), check);
  // The counter runs on through both archives. Only a rise above this value shows that the second
  // one, through its stored inner archive, added -lh1- members of its own.
  const std::size_t inQt = lh1Members;
  EXPECT_GT(inQt, 0u);
  check(wildFile("ZCNFG21.LZH"), check);
  EXPECT_GT(lh1Members, inQt);
}

// The imploded member decoded through one-byte input chunks and a small
// output room gives the same bytes.
TEST(WildArchives, ImplodedMemberInAwkwardPieces) {
  if (codec_test::wildFolder().empty()) GTEST_SKIP() << "no fixture folder";
  const Bytes archive = wildFile("GREENS.ZIP");
  const auto members = codec_test::zipMembers(archive);
  // The first member is used below, so an empty list must end the test here.
  ASSERT_FALSE(members.empty());
  const auto& m = members[0];
  auto d = std::make_unique<codecs::ImplodeDecoder>();
  // Both variant flags are fixed at false to suit this one member, not taken from m.flags; another
  // member or archive may need other values.
  auto r = codec_test::decodeWith(
      *d, m.packed, [&](auto& x, codecs::ByteInput& in) { x.reset(in, m.length, false, false); }, 1, 7);
  EXPECT_EQ(r.fault, codecs::ImplodeFault::None);
  EXPECT_EQ(codecs::crc32Of(r.bytes.data(), r.bytes.size()), m.crc);
}

}  // namespace
