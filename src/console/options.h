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

// The six escape-sequence fields, also patchable: each holds its sequence,
// a NUL and blank filler, so that up to 10 characters can be patched in.
// The block is framed by markers like the OptionBlock.
inline constexpr int EscapeFieldSize = 11;
struct EscapeBlock {
  char startMarker[16];                     // "Escape Start-->"
  char ansiReverseOn[EscapeFieldSize];      // ESC [7m
  char ansiReverseOff[EscapeFieldSize];     // ESC [0m
  char ansiClearScreen[EscapeFieldSize];    // ESC [H ESC [2J
  char cpcReverseOn[EscapeFieldSize];       // ESC p
  char cpcReverseOff[EscapeFieldSize];      // ESC q
  char cpcClearScreen[EscapeFieldSize + 1]; // ESC E
  char endMarker[16];                       // "<--Escape End. "
};
extern volatile EscapeBlock escapeBlock;

// The sequences of terminalKind, read from the escape fields.
const char* reverseOnSequence();
const char* reverseOffSequence();
const char* clearScreenSequence();

extern bool concurrentDos;      // OS is exactly "CPCDOS 4.1"
extern int terminalKind;        // 1 when OS begins with "CPCDOS"
extern std::string shellPath;   // COMSPEC, else "command"
