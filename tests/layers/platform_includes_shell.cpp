// A platform file that reaches above src/platform/ into the shell: it must
// not build.
#include "platform/files.h"
#include "shell/console.h"

int platformThatPrints() { return 0; }
