// Z on an archive: the listing byte for byte, its figures against arc's own
// listing, and the damaged archives of the failure table. The program runs
// for real on a temporary drive C: holding the archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "support/arc_builder.h"
#include "arc/arc_format.h"
#include "support/arc_samples.h"
#include "support/listing_text.h"
#include "support/scenario.h"

namespace {

using arctest::Member;

// Runs the program on hand-built archives and compares what it prints with expected text put
// together from the same pieces. Each case builds members, joins them into archive bytes, sends
// those through zoomInto and cuts the listing out of the captured output with listingOf. Expected
// tables are TableHead, the member lines and TableFoot, then a total line, so a change of column
// layout has to be made in these constants and in the literal member lines together. The last test
// calls savedPercent directly, because its sizes are too large for real archives.
const std::string TableHead =
    "Name            Length   Stowage    SF  Size now  Date       Time     CRC\n"
    "============  ========  ========  ====  ========  =========  ======  ====\n";
const std::string TableFoot = "        ====  ========            ====  ========\n";


// Makes a fresh tree for each run, with the archive as its one file, so TEST.ARC is the current
// entry when the first key arrives. The default keys zoom in with the first Z and out with the
// second; an archive that lists no members leaves by itself.
scenario::Result zoomInto(const std::string& archiveBytes, const std::string& keys = "ZZ") {
  scenario::Tree tree;
  tree.file("TEST.ARC", archiveBytes);
  scenario::Run run;
  run.keys = keys;
  return scenario::run(tree, run);
}

// Method 2 is listed as "--". Tests overwrite single header fields afterwards, which leaves the
// member's bytes as they were built.
Member stored(const char* name, const std::string& content) { return arctest::packedMember(name, 2, content); }

TEST(ArcZoomListing, ListsEveryColumnByteForByte) {
  Member readme = stored("README.TXT", "twenty-four bytes here!\n");
  readme.crc = 0xBEEF;
  // 1000 equal bytes pack to 12, and the SF is 100 - 12 * 100 / 1000 = 100 - 1 = 99, because the
  // division drops the fraction.
  Member packed = arctest::packedMember("PACKED.BIN", 3, std::string(1000, 'a'));
  packed.crc = 0x0001;
  Member empty = stored("EMPTY", "");
  Member grew = stored("GREW.DAT", std::string(20, 'g'));
  // SF becomes 100 - 20 * 100 / 10 = -100.
  grew.length = 10;   // a member that grew: negative SF
  grew.crc = 0x1234;
  Member odd = stored("ODD.XYZ", "12345");
  // The listing reads the method byte as signed, so 0x85 is -123 and falls under "Unknown!"
  // instead of stopping the listing as method 12 does.
  odd.method = 0x85;
  odd.crc = 0xABCD;
  Member squashed = stored("LONGNAME.EXT", std::string(1234, 'q'));
  // Only the header changes here; the 1234 bytes are not squashed data. That is enough for a
  // listing, which shows the header's figures: 100 - 1234 * 100 / 100000 = 99.
  squashed.method = 9;
  squashed.length = 100000;
  squashed.crc = 0xFFFF;

  const scenario::Result r = zoomInto(arctest::archive({readme, packed, empty, grew, odd, squashed}));
  EXPECT_EQ(r.status, 0);
  // The total line takes its SF from the summed sizes, not from the members' percentages: 100 -
  // 1295 * 100 / 101039 = 99.
  EXPECT_EQ(scenario::visible(listingOf(r.output)),
            scenario::visible("\nDirectory for TEST.ARC\n" + TableHead +
                              "README.TXT          24     --       0%        24  24 Aug 87   1:45p  beef\n"
                              "PACKED.BIN        1000   Packed    99%        12  24 Aug 87   1:45p  0001\n"
                              "EMPTY                0     --     100%         0  24 Aug 87   1:45p  0000\n"
                              "GREW.DAT            10     --     -100%        20  24 Aug 87   1:45p  1234\n"
                              "ODD.XYZ              5  Unknown!    0%         5  24 Aug 87   1:45p  abcd\n"
                              "LONGNAME.EXT    100000  Squashed   99%      1234  24 Aug 87   1:45p  ffff\n" +
                              TableFoot + "Total      6    101039             99%      1295  \n\n"));
  // The zoom loop shows the first member, Z leaves with two new lines and
  // the directory's entry comes back.
  EXPECT_NE(r.output.find("Total      6    101039             99%      1295  \n\n"
                          "\nTEST.ARC:   1. C:README  .TXT      2K : Z\n\n\n   1. C:TEST    .ARC"),
            std::string::npos)
      << scenario::visible(r.output);
}

TEST(ArcZoomListing, MemberLineAndStampWhileZoomed) {
  Member odd = stored("odd.xyz", "12345");
  odd.method = 0x85;
  // I, then J to member 2: its line with the stamp; B back to 1.
  const scenario::Result r = zoomInto(arctest::archive({stored("a.txt", "hello"), odd}), "ZIJ2\rBZ");
  // Here the same method byte is shown unsigned, 0x85 as 133, although the listing's stowage
  // column treats it as negative.
  EXPECT_NE(r.output.find("\nTEST.ARC:   2. C:ODD     .XYZ      2K         5 C=133  24 Aug 87   1:45p : "),
            std::string::npos)
      << scenario::visible(r.output);
  EXPECT_NE(r.output.find("\nTEST.ARC:   1. C:A       .TXT      2K         5 C=2  24 Aug 87   1:45p : "),
            std::string::npos)
      << scenario::visible(r.output);
}

// Splitting at white space leaves column widths out of the comparison with arc; the byte-for-byte
// test covers those.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string word; in >> word;) out.push_back(word);
  return out;
}

TEST(ArcZoomListing, FiguresAgreeWithArcsOwnListing) {
  if (!arctest::haveProgram("arc")) GTEST_SKIP() << "arc not installed";
  arctest::TempFolder folder;
  std::vector<arctest::Sample> samples = arctest::standardSamples();
  samples.push_back({"SKEW.BIN", arctest::skewedBytes(2000, 1)});
  samples.push_back({"NOISY.BIN", arctest::runsBetweenNoise(7)});
  for (const char* command : {"a", "aq"}) {
    SCOPED_TRACE(command);
    // Each command gets an archive name of its own, so the second pass does not add to the first
    // one's file.
    const std::string name = std::string(command) == "a" ? "CRUNCH.ARC" : "SQUASH.ARC";
    ASSERT_TRUE(arctest::makeWithArc(folder, name, command, samples));
    const std::string bytes = arctest::readHostFile(folder.file(name));
    const std::string theirs = arctest::runCommand("arc v " + arctest::quoted(folder.file(name)));
    const std::string ours = listingOf(zoomInto(bytes).output);

    // Member lines: name, length, stowage, SF, size now, date (3 words),
    // time, CRC. arc shows an empty member's SF as "---"; ours is 100%.
    std::istringstream theirLines(theirs), ourLines(ours);
    std::vector<std::vector<std::string>> theirRows, ourRows;
    // A member line has exactly ten words. Our heading has nine and the total line five, so the
    // count alone drops them; the check for "Name" also guards against a ten-word heading from
    // arc.
    for (std::string line; std::getline(theirLines, line);)
      if (words(line).size() == 10 && words(line)[0] != "Name") theirRows.push_back(words(line));
    for (std::string line; std::getline(ourLines, line);)
      if (words(line).size() == 10 && words(line)[0] != "Name") ourRows.push_back(words(line));
    // Both counts are asserted before the loop, so a filter that picked no lines cannot pass and
    // theirRows[i] stays in range.
    ASSERT_EQ(ourRows.size(), samples.size()) << ours;
    ASSERT_EQ(theirRows.size(), ourRows.size()) << theirs;
    for (std::size_t i = 0; i < ourRows.size(); ++i) {
      std::vector<std::string> expected = theirRows[i];
      if (expected[3] == "---") expected[3] = "100%";
      EXPECT_EQ(ourRows[i], expected) << "member " << i;
    }
    // The totals: count, length, SF and size now.
    const std::size_t at = theirs.find("Total");
    ASSERT_NE(at, std::string::npos);
    // The + 1 steps over the line feed. If our total were missing, npos + 1 would wrap to 0 and
    // the whole listing would be compared, which fails the test. arc's text is taken to its end,
    // so its total must be the last thing it prints.
    EXPECT_EQ(words(ours.substr(ours.find("\nTotal ") + 1)), words(theirs.substr(at)));
  }
}

// The archive is a std::string because the bytes contain NULs. Cases that leave out notes expect
// nothing under the totals.
struct DamagedCase {
  const char* what;
  std::string archive;
  std::string listing;   // after the "Directory for" line
  std::string notes = "";   // under the totals: warnings, the comment
};

// What the listing prints under its totals, up to the zoom's own output.
std::string notesOf(const std::string& output) {
  const std::string listing = listingOf(output);
  const std::size_t start = output.find(listing) + listing.size();
  const std::size_t end = output.find("\nTEST.ARC:", start);
  const std::size_t left = output.find("\n\n\n", start);
  // With members the notes end at the zoom's prompt, without them at the three line feeds printed
  // on leaving. A search that finds nothing gives npos, the largest value, so min picks the one
  // that was found.
  return output.substr(start, std::min(end, left) - start);
}

// PAK's records after the end marker: FE, type, member number, length, data.
std::string record(int type, int member, const std::string& data) {
  // The brace list keeps the NUL, where a plain literal would end at it.
  std::string out{'\xFE', static_cast<char>(type), static_cast<char>(member), '\0'};
  // The length goes low byte first: 13 bytes of data give 0D 00 00 00. Eight bytes come before the
  // data, so the case cut to 9 bytes holds one of its three.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((data.size() >> (8 * i)) & 0xFF);
  return out + data;
}

// The caller supplies the saved percentage, so the expected text does not depend on savedPercent,
// the function that is itself under test.
std::string membersAndTotal(const std::string& lines, int count, long length, int saved, long size) {
  char total[96];
  std::snprintf(total, sizeof total, "Total %6d  %8ld            %3d%%  %8ld  \n\n", count, length, saved, size);
  return TableHead + lines + TableFoot + total;
}

TEST(ArcZoomListing, DamagedArchivesListWhatCanBeRead) {
  // Passing false leaves off the end marker, so each case can append its own damage, end or
  // records.
  const std::string a = arctest::archive({stored("A.TXT", "hello")}, false);
  const std::string aLine = "A.TXT                5     --       0%         5  24 Aug 87   1:45p  34d2\n";
  Member tenth = stored("B.TXT", "x");
  tenth.method = 10;
  Member negative = stored("C.TXT", "x");
  negative.method = 0xFF;
  std::string many;
  // Empty members are a header and nothing else, so the headers can simply follow one another. 130
  // of them go two past the 128 that are listed.
  for (int i = 0; i < 130; ++i) many += arctest::header(stored(("M" + std::to_string(i)).c_str(), ""));
  std::string manyLines;
  for (int i = 0; i < 128; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%-12s  %8d  %s  %3d%%  %8d  %s  0000\n", ("M" + std::to_string(i)).c_str(), 0,
                  "   --   ", 100, 0, "24 Aug 87   1:45p");
    manyLines += line;
  }

  Member twelfth = stored("D.TXT", "x");
  twelfth.method = 12;
  const std::string b = arctest::header(stored("B.TXT", "x"));
  const std::string bLine = "B.TXT                1     --       0%         1  24 Aug 87   1:45p  2200\n";
  // The explicit length keeps the NUL in the string.
  const std::string end("\x1A\x00", 2);
  // Headers that start with the marker but fail one test each: the search
  // passes over them.
  std::string noNul = arctest::header(stored("E.TXT", "x"));
  // Fills all 13 bytes of the name field, which starts after the marker and method bytes, so no
  // NUL ends the name.
  std::memset(noNul.data() + 2, 'N', 13);
  std::string tooLong = arctest::header(stored("F.TXT", "x"));
  // The packed size starts at offset 15, after 2 + 13 bytes, low byte first; index 3 is its top
  // byte.
  tooLong[15 + 3] = 0x7F;   // a packed size far beyond the file
  // The cut at 29 keeps the header and drops the data byte. Method 12 directly after a good member
  // stops the listing, but inside a damaged part the search passes over it.
  const std::string damage = "\xE5\xE5" + arctest::header(twelfth).substr(0, 29) + noNul + tooLong;
  const std::string skipped = "\a\nWarning: Damaged part of archive skipped (";
  const std::string endRecord("\xFE\x00", 2);

  const DamagedCase cases[] = {
      {"not an archive", "PK\x03\x04 not an archive", "\a\nFile is not an archive.\n" + membersAndTotal("", 0, 0, 100, 0)},
      {"empty archive", end, membersAndTotal("", 0, 0, 100, 0)},
      {"later marker missing, nothing after", a + "garbage", membersAndTotal(aLine, 1, 5, 0, 5), skipped + "7 bytes).\n"},
      {"a damaged part searched past", a + damage + b + end, membersAndTotal(aLine + bLine, 2, 6, 0, 6),
       skipped + std::to_string(damage.size()) + " bytes).\n"},
      {"two damaged parts", a + "??" + b + "!" + b + end, membersAndTotal(aLine + bLine + bLine, 3, 7, 0, 7),
       skipped + "3 bytes).\n"},
      {"methods 10 and 11", a + arctest::header(tenth) + b.substr(0, 1) + "\x0B" + b.substr(2) + end,
       membersAndTotal(aLine + "B.TXT                1  Crushed     0%         1  24 Aug 87   1:45p  2200\n" +
                           "B.TXT                1  Distilled    0%         1  24 Aug 87   1:45p  2200\n",
                       3, 7, 0, 7)},
      {"method above 11", a + arctest::header(twelfth),
       "\a\nSorry, I don't know how to deal with this version (12)\n" + membersAndTotal(aLine, 1, 5, 0, 5)},
      {"the archive comment under the listing", a + end + record(2, 1, "") + record(1, 1, "member remark") +
                                                   record(1, 0, "Line one\r\nbell\a here\r\n\x1A") + endRecord,
       membersAndTotal(aLine, 1, 5, 0, 5), "Line one\nbell^G here\n"},
      {"a record that runs past the file", a + end + record(1, 0, "cut").substr(0, 9), membersAndTotal(aLine, 1, 5, 0, 5)},
      {"no records: padding after the end", a + end + std::string(100, '\0'), membersAndTotal(aLine, 1, 5, 0, 5)},
      {"file ends inside a header", a + arctest::header(stored("B.TXT", "x")).substr(0, 20),
       membersAndTotal(aLine, 1, 5, 0, 5)},
      {"no end header", a, membersAndTotal(aLine, 1, 5, 0, 5)},
      {"more than 128 members", many, membersAndTotal(manyLines, 128, 0, 100, 0),
       "\a\nWarning: Too many members in archive (128 shown of 130).\n"},
      {"method byte read as signed", a + arctest::header(negative),
       membersAndTotal(aLine + "C.TXT                1  Unknown!    0%         1  24 Aug 87   1:45p  2200\n",
                       2, 6, 0, 6)},
  };
  for (const DamagedCase& c : cases) {
    const scenario::Result r = zoomInto(c.archive);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(scenario::visible(listingOf(r.output)), scenario::visible("\nDirectory for TEST.ARC\n" + c.listing)) << c.what;
    // Notes are compared even when none are expected, so a stray warning fails the case.
    EXPECT_EQ(scenario::visible(notesOf(r.output)), scenario::visible(c.notes)) << c.what;
  }
}

TEST(ArcZoomListing, NoMembersLeaveTheZoomAtOnce) {
  // One Z is enough, since the zoom ends without a key. Of the five line feeds, two close the
  // totals and three come before the directory's entry.
  const scenario::Result r = zoomInto("not an archive", "Z");
  EXPECT_NE(r.output.find("Total      0         0            100%         0  \n\n\n\n\n   1. C:TEST    .ARC"), std::string::npos)
      << scenario::visible(r.output);
}

}  // namespace

// The SF figure over the whole range of the unsigned 32-bit fields and of
// their totals: no member of 2 GB or more reads as saving 100 %, and no
// figure is cut to 32 bits.
TEST(ArcZoomListing, SavedPercentOverTheWholeRange) {
  // The sizes are 64-bit because the totals go past 32 bits. A length of 0 answers 100 whatever
  // the packed size, which also avoids dividing by zero. The damaged header expects 100 -
  // 429496729500 = -429496729400, so saved needs a 64-bit long.
  struct Case {
    std::int64_t length, packed;
    long saved;
  } const cases[] = {
      {0, 0, 100},
      {0, 5000, 100},
      {100, 50, 50},
      {10, 20, -100},
      {3, 1, 67},                                        // truncates toward zero
      {0xFFFFFFFF, 1, 100},
      {3000000000, 1500000000, 50},                      // above 2^31
      {1, 0xFFFFFFFF, 100 - 0xFFFFFFFFll * 100},         // a damaged header
      {128ll * 0xFFFFFFFF, 64ll * 0xFFFFFFFF, 50},       // totals of 128 such members
  };
  for (const Case& c : cases) EXPECT_EQ(savedPercent(c.length, c.packed), c.saved) << c.length << " " << c.packed;
}
