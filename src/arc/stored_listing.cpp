// The listing table of ZIP and LZH members.
#include "arc/stored_listing.h"

#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/date_time.h"

namespace {

// The CRC column's width: a ZIP's members all carry a CRC-32.
bool wideCrc(const MemberList& list) { return list.kind == ArchiveKind::Zip; }

}  // namespace

// Makes one pass over the filled list, printing a row and adding up the sizes as it goes, and
// leaves the list unchanged. Only the first count slots of stored are read, so an empty list gives
// the headings and zero totals. The warnings below the totals are tested independently, so several
// can appear together.
void printStoredListing(const MemberList& list) {
  const bool wide = wideCrc(list);
  consolePrint("Name            Length   Stowage    SF  Size now  Date       Time     CRC\n");
  consolePrint("============  ========  ========  ====  ========  =========  ======  %s\n", wide ? "========" : "====");
  // Summed in 64 bits: two members of 3 GiB each already pass what 32 bits hold.
  std::int64_t totalLength = 0;
  std::int64_t totalPacked = 0;
  for (int i = 0; i < list.count; ++i) {
    const StoredMember& member = list.stored[static_cast<std::size_t>(i)];
    // Starts empty so that an LZH member without a check value leaves the column blank.
    char crc[16] = "";
    // In a ZIP even a member whose check is None gets eight digits, to fit the wide rule; a 16-bit
    // check of 0x2B prints as 002b.
    if (member.check == CrcCheck::Crc32 || wide)
      std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(member.crc));
    else if (member.check != CrcCheck::None)
      std::snprintf(crc, sizeof crc, "%04x", static_cast<unsigned>(member.crc & 0xFFFF));
    // The name is padded to 12 characters but not cut, so a longer path pushes the rest of its row
    // to the right.
    consolePrint("%-12s  %8ld  %s  %3ld%%  %8ld  %s  %s%s\n", nameForScreen(member.path).c_str(),
                 static_cast<long>(member.length), stowageName(list.kind, member.method),
                 savedPercent(member.length, member.packedSize), static_cast<long>(member.packedSize),
                 formatDateTime(member.time, member.date), crc, member.encrypted ? "  encrypted" : "");
    totalLength += member.length;
    totalPacked += member.packedSize;
  }
  consolePrint("        ====  ========            ====  ========\n");
  // The percentage comes from the sums, not from averaging the rows, so large members weigh more.
  consolePrint("Total %6ld  %8ld            %3ld%%  %8ld  \n\n", static_cast<long>(list.count),
               static_cast<long>(totalLength), savedPercent(totalLength, totalPacked), static_cast<long>(totalPacked));
  // The totals describe the members shown; these say what they leave out.
  if (list.directoryLost)
    consolePrint("\a\nWarning: Archive directory missing or damaged; members found by their own headers.\n");
  if (!list.stoppedAt.empty())
    consolePrint("\a\nWarning: Sizes of %s kept after its data; no members shown from it on.\n",
                 nameForScreen(list.stoppedAt).c_str());
  // The cast matches %lld whichever type std::int64_t stands for on the platform.
  if (list.skippedBytes != 0)
    consolePrint("\a\nWarning: Damaged part of archive skipped (%lld bytes).\n",
                 static_cast<long long>(list.skippedBytes));
  if (list.missingBytes != 0)
    consolePrint("\a\nWarning: Archive cut short (%lld bytes missing).\n", static_cast<long long>(list.missingBytes));
  // With 130 members found and 128 held, this reads "128 shown of 130".
  if (list.found > list.count)
    consolePrint("\a\nWarning: Too many members in archive (%d shown of %d).\n", list.count, list.found);
  printArchiveComment(list.comment);
}
