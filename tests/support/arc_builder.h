// Test-side tools for ARC archives: a header writer, the run-length packer,
// a 12-bit static LZW packer (methods 5, 6, 7), a code packer for the
// dynamic LZW (methods 8, 9), a bit-at-a-time CRC-16, and the external
// `arc` / `nomarch` programs when they are installed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace arctest {

struct Member {
  std::string name;             // stored as given (at most 12 characters and a NUL)
  int method = 2;               // written as a byte
  std::string packed;           // the data that follows the header
  std::uint32_t length = 0;     // unpacked length
  std::uint16_t crc = 0;
  std::uint16_t date = 0x0F18;  // 24 Aug 87
  std::uint16_t time = 0x6DA5;  // 13:45:10
};

// Member header and data, as the archive holds them.
std::string header(const Member& member);
// Members followed by the end header 1A 00.
std::string archive(const std::vector<Member>& members, bool endHeader = true);
// The members of a well-formed archive, back to its end header (or to
// the end of the bytes, or to a header that is cut short).
std::vector<Member> members(std::string_view archive);

// A member of the given method whose data is packed from content by the
// test's own packers (methods 1, 2, 3, 5, 6, 7), with the right CRC.
Member packedMember(std::string name, int method, std::string_view content);

// Damaged members that the extraction tests share. A method 8 member of
// "hello" (literal codes, the right CRC) whose width byte claims 13 bits.
Member wideMember(std::string name);
// A method 9 member whose first `decoding` codes decode ('a' to 'z' over
// and over), followed by a clear code and codes not yet assigned that
// leave a chain looping; the header claims length bytes.
Member loopingMember(std::string name, int decoding, std::uint32_t length);

std::uint16_t crc16Bitwise(std::string_view bytes);

// b 0x90 n for runs of 3 or more (n at most 255); a 0x90 is 0x90 0x00.
std::string packRuns(std::string_view bytes);
// 12-bit static LZW of methods 5 to 7: the old hash (5, 6) or the new (7).
std::string crunchStatic(std::string_view bytes, bool newHash);
// Codes of the dynamic LZW packed into groups exactly as the decoder reads
// them (widths growing with the table, a fresh group after a clear code).
// Method 8 data begins with the width byte 12.
std::string packDynamicCodes(const std::vector<int>& codes, int method);
// Every byte as its own code: valid LZW that uses no table entry.
std::string literalCodes(std::string_view bytes, int method);

// External tools, when installed.
bool haveProgram(const char* name);
// Runs a shell command; answers its standard output, and its exit status
// in *status.
std::string runCommand(const std::string& command, int* status = nullptr);

// Test data.
std::string textSample(std::size_t bytes);
std::string randomBytes(std::size_t bytes, unsigned seed);
// Random bytes drawn from a few symbols with falling weights: arc squeezes these.
std::string skewedBytes(std::size_t bytes, unsigned seed);
// Random stretches with long runs between them: arc packs these.
std::string runsBetweenNoise(unsigned seed);
std::string markerHeavy(std::size_t bytes);

std::string readHostFile(const std::string& path);
void writeHostFile(const std::string& path, std::string_view content);

}  // namespace arctest
