// The scenario harness lives in tests/support/ with the other shared test
// tools; this path stays for the files that include it here.
#pragma once

#include "support/scenario.h"
