// The status display: the banner and the logged directory's figures.
#pragma once

struct Session;

inline constexpr const char* VersionText = "Version 1.020  08/24/87";

// The logged directory, its mask, its size and count, and the free space;
// the banner before them unless quiet.
void showStatus(const Session& session, bool quiet);
