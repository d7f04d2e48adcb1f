// The command dispatcher: one key, routed through the table of 26 commands,
// and the commands that only move through the catalogue or change the view.
#include "shell/dispatcher.h"

#include <iterator>

#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/record_store.h"
#include "commands/copy.h"
#include "commands/delete.h"
#include "commands/find.h"
#include "commands/rename_attributes.h"
#include "commands/session.h"
#include "commands/squeeze.h"
#include "commands/system.h"
#include "commands/tagging.h"
#include "commands/view_print.h"
#include "commands/zoom.h"
#include "console/console.h"
#include "platform/dos.h"
#include "shell/startup.h"
#include "shell/status.h"

namespace {

// Turns one key press into one command on the current entry. dispatchKey reads the key, looks it
// up in CommandTable and calls the entry's function with the session and the record that
// browseLoop has just fetched. Movement works by changing currentIndex alone: the loop reads the
// record at the new index on its next pass. While an archive is zoomed, some keys are refused,
// some have the member selected first, and Z leaves the zoom instead of running its table entry.
constexpr int EnterKey = 0x0D;

// Keeps currentIndex inside the catalogue after a command that can remove
// entries or read the directory again.
void fixCurrentIndex(Catalogue& catalogue) {
  // An emptied catalogue also ends at 0, which is then no valid record; browseLoop tests
  // entryCount before it fetches one.
  if (catalogue.currentIndex >= catalogue.entryCount) catalogue.currentIndex = 0;
}

// Stepping back from the first entry wraps to the last, and the extra blank line marks the wrap on
// screen. It relies on a catalogue with entries, since a count of 0 would leave the index at -1.
void previousEntry(Catalogue& catalogue) {
  if (--catalogue.currentIndex < 0) {
    catalogue.currentIndex = catalogue.entryCount - 1;
    newLine();
  }
}

void toggleTimestamps(Session& session) {
  session.timestampsOn ^= 1;
  consolePrint("  Timestamps are %s.", session.timestampsOn != 0 ? "On" : "Off");
}

// The decimal value of a line as a 16-bit integer: blanks and tabs skipped,
// an optional sign, then digits up to the first non-digit.
int decimalValue(std::string_view text) {
  // Text without digits gives 0, and whatever follows the digits is ignored, so "12abc" is 12.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Arithmetic wraps at 16 bits and the result is read as signed: "70000" becomes 4464 and "40000"
  // becomes -25536.
  std::uint16_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
  if (negative) value = static_cast<std::uint16_t>(-value);
  return static_cast<std::int16_t>(value);
}

void jump(Catalogue& catalogue) {
  consolePrint("  Number to jump to (or +rel) ? ");
  std::string answer;
  // An empty answer leaves the current entry as it is.
  if (promptLine(answer)) return;
  catalogue.currentIndex = jumpTarget(catalogue.currentIndex, catalogue.entryCount, answer);
}

void exitCommand(Session& session, FileEntry&) { shutDownAndExit(session); }

struct Command {
  int key;
  // While zoomed, dispatchKey drops a key with this flag without any message.
  bool refusedWhileZoomed;
  void (*run)(Session& session, FileEntry& entry);
};

// The 26 command keys. Z is routed by dispatchKey itself while zoomed.
// Every command is handed the session; most need only the catalogue.
const Command CommandTable[] = {
    {EnterKey, false, [](Session& session, FileEntry&) { nextEntry(session.catalogue); }},
    {' ', false, [](Session& session, FileEntry&) { nextEntry(session.catalogue); }},
    {'!', false, [](Session& session, FileEntry&) { if (!session.options.concurrentDos) shellEscape(session); }},
    {'.', false, [](Session& session, FileEntry&) { makeDirectory(session); }},
    {'?', false, [](Session& session, FileEntry&) { showHelp(session); }},
    {'A', false, [](Session& session, FileEntry&) { retag(session); }},
    {'B', false, [](Session& session, FileEntry&) { previousEntry(session.catalogue); }},
    {'C', false, [](Session& session, FileEntry& entry) { copyCurrent(session, entry); }},
    {'D', true, [](Session& session, FileEntry& entry) {
       deleteEntry(session, entry, true, session.catalogue.currentIndex);
       // Deleting the last entry can leave the index equal to the new count, so it is checked
       // before the loop reads again.
       fixCurrentIndex(session.catalogue);
     }},
    {'E', true, [](Session& session, FileEntry&) { eraseFiles(session); fixCurrentIndex(session.catalogue); }},
    {'F', false, [](Session& session, FileEntry&) { findFile(session); }},
    {'I', false, [](Session& session, FileEntry&) { toggleTimestamps(session); }},
    {'J', false, [](Session& session, FileEntry&) { jump(session.catalogue); }},
    {'L', true, [](Session& session, FileEntry&) { logPrompt(session); }},
    {'M', false, [](Session& session, FileEntry&) { massCopy(session, MassCopy); }},
    {'P', false, [](Session& session, FileEntry& entry) { viewFile(session, entry, true); }},
    {'Q', true, [](Session& session, FileEntry&) { squeezeChoice(session); }},
    {'R', false, [](Session& session, FileEntry& entry) {
       renameEntry(session, entry);
       fixCurrentIndex(session.catalogue);
     }},
    {'S', false, [](Session& session, FileEntry&) { showFreeSpace(session); }},
    {'T', false, [](Session& session, FileEntry& entry) {
       tagEntry(session.catalogue, session.store, entry, TagTag);
       // The step comes after tagging, so that repeated T presses tag a run of entries one after
       // another.
       nextEntry(session.catalogue);
     }},
    {'U', false, [](Session& session, FileEntry& entry) {
       tagEntry(session.catalogue, session.store, entry, TagUntag);
       nextEntry(session.catalogue);
     }},
    {'V', false, [](Session& session, FileEntry& entry) { viewFile(session, entry, false); }},
    {'W', false, [](Session& session, FileEntry&) { wildcardTag(session); }},
    {'X', false, exitCommand},
    {'Y', true, [](Session& session, FileEntry&) { setAttributes(session); }},
    {'Z', false, [](Session& session, FileEntry& entry) { zoomCommand(session, entry); }},
};
// Adding or removing a command means changing this count too.
static_assert(std::size(CommandTable) == 26);

const Command* findCommand(int key) {
  for (const Command& command : CommandTable)
    if (command.key == key) return &command;
  return nullptr;
}

// The help text, sent straight to the console.
constexpr const char* HelpText =
    "\r\t\t       Vordelix 3 Version 1.020  08/24/87\r\n"
    "\r\n"
    "  - Utility -\t\t\t\t   - File functions -\r\n"
    "?\tThis help screen\t\t B\tMove back one file\r\n"
    "!\tEscape to DOS\t\t\t C\tCopy current file\r\n"
    ".\tCreate new directory\t\t D\tDelete current file/directory\r\n"
    "I\tTimestamp display toggle\t F\tFind file/directory\r\n"
    "L\tLog to new disk/directory\t J\tJump to file number\r\n"
    "S\tCheck remaining space\t\t R\tRename file/directory\r\n"
    "X\tExit to DOS\t\t\t V\tView file\r\n"
    "Z\tZoom into archive/directory      P\tPrint file\r\n"
    "\r\n"
    "\t\t\t      - Mass operations -\r\n"
    "A\tRetag files\t\t\t E\tErase tagged/untagged files\r\n"
    "T\tTag current file\t\t M\tMass copy tagged files\r\n"
    "U\tUntag current file\t\t Q\tSqueeze/Unsqueeze tagged files\r\n"
    "W\tWildcard tag files\t\t Y\tSet attributes on tagged files\r\n";

}  // namespace

// A plain number is a 1-based entry number, a signed one a step from current. With current 4 and
// count 10, "7" gives index 6, "+8" gives 12 and wraps to 2, and "-6" gives -2 and wraps to 8. "0"
// gives -1 and so selects the last entry, 9.
int jumpTarget(int current, int count, std::string_view answer) {
  // The test of count also keeps the remainder below from dividing by zero.
  if (answer.empty() || count <= 0) return current;
  int sign = 0;
  if (answer.front() == '+' || answer.front() == '-') {
    sign = answer.front() == '+' ? 1 : -1;
    answer.remove_prefix(1);
  }
  // The first sign is already gone, but decimalValue accepts another: "+-3" gives n = -3 and so
  // steps back three.
  const int n = decimalValue(answer);
  int target = sign != 0 ? current + sign * n : n - 1;
  if (target < 0) target += count;   // once only: a longer step back goes nowhere
  target %= count;                   // truncating: the remainder keeps the sign of target
  // With current 4 and count 10, "-16" gives -12, then -2 after the one correction, and the
  // remainder is still -2, so current is returned.
  return (target >= 0 && target < count) ? target : current;
}

void nextEntry(Catalogue& catalogue) {
  if (++catalogue.currentIndex >= catalogue.entryCount) {
    catalogue.currentIndex = 0;
    newLine();
  }
}

void showHelp(Session& session) {
  Catalogue& catalogue = session.catalogue;
  newLine();
  clearScreen();
  dos::printText(HelpText);
  showStatus(session, true);
  // The cursor is put back after the scan, so counting the tags leaves it where the caller had it.
  const int savedCursor = session.store.storeCursor;
  int tagged = 0;
  for (int i = 0; i < catalogue.entryCount; ++i) {
    FileEntry entry;
    session.store.getRecord(i, entry);
    if (entry.tagState == 1) ++tagged;
  }
  session.store.storeCursor = savedCursor;
  consolePrint("%3d", tagged);
  consolePrint("  Tagged files = %6lldK (%6lldK).", static_cast<long long>(catalogue.taggedK2),
               static_cast<long long>(catalogue.taggedK1));
  consolePrint("    %3uK used for memory buffer.", static_cast<unsigned>(session.store.copyBufferSize / 1024));
  newLine();
}

void dispatchKey(Session& session, FileEntry& entry) {
  const int key = readKeyUpper();
  // With timestamps on, a command's output starts on a fresh indented line. The keys left out only
  // move through the entries or, for ?, clear the screen.
  if (session.timestampsOn != 0 && key != EnterKey && key != ' ' && key != '?' && key != 'B') consolePrint("\n    ");
  // A zoomState other than Off must mean that session.zoom is set, because it is dereferenced just
  // below without a test.
  const bool zoomed = session.catalogue.zoomState != ZoomState::Off;
  // Selection comes before the table lookup, so the member is already chosen when the command
  // runs.
  if (zoomed && (key == 'C' || key == 'P' || key == 'M' || key == 'V'))
    selectMember(session.zoom->archive(), session.store.transfer, entry);
  const Command* command = findCommand(key);
  // An unknown or refused key changes no index, so browseLoop shows the same entry again.
  if (command == nullptr || (zoomed && command->refusedWhileZoomed)) return;
  if (zoomed && key == 'Z') {
    leaveZoom(session);
    return;
  }
  // A command may abandon itself by throwing LoopPointResume; nothing here catches it, and it goes
  // on to browseLoop.
  command->run(session, entry);
}
