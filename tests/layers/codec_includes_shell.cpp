// A codec file that reaches outside src/codecs/: it must not build.
#include "codecs/byte_input.h"
#include "shell/errors.h"

int codecThatReports() { return 0; }
