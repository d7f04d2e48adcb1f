// A platform file that stays within src/platform/: it builds, its host
// internals included.
#include "platform/dos.h"
#include "platform/host/paths.h"
#include "platform/test_hooks.h"

int platformThatStaysInside() { return dos::host::DriveCount + dos::AttrArchive; }
