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

// The sequences of a terminal kind (0 the ANSI fields, 1 those of
// Concurrent PC DOS), read from the escape fields.
const char* reverseOnSequence(int terminalKind);
const char* reverseOffSequence(int terminalKind);
const char* clearScreenSequence(int terminalKind);

// What the run takes from its environment at start-up. A session holds its
// own copy and hands it to what depends on the system it runs under.
struct RunOptions {
  bool concurrentDos = false;        // OS is exactly "CPCDOS 4.1"
  int terminalKind = 0;              // 1 when OS begins with "CPCDOS"
  std::string shellPath = "command"; // COMSPEC, else "command"
};
// The options of the environment as it stands now (OS and COMSPEC).
RunOptions runOptionsFromEnvironment();
