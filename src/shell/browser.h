// The browse loop with its current-entry line.
#pragma once

struct Session;

// The one browse loop, over the top of the catalogues; it ends only with
// the program, or at the restart point.
[[noreturn]] void browseLoop(Session& session);
