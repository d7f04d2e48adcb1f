// Q: asks which way, then runs the mass copy's walk over the tagged files
// with the squeezing or the unsqueezing copy.
#include "commands/squeeze.h"

#include "commands/copy.h"
#include "commands/session.h"
#include "console/console.h"

void squeezeChoice(Session& session) {
  consolePrint("  Squeeze or Unsqueeze? ");
  int key = readKeyUpper();
  if (key == 'S') {
    massCopy(session, MassSqueeze);
  } else if (key == 'U') {
    massCopy(session, MassUnsqueeze);
  }
}
