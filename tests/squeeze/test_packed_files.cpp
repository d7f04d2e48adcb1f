// Crunched (76 FE) and CrLZH (76 FD) files, both generations, made by the
// test packers, through the program as a user runs it: Q U writes the
// decoded file under its stored name, dated from its stamp or else as the
// source; a bad checksum, a cut file, a name with control bytes or bit 7,
// a generation not known; V and P show the decoded text. The real files of
// ../shared go through Q U too.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "codecs/codec_drive.h"
#include "codecs/packed_file_header.h"
#include "support/packed_samples.h"
#include "support/scenario.h"

namespace {

using codectest::Bytes;
using packedtest::Packer;
using packedtest::pack;
using packedtest::packerName;
using packedtest::text;

const scenario::DosStamp SourceStamp{1991, 5, 17, 13, 45, 10};

using scenario::runWithKeys;

// Q U of the first file of the root into OUT.
scenario::Result unpackInto(const scenario::Tree& tree) { return runWithKeys(tree, "TQUOUT\rX"); }

// The listing line of one path ("f ...A 1991-05-17 13:45:10 ..."), or "".
std::string listed(const scenario::Tree& tree, std::string_view path) {
  const std::string listing = tree.listing();
  const std::string tail = " " + std::string(path) + "\n";
  const std::size_t end = listing.find(tail);
  if (end == std::string::npos) return "";
  const std::size_t start = listing.rfind('\n', end);
  return listing.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
}

const std::vector<Packer> AllPackers = {Packer::Crunch1, Packer::Crunch2, Packer::Crunch2Resets, Packer::CrLzh1,
                                        Packer::CrLzh2};

// ------------------------------------------------------------ Q U

// Every packer's file comes back to its exact bytes under its stored name,
// announced as a squeezed file's is, and dated as the source.
TEST(PackedFiles, QuRestoresTheBytesUnderTheStoredName) {
  const std::string data = text(60000) + std::string(300, '\x90') + "\x1A\x1A";
  for (Packer packer : AllPackers) {
    scenario::Tree tree;
    tree.file("IN.TZT", pack(packer, data, "NOTES.TXT"), "", SourceStamp);
    tree.dir("OUT");
    const scenario::Result r = unpackInto(tree);
    EXPECT_EQ(r.status, 0) << packerName(packer);
    EXPECT_NE(r.output.find("SQ/USQ  --> C:IN      .TZT to OUT(NOTES.TXT)\n"), std::string::npos)
        << packerName(packer) << "\n" << scenario::visible(r.output);
    EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << packerName(packer);
    ASSERT_TRUE(tree.exists("OUT/notes.txt")) << packerName(packer) << "\n" << tree.listing();
    EXPECT_TRUE(tree.read("OUT/notes.txt") == data) << packerName(packer);
    EXPECT_NE(listed(tree, "OUT/notes.txt").find(" 1991-05-17 13:45:10 "), std::string::npos)
        << packerName(packer) << "\n" << tree.listing();
  }
}

struct QuCase {
  const char* label;
  std::string file;
  std::string said;        // what follows "to OUT" on the progress line
  const char* written;     // the file in OUT, or nullptr for none
  const char* when;        // its time in the listing
};

// The header's stamp, its name, its checksum and its generation, and a
// file cut short, for one crunched and one CrLZH packer.
std::vector<QuCase> quCases(Packer packer) {
  const std::string data = text(9000);
  std::string unpadded = pack(packer, data, "SUM.TXT", false);
  std::string badSum = unpadded;
  badSum.back() = static_cast<char>(badSum.back() ^ 0x01);
  const std::string whole = pack(packer, data, "CUT.TXT");
  std::string unknown = whole;
  codecs::PackedHeader header;
  const Bytes head(whole.begin(), whole.begin() + 64);
  EXPECT_EQ(codecs::parsePackedHeader(head, header), codecs::PackedHeaderFault::None);
  unknown[header.dataOffset - 3] = 0x30;   // the significant revision of a later algorithm
  // Created 20 April 1989 18:30, never accessed, changed 2 January 1990
  // 03:04 (a zero stands as FF); the comment after it changes nothing.
  const std::string stamped = std::string("DATED.TXT\x01\x89\x04\x20\x18\x30", 15) + std::string(5, '\xFF') +
                              std::string("\x90\x01\x02\x03\x04[a note]", 13);
  const std::string undated = std::string("OLD.TXT\x01\x79\x04\x20\x18\x30", 13) + std::string(10, '\xFF');
  return {
      {"the stamp's last change", pack(packer, data, stamped), "(DATED.TXT)\n", "OUT/dated.txt", "1990-01-02 03:04:00"},
      {"a stamp DOS cannot keep", pack(packer, data, undated), "(OLD.TXT)\n", "OUT/old.txt", "1991-05-17 13:45:10"},
      {"control bytes and bit 7", pack(packer, data, "\xC1" "B\x02" "C.T\xD8T"), "(AB^BC.TXT)\n", "OUT/ab_c.txt",
       "1991-05-17 13:45:10"},
      {"a slash in the name", pack(packer, data, "NEWS1/87.LTR"), "(NEWS1/87.LTR)\n", "OUT/news1_87.ltr",
       "1991-05-17 13:45:10"},
      {"a bad checksum", badSum, "(SUM.TXT)\a CRC failed\n", "OUT/sum.txt", "1991-05-17 13:45:10"},
      {"cut short", whole.substr(0, whole.size() / 2), "(CUT.TXT)\a\nFile \"OUT\\CUT.TXT\" NOT COPIED\n", nullptr,
       nullptr},
      {"a later generation", unknown, "\a\nSorry, I don't know how to deal with this version (48)\n", "OUT/in.tzt",
       "1991-05-17 13:45:10"},
  };
}

TEST(PackedFiles, QuAnswersEveryHeaderAndDamage) {
  for (Packer packer : {Packer::Crunch2, Packer::CrLzh2}) {
    const std::string data = text(9000);
    for (const QuCase& c : quCases(packer)) {
      const std::string label = std::string(packerName(packer)) + ": " + c.label;
      scenario::Tree tree;
      tree.file("IN.TZT", c.file, "", SourceStamp);
      tree.dir("OUT");
      // A file of the output's name stays as it was when nothing is written.
      tree.file("OUT/cut.txt", "old");
      const scenario::Result r = unpackInto(tree);
      EXPECT_EQ(r.status, 0) << label;
      EXPECT_NE(r.output.find(".TZT to OUT" + c.said), std::string::npos) << label << "\n" << scenario::visible(r.output);
      EXPECT_EQ(tree.read("OUT/cut.txt"), "old") << label;
      if (c.written == nullptr) {
        EXPECT_EQ(tree.listing().find(".tmp"), std::string::npos) << label << "\n" << tree.listing();
        continue;
      }
      ASSERT_TRUE(tree.exists(c.written)) << label << "\n" << tree.listing();
      const std::string& expected = std::string(c.written) == "OUT/in.tzt" ? c.file : data;
      EXPECT_TRUE(tree.read(c.written) == expected) << label;
      EXPECT_NE(listed(tree, c.written).find(std::string(" ") + c.when + " "), std::string::npos)
          << label << "\n" << tree.listing();
    }
  }
}

// ------------------------------------------------------------ V and P

const std::string HelpLine = "Press ^S to pause, ^X to abort, L for line, any key to go to next screen\n";

std::string numberedLines(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += (i < 10 ? "L0" : "L") + std::to_string(i) + "\r\n";
  return out;
}

// V announces the stored name and counts it as the first line, as for a
// squeezed file; P prints the decoded text whole.
TEST(PackedFiles, ViewAndPrintShowTheDecodedText) {
  const std::string lines = numberedLines(60);
  for (Packer packer : AllPackers) {
    scenario::Tree tree;
    tree.file("T.TZT", pack(packer, lines, std::string("NOTES.TXT\x01", 10) + std::string(15, '\xFF')));
    const scenario::Result viewed = runWithKeys(tree, "VX");
    // The pause falls after line 23 of the text: the name took line 1.
    const std::string firstPage = lines.substr(0, lines.find("L24") - 1);
    EXPECT_NE(viewed.output.find(" : V\nOriginal filename (NOTES.TXT)\n" + HelpLine + firstPage), std::string::npos)
        << packerName(packer) << "\n" << scenario::visible(viewed.output);
    EXPECT_EQ(viewed.output.find("L24"), std::string::npos) << packerName(packer);
    const scenario::Result printed = runWithKeys(tree, "PX");
    EXPECT_EQ(printed.printer, lines) << packerName(packer);
    EXPECT_EQ(printed.output.find("Original filename"), std::string::npos) << packerName(packer);
  }
}

// ------------------------------------------------------------ real files

TEST(PackedFiles, RealFilesUnpackWhole) {
  struct Case {
    const char* file;
    const char* written;
    const char* sizeAndHash;   // as the tree's listing shows them, checked by another unpacker
  };
  const Case cases[] = {{"FORTH-79.TZT", "FORTH-79.TXT", "52096 1e3ed6eae39f812b"},
                        {"RCPM0593.LZT", "RCPM0593.LST", "93952 193c3f28cb3ad7a5"},
                        {"Z80EXTRA.LYB", "Z80EXTRA.LIB", "6400 59ecd7404db2fc9e"}};
  for (const Case& c : cases) {
    const std::optional<Bytes> bytes = codectest::wildFile(c.file);
    if (!bytes) GTEST_SKIP() << "no ../shared";
    scenario::Tree tree;
    // Under a name that sorts before OUT, so that it is the first entry.
    tree.file("A.TZT", std::string(bytes->begin(), bytes->end()));
    tree.dir("OUT");
    const scenario::Result r = unpackInto(tree);
    EXPECT_NE(r.output.find(std::string("to OUT(") + c.written + ")\n"), std::string::npos)
        << c.file << "\n" << scenario::visible(r.output);
    EXPECT_EQ(r.output.find("\a"), std::string::npos) << c.file << "\n" << scenario::visible(r.output);
    std::string out = c.written;
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    out = "OUT/" + out;
    ASSERT_TRUE(tree.exists(out)) << c.file << "\n" << tree.listing();
    EXPECT_NE(listed(tree, out).find(std::string(" ") + c.sizeAndHash), std::string::npos) << c.file << "\n"
                                                                                           << tree.listing();
  }
}

}  // namespace
