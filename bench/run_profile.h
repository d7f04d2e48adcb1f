// --callgrind: VORDEL's timed run of a row once under valgrind's callgrind
// instead of timing it, and once under strace -c.
#pragma once

#include <string>

#include "run_child.h"
#include "run_contestants.h"
#include "run_options.h"

namespace bench {

// The profile is kept in the callgrind folder; the answer shows the
// functions with the most instructions of their own and the system calls
// by time.
std::string profile(const std::string& work, const Contestant& vordel, ChildRunner& runner, const Options& options);

}  // namespace bench
