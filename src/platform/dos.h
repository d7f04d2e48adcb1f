// The DOS services VORDEL uses, provided over POSIX.
//
// Every other folder reaches the operating system only through this header.
// Functions are named after the service they stand in for; the DOS function
// number is given in each comment. All paths given here are DOS paths: an
// optional drive ("C:"), then components separated by '\' or '/', relative
// to the current directory of that drive unless they start with a separator.
// Components match the directory's 8.3 names (aliases included) and the host
// names, case-insensitively.
//
// A typical call order, the directory listing of the catalogue:
//
//     dos::selectDrive(2);                       // 0Eh: C: becomes current
//     dos::changeDirectory("\\SUB");             // 3Bh
//     dos::FcbSearch search;
//     dos::DirEntry found;
//     char mask[11]; ...                         // "???????????"
//     for (bool ok = dos::fcbFindFirst(search, mask, 0x16, found); ok;
//          ok = dos::fcbFindNext(search, found)) { ... }   // 11h, 12h
//
// Ownership: handles belong to whoever opened them; dos::File closes its
// handle when it goes out of scope, so that an abandoned command (carried by
// an exception) leaves no file open. Failures answer false, -1 or an empty
// value; the caller reports them through the error table.
#pragma once

// One header for each group of services; including this one brings them
// all, as the folders above the platform do.
#include "platform/console_io.h"   // 01h, 06h, 08h, 09h, 40h on handle 1
#include "platform/cpcdos.h"       // INT E0h: Concurrent PC DOS
#include "platform/drives.h"       // 0Dh, 0Eh, 19h, 39h..3Bh, 47h
#include "platform/ems.h"          // INT 67h: expanded memory
#include "platform/files.h"        // 36h, 3Ch..43h, 56h, 57h
#include "platform/memory.h"       // 48h, 49h
#include "platform/printer.h"      // 05h
#include "platform/process.h"      // 4Ch and the environment
#include "platform/programs.h"     // 4Bh, 4Dh
#include "platform/searches.h"     // 11h..13h, 29h, 4Eh
#include "platform/threads.h"      // work beside the program's own
#include "platform/write_behind.h" // 40h for a long output, from a thread
