// Z: zoom into an archive, its listing, the zoom loop and member selection.
#pragma once

#include <cstdint>
#include <string_view>

#include "arc/arc_format.h"
#include "catalogue/file_entry.h"
#include "platform/dos.h"

extern dos::Handle archiveHandle;
extern std::uint32_t memberSize;     // packed bytes of the selected member not yet read
extern std::uint32_t memberLength;   // unpacked length of the selected member

void zoomCommand(FileEntry& entry);
void zoomArchive(std::string_view fileName);
int readArcHeader(dos::Handle archive, ArcHeader& header);   // 1 read, 0 end of list
void selectMember(const FileEntry& entry);
// The member record of a header: the stored name split into 8 + 3 (any path
// part of it dropped), the figures, and the data offset given.
void memberRecord(const ArcHeader& header, std::uint32_t dataOffset, FileEntry& entry);
