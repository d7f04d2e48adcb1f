// The member list and its listing table.
#include "arc/member_list.h"

#include "console/console.h"
#include "console/date_time.h"

int readMemberList(dos::Handle archive, MemberList& list) {
  list.count = 0;
  std::int64_t dataOffset = 0;
  while (list.count < ArcMaxMembers) {
    const auto i = static_cast<std::size_t>(list.count);
    ArcHeader& header = list.headers[i];
    if (readArcHeader(archive, header) != 1) break;
    // A member's data starts right after its 29-byte header; the next
    // header follows the data.
    dataOffset += ArcHeaderSize;
    list.dataOffsets[i] = dataOffset;
    dataOffset += header.packedSize;
    dos::seekFile(archive, 1, header.packedSize);
    ++list.count;
  }
  return list.count;
}

void printListing(const MemberList& list) {
  consolePrint("Name            Length   Stowage    SF  Size now  Date       Time     CRC\n");
  consolePrint("============  ========  ========  ====  ========  =========  ======  ====\n");
  std::int64_t totalLength = 0;
  std::int64_t totalPacked = 0;
  for (int i = 0; i < list.count; ++i) {
    const ArcHeader& header = list.headers[static_cast<std::size_t>(i)];
    consolePrint("%-12s  %8ld  %s  %3ld%%  %8ld  %s  %04x\n", nameForScreen(storedName(header)).c_str(),
                 static_cast<long>(header.length), stowageName(header.method),
                 savedPercent(header.length, header.packedSize), static_cast<long>(header.packedSize),
                 formatDateTime(header.time, header.date), static_cast<unsigned>(header.crc));
    totalLength += header.length;
    totalPacked += header.packedSize;
  }
  consolePrint("        ====  ========            ====  ========\n");
  consolePrint("Total %6ld  %8ld            %3ld%%  %8ld  \n\n", static_cast<long>(list.count),
               static_cast<long>(totalLength), savedPercent(totalLength, totalPacked), static_cast<long>(totalPacked));
}
