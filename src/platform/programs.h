// Programs (4Bh, 4Dh; programs.cpp): a host program run as a child of
// VORDEL, as the shell escape and the ! command run one.
//
//     const std::string shell = dos::userShell();          // $SHELL, else /bin/sh
//     if (!dos::programExists(shell)) ...                  // nothing to run
//     const int code = dos::runProgram(shell);             // 4Bh, then 4Dh: waits
//     if (code < 0) ...                                    // it could not be started
//
// Ownership: the child is VORDEL's until it ends; runProgram waits for it
// and hands the terminal to it in its normal mode, then takes it back raw.
// While it runs, the keys that would end a program (Ctrl-C, Ctrl-\) end
// only the child. Failures: -1 when the program cannot be started (no such
// file, not runnable, a path through a link that leaves its drive);
// otherwise its own return code, whatever it is.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// 4Bh/4Dh: runs a program with the inherited environment, in the current
// directory of the current drive, with the terminal in its normal mode, and
// waits. path is a DOS path; failing that, a host path beginning with '/'
// (as $SHELL and PATH give them), or a bare name looked for along PATH.
// Answers its return code (128 + n when signal n ended it), or -1 when it
// cannot be started.
int runProgram(std::string_view path);
// True when path (a DOS path, else a host path beginning with '/') names
// an existing file that could be run.
bool programExists(std::string_view path);
// The user's shell: $SHELL, else /bin/sh (the command processor "command").
std::string userShell();

}  // namespace dos
