// Patchable defaults and start-up environment flags.
//
// Both blocks are ordinary initialised data, so they lie in the program file
// exactly as written here; a patching tool finds them by their start markers
// and changes the fields in place. The program reads them only through
// volatile accesses, so that no default is folded into the code.
#include "console/options.h"

#include <cstddef>
#include <optional>

#include "platform/process.h"

static_assert(offsetof(OptionBlock, viewColumns) == 16);
static_assert(offsetof(OptionBlock, viewLines) == 18);
static_assert(offsetof(OptionBlock, timestampsOn) == 20);
static_assert(offsetof(OptionBlock, pad) == 21);
static_assert(offsetof(OptionBlock, endMarker) == 22);
static_assert(sizeof(OptionBlock) == 38);
static_assert(sizeof(EscapeBlock) == 16 + 5 * EscapeFieldSize + EscapeFieldSize + 1 + 16);

volatile OptionBlock optionBlock = {"Option Start-->", 80, 24, 0, 0, "<--Option End. "};

namespace {

// Fills a field: the sequence, a NUL, then blanks to the end of the field.
template <std::size_t N>
constexpr void fill(char (&field)[N], const char* text) {
  std::size_t i = 0;
  for (; text[i] != '\0' && i + 1 < N; ++i) field[i] = text[i];
  field[i++] = '\0';
  for (; i < N; ++i) field[i] = ' ';
}

constexpr EscapeBlock makeEscapeBlock() {
  EscapeBlock block{};
  fill(block.startMarker, "Escape Start-->");
  fill(block.ansiReverseOn, "\x1b[7m");
  fill(block.ansiReverseOff, "\x1b[0m");
  fill(block.ansiClearScreen, "\x1b[H\x1b[2J");
  fill(block.cpcReverseOn, "\x1bp");
  fill(block.cpcReverseOff, "\x1bq");
  fill(block.cpcClearScreen, "\x1b" "E");
  fill(block.endMarker, "<--Escape End. ");
  return block;
}

// Copies a patchable field up to its NUL into a plain buffer.
template <std::size_t N>
const char* readField(const volatile char (&field)[N], char (&out)[N + 1]) {
  std::size_t i = 0;
  for (; i < N && field[i] != '\0'; ++i) out[i] = field[i];
  out[i] = '\0';
  return out;
}

}  // namespace

volatile EscapeBlock escapeBlock = makeEscapeBlock();

RunOptions runOptionsFromEnvironment() {
  RunOptions options;
  const std::optional<std::string> os = dos::getEnvironment("OS");
  options.concurrentDos = os && *os == "CPCDOS 4.1";
  options.terminalKind = (os && os->compare(0, 6, "CPCDOS") == 0) ? 1 : 0;
  options.shellPath = dos::getEnvironment("COMSPEC").value_or("command");
  return options;
}

const char* reverseOnSequence(int terminalKind) {
  static char text[EscapeFieldSize + 1];
  return terminalKind == 1 ? readField(escapeBlock.cpcReverseOn, text)
                           : readField(escapeBlock.ansiReverseOn, text);
}

const char* reverseOffSequence(int terminalKind) {
  static char text[EscapeFieldSize + 1];
  return terminalKind == 1 ? readField(escapeBlock.cpcReverseOff, text)
                           : readField(escapeBlock.ansiReverseOff, text);
}

const char* clearScreenSequence(int terminalKind) {
  static char text[EscapeFieldSize + 2];
  if (terminalKind == 1) return readField(escapeBlock.cpcClearScreen, text);
  static char ansi[EscapeFieldSize + 1];
  return readField(escapeBlock.ansiClearScreen, ansi);
}
