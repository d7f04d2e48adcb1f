// The LZH walk and its listing on any bytes: readLzhList (from the first
// header, at the start or after a program stub, past damaged headers), the
// member record of each member, the table printStoredListing prints, and
// each of the first members read through its decoder.
//
// Checked: the walk ends with at most 128 members, all counted; nothing is
// printed but message 13 while walking; every member's data starts inside
// the file or past it (never before its start), no directory entry is a
// member, and each is checked by its CRC-16 or, without one, not at all;
// then the member checks shared with the ZIP walk (stored_members.h).
#include <string>

#include "arc/lzh_directory.h"
#include "arc/member_methods.h"
#include "arc/zoomed_archive.h"
#include "fuzz_support.h"
#include "stored_members.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile archive("INPUT.LZH");
  archive.write(data, size);
  fuzz::resetTransfer();
  fuzz::takeConsole();

  MemberList& list = fuzz::zoomed().members;
  list.dataOffsets.fill(-1);
  const int count = readLzhList(archive.handle(), list);
  const std::string walked = fuzz::takeConsole();
  FUZZ_CHECK(walked.empty() || walked == "\a\nFile is not an archive.\n", "the walk printed \"%s\"",
             fuzz::shown(walked).c_str());
  FUZZ_CHECK(count == list.count && count >= 0 && count <= ArcMaxMembers && list.found >= count,
             "readLzhList answered %d, held %d, found %d", count, list.count, list.found);
  FUZZ_CHECK(list.kind == ArchiveKind::Lzh, "the list is not an LZH's");
  for (int i = 0; i < count; ++i) {
    const StoredMember& member = list.stored[static_cast<std::size_t>(i)];
    FUZZ_CHECK(list.dataOffsets[static_cast<std::size_t>(i)] >= 0, "member %d has its data at %lld", i + 1,
               static_cast<long long>(list.dataOffsets[static_cast<std::size_t>(i)]));
    FUZZ_CHECK(member.method != LzhDirectory && member.methodId != "-lhd-", "the directory entry \"%s\" is a member",
               fuzz::shown(member.path).c_str());
    FUZZ_CHECK(member.check == CrcCheck::Arc16 || member.check == CrcCheck::None,
               "member %d is not checked by a CRC-16", i + 1);
  }

  fuzz::checkStoredMembers(list, archive.handle());
  return 0;
}
