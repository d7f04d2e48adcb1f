// Z: zoom into an archive, its listing, the zoom loop and member selection.
#pragma once

#include <cstdint>
#include <string_view>

#include "arc/arc_format.h"
#include "catalogue/file_entry.h"
#include "platform/dos.h"

extern dos::Handle archiveHandle;
extern std::uint32_t memberSize;   // packed bytes of the selected member not yet read

void zoomCommand(FileEntry& entry);
void zoomArchive(std::string_view fileName);
int readArcHeader(dos::Handle archive, ArcHeader& header);   // 1 read, 0 end of list
void selectMember(const FileEntry& entry);
