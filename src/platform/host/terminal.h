// Internal to the platform layer: the terminal's raw mode and its restore.
//
// Standard input is made raw at the first key read or the first output,
// when it is a terminal: no echo, no line editing, no signal
// keys, no flow control, no output processing (the console adds CR to LF
// itself). The settings found at the first raw read are given back on
// every way out: normal end, terminate, SIGTERM, SIGHUP, SIGINT, SIGQUIT,
// and while a program runs; SIGTSTP gives them back until the program is
// continued. A signal that ends the program also deletes the files that
// were being written (dos::markPartial), and gives the terminal back even
// while a program runs, which may have changed its settings.
#pragma once

namespace dos::host {

bool inputIsTerminal();
bool outputIsTerminal();
// Puts standard input in raw mode when it is a terminal.
void enterRawMode();
// Gives the terminal its own settings back; answers whether it was raw.
bool leaveRawMode();
// Installs the handlers of SIGTERM, SIGHUP, SIGINT, SIGQUIT and SIGTSTP
// once. A signal that was ignored when the program started stays ignored.
void installEndingHandlers();

}  // namespace dos::host
