// Patchable defaults and start-up environment flags.
#pragma once

#include <cstdint>
#include <string>

// The OptionBlock sits in the program file between its two markers, so that
// a patching tool can find and change it.
struct OptionBlock {
  char startMarker[16];     // "Option Start-->"
  std::uint16_t viewColumns;  // 80
  std::uint16_t viewLines;    // 24
  std::uint8_t timestampsOn;  // 0
  std::uint8_t pad;
  char endMarker[16];       // "<--Option End. "
};
extern volatile OptionBlock optionBlock;
extern std::uint8_t timestampsOn;   // run-time copy, toggled by I

// The six escape-sequence fields, also patchable.
const char* reverseOnSequence();
const char* reverseOffSequence();
const char* clearScreenSequence();

extern bool concurrentDos;      // OS is exactly "CPCDOS 4.1"
extern int terminalKind;        // 1 when OS begins with "CPCDOS"
extern std::string shellPath;   // COMSPEC, else "command"
