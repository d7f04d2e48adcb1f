// Internal to the platform layer: what the handle table of files.cpp lends
// to the other files of the layer that make or inspect handles
// (files_replacement.cpp, printer.cpp).
#pragma once

#include <string>
#include <string_view>

#include "platform/files.h"

namespace dos::host {

// What the maker of a handle does when it is closed, before its descriptor
// goes: answers true when the file was dropped, so that nothing is marked
// on the name it would have had. The handle table calls it and knows
// nothing of what it does.
using CloseHook = bool (*)(Handle handle);

// An open host descriptor made a file handle; the handle owns it from then
// on and closeFile closes it, calling onClose first when one is given.
// hostPath is the name the file's attributes are kept under when it is
// closed ("" for a file that has no name yet). NoHandle, with fd still the
// caller's, when the table is full.
Handle adoptDescriptor(int fd, const std::string& hostPath, CloseHook onClose = nullptr);
// The same part of closing for a handle made another way (createFile).
void setCloseHook(Handle handle, CloseHook onClose);
// The descriptor of a host file's handle; -1 for a device or a free handle.
int descriptorOf(Handle handle);
// The name a handle's file goes by from now on (after it was put in place
// under another name).
void setHandlePath(Handle handle, const std::string& hostPath);
// Marks the file of a handle as being written under hostPath, which need
// not be the handle's own name: the ending signals' handler deletes that
// path until the handle is closed or unmarkPartialPath is called.
void markPartialPath(Handle handle, std::string_view hostPath);
void unmarkPartialPath(Handle handle);

// True when name is one of the hidden temporary files of createReplacement.
// stale is set when no running program owns it any more (it was left by a
// program that was killed), so that it may be deleted.
bool isReplacementTemporary(std::string_view name, bool& stale);

}  // namespace dos::host
