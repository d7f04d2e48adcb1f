// Internal to the platform layer: what the printer setting (VORDEL_PRINTER)
// names, read without touching the host: no file is opened, no command is
// looked up or run, so that it can be checked on any text.
//
//     const dos::host::PrinterSpec spec = dos::host::parsePrinterSpec(setting);
//     if (spec.kind == dos::host::PrinterKind::Command && !spec.program.empty()) ...
#pragma once

#include <string>
#include <string_view>

namespace dos::host {

enum class PrinterKind { File, Command };

struct PrinterSpec {
  PrinterKind kind = PrinterKind::File;
  std::string_view target;   // the file's path, or the command line after '|'
  std::string program;       // a command's first word, when it can be told without the shell; else empty
};

// An empty setting stands for the default printer, "|lpr". The views point
// into setting (or into the default's fixed text).
PrinterSpec parsePrinterSpec(std::string_view setting);

}  // namespace dos::host
