// Crunched and CrLZH files of every generation, made by the project's test
// packers, and a text that fills their tables: what the tests of Q U and of
// a library's packed members decode.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace packedtest {

enum class Packer { Crunch1, Crunch2, Crunch2Resets, CrLzh1, CrLzh2 };

const char* packerName(Packer packer);

// data packed by packer under the name area given (the name and any stamp
// or comment after it); pad: 1A bytes up to a whole 128-byte record.
std::string pack(Packer packer, std::string_view data, std::string_view nameArea, bool pad = true);

// Text with repeats near and far, so that the crunched tables fill and the
// CrLZH window matches.
std::string text(std::size_t size);

}  // namespace packedtest
