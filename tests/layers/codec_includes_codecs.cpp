// A codec file that stays within src/codecs/: it builds.
#include "codecs/byte_input.h"
#include "codecs/crc16.h"

int codecThatStaysInside() { return codecs::Crc16Table[1]; }
