// L, S and !: log a new drive or mask, free space, escape to the shell.
#pragma once

void logPrompt();
void showFreeSpace();
void shellEscape();
