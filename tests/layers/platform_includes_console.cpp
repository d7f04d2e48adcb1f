// A platform file that reaches above src/platform/ into the console layer,
// which prints through it: it must not build.
#include "console/console.h"
#include "platform/files.h"

int platformThatPrints() { return 0; }
