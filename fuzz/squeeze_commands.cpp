// The squeeze round trip: any file squeezed (Q S) and the squeezed copy
// unsqueezed again (Q U) by the program's own commands, on a drive of
// their own.
//
// Input: the first byte chooses the form. Even: the rest is the file as it
// stands. Odd: the next two bytes (little-endian) are a repeat count, and
// the file is the rest repeated that many times, up to 256 KiB, so that the
// counts can pass 65,535 and the code can need more than 16 bits.
//
// Checked: the squeezed copy's header names the file and holds the sum of
// its bytes; unsqueezing gives back every byte, under the stored name,
// dated as the source, without a checksum message; a file that is not
// squeezed is passed on unchanged.
#include <string>

#include "catalogue/catalogue.h"
#include "console/errors.h"
#include "fuzz_support.h"
#include "squeeze/squeeze_file.h"
#include "squeeze/unsqueeze_copy.h"
#include "squeeze/unsqueeze_decoder.h"

namespace {

constexpr std::size_t LargestFile = 256u << 10;

template <typename Command>
std::string printed(const char* what, Command command) {
  fuzz::takeConsole();
  try {
    command();
  } catch (const LoopPointResume&) {
    const std::string console = fuzz::takeConsole();
    fuzz::fail("%s was abandoned: \"%s\"", what, console.c_str());
  }
  return fuzz::takeConsole();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setUp();
  fuzz::makeFolder("OUT");
  fuzz::makeFolder("BACK");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::DriveFile source("INPUT.BIN");
  const std::string file = fuzz::repeatedFile(data, size, LargestFile);
  source.write(file.data(), file.size());
  fuzz::emptyFolder("OUT");
  fuzz::emptyFolder("BACK");
  fuzz::resetTransfer();

  FileEntry entry = fuzz::fileEntry("INPUT.BIN", static_cast<std::int64_t>(file.size()));
  printed("Q S", [&] { if (Stop stop = squeezeFile(fuzz::copying(), entry, "C:\\OUT", false)) abandon(*stop); });
  const std::vector<std::string> made = fuzz::folderNames("OUT");
  FUZZ_CHECK(made.size() == 1, "Q S made %zu files", made.size());
  const std::string copy = fuzz::readHostFile(fuzz::hostPath("OUT/" + made[0]));
  if (made[0] == "input.bin") {
    FUZZ_CHECK(copy == file, "the file passed on differs");
    return 0;
  }
  FUZZ_CHECK(made[0] == "input.bqn", "Q S made \"%s\"", made[0].c_str());
  const std::string header = std::string("\x76\xFF", 2) + static_cast<char>(fuzz::sum16(file) & 0xFF) +
                             static_cast<char>(fuzz::sum16(file) >> 8) + std::string("INPUT.BIN", 10);
  FUZZ_CHECK(copy.compare(0, header.size(), header) == 0, "the squeezed header is wrong");

  fuzz::resetTransfer();
  dos::changeDirectory("C:\\OUT");
  fuzz::catalogue().currentDir = "C:\\OUT";
  FileEntry squeezed = fuzz::fileEntry("INPUT.BQN", static_cast<std::int64_t>(copy.size()));
  const std::string console = printed("Q U", [&] {
    if (Stop stop = unsqueezeEntry(fuzz::copying(), squeezed, "C:\\BACK", false)) abandon(*stop);
  });
  FUZZ_CHECK(console == "(INPUT.BIN)", "Q U printed \"%s\"", console.c_str());
  const std::vector<std::string> back = fuzz::folderNames("BACK");
  FUZZ_CHECK(back.size() == 1 && back[0] == "input.bin", "Q U made %zu files", back.size());
  const std::string restored = fuzz::readHostFile(fuzz::hostPath("BACK/input.bin"));
  FUZZ_CHECK(restored == file, "%zu bytes came back from %zu, squeezed into %zu", restored.size(), file.size(),
             copy.size());
  dos::DirEntry found;
  FUZZ_CHECK(dos::findFirstPath("C:\\BACK\\INPUT.BIN", 0xFFF7, found), "the unsqueezed file is not found");
  FUZZ_CHECK(found.date == fuzz::EntryDate && found.time == fuzz::EntryTime,
             "the unsqueezed file is dated %04X %04X, the source %04X %04X", found.date, found.time, fuzz::EntryDate,
             fuzz::EntryTime);
  return 0;
}
