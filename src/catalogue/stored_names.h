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

// The 8 + 3 fields of a member's catalogue name, made from its whole stored
// name: each byte taken without bit 7 (CP/M kept attributes there), every
// byte that can't stand in a DOS name (separators, drive colons, the
// characters + , ; = [ ] < > | ", wildcards, control codes, blanks, dots
// after the first) made '_', then split and cut to 8 + 3 as DOS's name
// parser does. An empty stem becomes '_', and so does a name that is empty
// or "."; devices are guarded as keepNameInside does.
void memberFileName(std::string_view stored, char name[11]);

// The n-th alias of an 8 + 3 name in the manner of host names: its stem cut
// so that "~n" fits after it ("SHP35~1.SHP"), the extension kept.
void aliasFileName(const char name[11], int n, char alias[11]);

// A stored name made a host file name: each byte with bit 7 cleared, as
// entryName gives the bytes of a record, and every byte that can't stand
// in a file name made '_'. Its length stays: the name is not cut to 8 + 3.
std::string cleanedFileName(std::string_view stored);
