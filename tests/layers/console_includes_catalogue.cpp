// A console file that reaches up into the model for the catalogue it would
// print: it must not build.
#include "catalogue/catalogue.h"
#include "console/console.h"

int consoleThatKnowsTheCatalogue() { return 0; }
