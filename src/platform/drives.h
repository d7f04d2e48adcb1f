// Drives and directories (0Dh, 0Eh, 19h, 39h, 3Ah, 3Bh, 47h; drives.cpp):
// the letters VORDEL_DRIVES maps onto host folders, each drive's current
// directory, and the DOS paths every other service resolves through them.
//
// A path is an optional drive ("C:"), then components separated by '\' or
// '/', relative to that drive's current directory unless it starts with a
// separator. ".." stops at the drive's root, so no path reaches above the
// folder a drive stands for (host/paths.h tells how a path is walked).
//
//     dos::configureDrives("C=/srv/c;D=/srv/d");   // start-up: C: current at the working directory
//     dos::selectDrive(3);                          // 0Eh: D:
//     if (!dos::changeDirectory("\\SUB")) ...       // 3Bh: no such directory
//     const std::optional<std::string> here = dos::currentDirectory(0);   // 47h: "SUB"
//     dos::makeDirectory("NEW");                    // 39h: D:\SUB\NEW, host name "new"
//
// Ownership: the mapping and the current directories belong to the
// process; the first service that needs a drive reads VORDEL_DRIVES (or
// "C=/") when configureDrives has not been called yet. Failures answer
// false or an empty optional and change nothing: an unmapped letter, a
// directory that does not exist, a name that already exists, a directory
// that is not empty, a path through a link that leads out of its drive.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dos {

int currentDrive();                 // 19h: 0 = A
void selectDrive(int drive);        // 0Eh: 0 = A; no effect for an unmapped letter
bool driveExists(int drive);        // is the letter mapped (0 = A)
// 47h: drive 0 = default, 1 = A. The current directory in DOS form: 8.3
// names in upper case, separated by '\', without drive and leading '\'
// (empty at the root). Empty optional for an unmapped drive.
std::optional<std::string> currentDirectory(int drive);
bool changeDirectory(std::string_view path);   // 3Bh (also changes the drive's own current dir)
bool makeDirectory(std::string_view path);     // 39h (fails when the name exists)
// 3Ah: empty directories only, never a drive's current directory. A link
// to a directory is not followed: the link itself is removed, what it
// points to stays.
bool removeDirectory(std::string_view path);
void resetDisks();                             // 0Dh
// True when path runs through or ends in a link that leads out of its
// drive, dangles or loops. Such a link is listed, but nothing is reached
// through it: every service above fails on a path through it, except that
// deleting, removing or renaming the link entry itself acts on the link.
bool pathLeavesDrive(std::string_view path);
// Reads the drive mapping again (a VORDEL_DRIVES text such as "C=/;D=/srv")
// and starts every drive afresh: the drive holding the working directory
// becomes current at it, the others at their roots. Start-up calls it with
// VORDEL_DRIVES (or "C=/"); in-process tests call it with their own trees.
void configureDrives(std::string_view mapping);

}  // namespace dos
