// L, S and !: log a new drive or mask, free space, escape to the shell.
#pragma once

#include <optional>
#include <string>

struct Session;

void logPrompt(Session& session);
void showFreeSpace(const Session& session);
void shellEscape(Session& session);

// The program the escape runs: the user's shell when COMSPEC is not set;
// else the command processor COMSPEC names (shellPath, as start-up read it), looked up as a
// name, with .com and .exe, then along PATH. Looks only: nothing is run.
// Empty when none is found.
std::optional<std::string> commandProcessor(const std::string& shellPath);
