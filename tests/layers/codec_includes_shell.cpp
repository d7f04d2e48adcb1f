// A codec file that reaches outside src/codecs/ for the error messages: it
// must not build.
#include "codecs/byte_input.h"
#include "console/errors.h"

int codecThatReports() { return 0; }
