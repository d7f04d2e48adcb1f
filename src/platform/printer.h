// The printer (05h, printer.cpp): VORDEL_PRINTER names a file, which is
// appended to, or "|command", whose standard input receives the bytes.
//
//     if (!dos::printerOpen()) ... dos::printerError() ...  // refused: nothing printed
//     for (unsigned char ch : text)
//       if (!dos::printerOut(ch)) break;                    // it can take no more
//     if (!dos::printerClose()) ... dos::printerError() ... // last bytes lost, or the command failed
//
// Ownership: there is one printer for the process. printerOpen opens it
// (a second call while it is open changes nothing), printerClose closes
// it and waits a short while for a command to end; dos::terminate closes
// it too, so that a command's last bytes are delivered. A failure answers
// false and leaves its reason, a text for the user, in printerError().
// What the setting names is read by printer_spec.h, which touches nothing
// on the host.
#pragma once

#include <string>

#include "platform/files.h"

namespace dos {

// 05h: the printer is VORDEL_PRINTER (a file path, appended to, or
// "|command"), default "|lpr". printerOpen answers false, with a reason in
// printerError(), when it cannot be opened (a command that cannot be
// found is refused here). printerOut answers false when the printer can
// take no more (the command has ended, the file cannot grow). printerClose
// answers false when the last bytes could not be delivered or the command
// ended with a failure; printerError() then says why.
bool printerOpen();
bool printerOut(unsigned char ch);
bool printerClose();
std::string printerError();
// True when the printer is open on a file that is the same host file as
// the open handle, which printing would feed to itself.
bool printerIsOpenFile(Handle handle);

}  // namespace dos
