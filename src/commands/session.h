// What the commands of one run share beyond the catalogue: the run-time
// copies of the options, the console printed to, the record store with its
// copy buffer, the start point given back at the end, and the archive
// zoomed into, whose members sit above the directory's catalogue while it
// lasts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/record_store.h"
#include "commands/zoom.h"
#include "console/console.h"
#include "console/options.h"
#include "fileops/copy_engine.h"

struct Session {
  // The environment's options as start-up read them.
  RunOptions options;
  // The console of options.terminalKind, printed through while the session
  // lives (start-up sets it once the options are read).
  Console console;
  // The OptionBlock's switch as the run has it, toggled by I: 0 off, any
  // other value on (a patched 2 toggles between 2 and 3, and stays on).
  std::uint8_t timestampsOn = optionBlock.timestampsOn;
  // The drive and directory current when the run began ("\SUB"), made
  // current again when it ends.
  int startDrive = 0;
  std::string startDir;
  // The slots every catalogue is a view over; declared before the zoom,
  // which parks the directory's records in it until it goes.
  RecordStore store;
  std::optional<ZoomedCatalogue> zoom;

  // The archive while zoomed; none while the directory is the catalogue.
  ZoomedArchive* zoomedArchive() { return zoom ? &zoom->archive() : nullptr; }
  CopyContext copying() { return {store, options, zoomedArchive()}; }

 private:
  ConsoleInUse printingTo_{console};
};
