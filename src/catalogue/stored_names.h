// Names that come from inside files (the members of an archive, the name a
// squeezed file keeps in its header) made into names that the host can
// hold. Such a name is only data: it must not become a path, a pattern or a
// device, whatever bytes it holds.
#pragma once

#include <string>
#include <string_view>

// True when a stored byte can stand in a DOS file name: its low seven bits
// are no control code, separator or wildcard. The dot is the caller's: it
// ends the name part of NAME.EXT and has no place inside the 8 + 3 fields.
bool fitsFileName(unsigned char byte);

// The 8 + 3 fields of a member name, as its record holds them, made safe in
// place: every byte that can't stand in a file name, and every dot, becomes
// '_'; a name that is a device (CON, NUL or PRN, whatever the extension)
// gets a '_' after its stem.
void keepNameInside(char name[11]);

// A stored name made a host file name: each byte with bit 7 cleared, as
// entryName gives the bytes of a record, and every byte that can't stand
// in a file name made '_'. Its length stays: the name is not cut to 8 + 3.
std::string cleanedFileName(std::string_view stored);
