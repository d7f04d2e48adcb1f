// What the commands of one run share: the run-time copies of the options,
// the console printed to, the start point given back at the end, the
// catalogue of the logged directory, the record store with its copy
// buffer, and the archive zoomed into, whose members sit above the
// directory's catalogue while it lasts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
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
  // The figures of what is logged (an archive's members while zoomed) and
  // the slots every catalogue is a view over; both declared before the
  // zoom, which parks the directory's figures and records until it goes.
  Catalogue catalogue;
  RecordStore store;
  std::optional<ZoomedCatalogue> zoom;

  // The archive while zoomed; none while the directory is the catalogue.
  ZoomedArchive* zoomedArchive() { return zoom ? &zoom->archive() : nullptr; }
  CopyContext copying() { return {store, catalogue, options, zoomedArchive()}; }

 private:
  ConsoleInUse printingTo_{console};
};
