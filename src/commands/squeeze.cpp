// Q: asks which way, then runs the mass copy's walk over the tagged files
// with the squeezing or the unsqueezing copy.
#include "commands/squeeze.h"

#include "commands/copy.h"
#include "console/console.h"

void squeezeChoice() {
  consolePrint("  Squeeze or Unsqueeze? ");
  int key = readKeyUpper();
  if (key == 'S') {
    massCopy(MassSqueeze);
  } else if (key == 'U') {
    massCopy(MassUnsqueeze);
  }
}
