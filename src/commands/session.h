// What the commands of one run share beyond the catalogue: the run-time
// copies of the options, and the archive zoomed into, whose members sit
// above the directory's catalogue while it lasts.
#pragma once

#include <cstdint>
#include <optional>

#include "commands/zoom.h"
#include "console/options.h"

struct Session {
  // The OptionBlock's switch as the run has it, toggled by I: 0 off, any
  // other value on (a patched 2 toggles between 2 and 3, and stays on).
  std::uint8_t timestampsOn = optionBlock.timestampsOn;
  std::optional<ZoomedCatalogue> zoom;
};
