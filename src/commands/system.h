// L, S and !: log a new drive or mask, free space, escape to the shell.
#pragma once

#include <optional>
#include <string>

void logPrompt();
void showFreeSpace();
void shellEscape();

// The program the escape runs: the user's shell when COMSPEC is not set;
// else the command processor COMSPEC names (shellPath), looked up as a
// name, with .com and .exe, then along PATH. Looks only: nothing is run.
// Empty when none is found.
std::optional<std::string> commandProcessor();
