// A model file that reaches up into the commands for the session they are
// handed: it must not build.
#include "catalogue/catalogue.h"
#include "commands/session.h"

int modelThatKnowsTheSession() { return 0; }
