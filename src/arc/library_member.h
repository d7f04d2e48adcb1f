// The members of a zoomed LBR library that are packed files in their own
// right (squeezed, crunched or CrLZH): V and P show them decoded, C and M
// write them decoded under the name their header keeps. A library holds
// packed files whole, so the decoding is the packed file's own, not the
// library's; a plain member goes the way of any archive member.
//
// Protocol:
//   - selectMember (zoomed_archive.h) has positioned the library at the
//     member's data;
//   - openPackedMember hands the member's stored bytes, bounded by its
//     length, to a PackedReader, which tells the packed forms apart; when
//     it answers false the member is selected again from its start, for the
//     plain path;
//   - unpackMember writes the decoded member (C and M).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "catalogue/file_entry.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"
#include "fileops/copy_target.h"
#include "fileops/transfer_buffer.h"
#include "squeeze/packed_reader.h"

struct ZoomedArchive;

// True when the zoomed archive (none: nothing is zoomed) is a library and
// its listing found the member packed: M then names the output on its
// progress line.
bool listedAsPacked(const ZoomedArchive* archive, const FileEntry& entry);

// Opens the archive's selected member through reader, over input (made
// here, over transfer): true when it is packed in a form the reader decodes.
bool openPackedMember(ZoomedArchive* archive, TransferBuffer& transfer, const FileEntry& entry, PackedReader& reader,
                      std::optional<TransferInput>& input);

// Where C or M puts a decoded member: into a directory under the name its
// header keeps (M passes the names it wrote, so that a later member whose
// name is taken gets a ~N alias, and has that name shown in parentheses),
// or to the path the user typed.
struct UnpackDestination {
  std::string_view place;
  bool intoDirectory = true;
  WrittenNames* written = nullptr;
};

// Not unpacked: the member is plain, or its header is unusable (then it is
// to be copied as stored). Otherwise the member was handled, whatever came
// of it; stop holds the report the command abandons with (a full disk, an
// output that cannot be created or put in place).
struct MemberUnpack {
  bool unpacked = false;
  Stop stop;
};

// The decoded member of the context's zoomed archive into its destination. The size is learnt only by
// writing: the output goes beside any file of its name, which stays as it
// was when the disk fills. A wrong library CRC or a wrong checksum of the
// packed data gives warning 11 once and keeps the output; a crunched or
// CrLZH member that is damaged or cut short leaves none (warning 20).
[[nodiscard]] MemberUnpack unpackMember(CopyContext context, const FileEntry& entry,
                                        const UnpackDestination& destination);
