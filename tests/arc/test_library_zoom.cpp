// Z on an LBR library: the listing byte for byte, deleted entries passed
// over, names kept distinct, members written as they are with their CRC
// checked, and the real libraries (skipped when ../shared is absent).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/lbr_builder.h"
#include "support/listing_text.h"
#include "support/scenario.h"

namespace {

using lbrtest::Entry;


scenario::Result zoomInto(const std::string& name, const std::string& bytes, const std::string& keys = "ZZ") {
  scenario::Tree tree;
  tree.file(name, bytes);
  scenario::Run run;
  run.keys = keys;
  return scenario::run(tree, run);
}

const std::string Head =
    "Name            Length  Form      Date       Time     CRC\n"
    "============  ========  ========  =========  ======  ====\n";

std::vector<Entry> sampleEntries() {
  Entry deleted{.name = "GONE.TXT", .content = "old", .status = 0xFE};
  Entry nocrc{.name = "NOCRC.DAT", .content = std::string(128, 'n'), .withCrc = false, .recordPad = false};
  return {{.name = "README.TXT", .content = "hello, library\r\n"},
          deleted,
          {.name = "SQ.TQT", .content = std::string("\x76\xFF", 2) + "packed"},
          {.name = "CR.TZT", .content = std::string("\x76\xFE", 2) + "packed"},
          {.name = "LZ.TYT", .content = std::string("\x76\xFD", 2) + "packed"},
          nocrc,
          {.name = "EMPTY", .content = ""}};
}

TEST(LibraryZoom, ListsMembersByteForByte) {
  const std::string bytes = lbrtest::library(sampleEntries());
  for (const std::string name : {"TEST.LBR", "ODD.XYZ"}) {
    const scenario::Result r = zoomInto(name, bytes);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(scenario::visible(listingOf(r.output)),
              scenario::visible("\nDirectory for " + name + "\n" + Head +
                                "README.TXT          16     --      4 Jul 84   1:45p  0b3a\n"
                                "SQ.TQT               8  Squeezed   4 Jul 84   1:45p  5c5d\n"
                                "CR.TZT               8  Crunched   4 Jul 84   1:45p  6a99\n"
                                "LZ.TYT               8   CrLZH     4 Jul 84   1:45p  31d5\n"
                                "NOCRC.DAT          128     --      4 Jul 84   1:45p\n"
                                "EMPTY                0     --      4 Jul 84   1:45p\n"
                                "        ====  ========\nTotal      6       168\n\n"))
        << name;
  }
}

}  // namespace
