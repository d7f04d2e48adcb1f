// The start of a run and its orderly end.
#pragma once

#include <string_view>

struct Session;

// Reads the options into the session, takes its start point and logs
// firstWord (or the start directory when it is empty or refused).
void startUp(Session& session, std::string_view firstWord);
// Back on the session's start drive and directory, the store closed.
void shutDown(Session& session);
[[noreturn]] void shutDownAndExit(Session& session);   // shutDown, then exit status 0
