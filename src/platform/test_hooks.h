// Every hook the tests (and the fuzz targets and benchmarks) use to put the
// platform in a state that is hard to reach on a real machine. None of
// them changes what a user who sets none of them sees.
//
// Environment variables, read by the program itself, so that a scenario
// can set them for the program it starts:
//
//   VORDEL_MEMORY=bytes     The conventional memory on offer to 48h
//                           (memory.h), read at every call; by default the
//                           record store and a full copy buffer with some
//                           room to spare. A small figure shows the
//                           answers for short memory.
//   VORDEL_EMS_BUSY=n       The next n calls of the expanded memory
//                           manager (ems.h) answer 82h (busy). Read when
//                           the manager starts: at its first call, or at
//                           resetEmsManager below.
//   VORDEL_EMS_FAIL=fn:st   Every call of function fn answers status st,
//                           both in hex ("44:8a": mapping a page answers
//                           "logical page out of range"). Read at every
//                           call.
//
// Settings that the user sets too, and that tests point at their own
// temporary trees: VORDEL_DRIVES (drives.h; read when configureDrives has
// not been called), VORDEL_PRINTER (printer.h; read at every printerOpen)
// and VORDEL_EMS=1 (ems.h; read at every call).
//
// In-process hooks, for tests linked with the platform:
//
//   dos::configureDrives(mapping)   drives.h: maps the letters afresh onto
//                                   a test's own tree, every drive back at
//                                   its start directory.
//   dos::host::resetEmsManager()    host/ems_manager.h: the manager starts
//                                   afresh, every page free and
//                                   VORDEL_EMS_BUSY read again.
//   dos::host::directoryReads()     host/dir_listing.h: how many times a
//                                   directory has been read from the host,
//                                   so that a test sees when the listing
//                                   cache is used and when it is not.
//
// A test includes this header for any of them.
#pragma once

#include "platform/drives.h"
#include "platform/host/dir_listing.h"
#include "platform/host/ems_manager.h"
