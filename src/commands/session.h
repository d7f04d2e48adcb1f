// What the commands of one run share beyond the catalogue: the archive
// zoomed into, whose members sit above the directory's catalogue while it
// lasts.
#pragma once

#include <optional>

#include "commands/zoom.h"

struct Session {
  std::optional<ZoomedCatalogue> zoom;
};
