// A console file that stays within its own folder and the layers below
// it: it builds.
#include "codecs/crc16.h"
#include "console/console.h"
#include "console/errors.h"
#include "platform/console_io.h"

const char* consoleThatStaysInside() { return ErrorTable[0]; }
