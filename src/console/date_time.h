// The date and time text of the long current-entry line and the archive
// listing, from a DOS time and date: "dd Mon yy  hh:mma", 17 characters.
#pragma once

#include <cstdint>

const char* formatDateTime(std::uint16_t time, std::uint16_t date);   // 17 characters
