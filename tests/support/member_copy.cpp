// M of every member into XDIR (see member_copy.h).
#include "support/member_copy.h"

#include <sstream>

#include "codecs/codec_drive.h"
#include "support/listing_text.h"

namespace membertest {

// The tree is local to the call, so a caller judges the run by the returned result alone.
scenario::Result zoomInto(const std::string& name, const std::string& bytes, const std::string& keys) {
  scenario::Tree tree;
  tree.file(name, bytes);
  scenario::Run run;
  run.keys = keys;
  return scenario::run(tree, run);
}

std::string numbered(int i) { return "M" + std::to_string(i) + ".TXT"; }

// The number runs 0, 7, 1, 8 and so on, repeating after 13 lines, so neighbouring lines differ in
// little else.
std::string sampleText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += "Line " + std::to_string(i * 7 % 13) + " of the sample, packed and unpacked.\r\n";
  return text;
}

std::string noisy(std::size_t size) {
  std::string bytes;
  // The fixed seed gives the same bytes on every run, and the unsigned arithmetic wraps at 32 bits
  // by definition.
  std::uint32_t x = 12345;
  while (bytes.size() < size) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>('a' + (x >> 16) % 26);
    if ((x >> 8) % 11 == 0) bytes += "\r\n";
  }
  // The last round may add a letter and a line end, overshooting by up to 2 bytes, which are cut
  // off here.
  return bytes.substr(0, size);
}

bool checkWildArchive(const char* name, const std::string& head, const std::string& lines,
                      const std::vector<WildMember>& members) {
  const std::optional<codectest::Bytes> file = codectest::wildFile(name);
  if (!file) return false;
  // The destination sorts after the archive, which stays the first entry.
  scenario::Tree tree;
  tree.file(name, std::string(file->begin(), file->end()));
  tree.dir("ZZ");
  scenario::Run run;
  run.keys = "ZW*.*\rMZZ\rZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(scenario::visible(listingOf(r.output)),
            scenario::visible(std::string("\nDirectory for ") + name + "\n" + head + lines));
  EXPECT_EQ(r.output.find("CRC failed"), std::string::npos) << name;
  EXPECT_EQ(r.output.find("NOT COPIED"), std::string::npos) << name;
  for (const WildMember& member : members) {
    const std::string path = std::string("ZZ/") + member.file;
    EXPECT_TRUE(tree.exists(path)) << path;
    // A missing file has already been reported above; this keeps it from being read, and the loop
    // goes on to the other members.
    if (tree.exists(path)) {
      EXPECT_EQ(tree.read(path).size(), member.length) << path;
    }
  }
  return true;
}

std::string outsideDestination(const scenario::Tree& tree) {
  std::istringstream lines(tree.listing());
  std::string kept;
  // The blank before XDIR/ is part of the match, so a line that only names A/XDIR/F is kept.
  for (std::string line; std::getline(lines, line);)
    if (line.find(" XDIR/") == std::string::npos) kept += line + "\n";
  return kept;
}

void checkCopyCase(const CopyCase& c, const std::string& defaultName) {
  scenario::Tree tree;
  tree.file(c.name.empty() ? defaultName : c.name, c.archive());
  tree.dir("XDIR");
  // Taken once XDIR exists and before the run, so the comparison at the end shows only what the
  // run itself changed.
  const std::string before = outsideDestination(tree);
  scenario::Run run;
  run.keys = "ZW*.*\rMXDIR\rZX";
  const scenario::Result r = scenario::run(tree, run);
  EXPECT_EQ(r.status, 0);
  for (const std::string& text : c.said) EXPECT_NE(r.output.find(text), std::string::npos) << scenario::visible(r.output);
  for (const std::string& text : c.unsaid) EXPECT_EQ(r.output.find(text), std::string::npos) << scenario::visible(r.output);
  for (const auto& [name, bytes] : c.files) {
    // An entry without bytes requires that the file is absent. A mismatch leaves the function at
    // once, so the remaining files and the comparison of the tree are skipped, and the read below
    // never meets a missing file.
    ASSERT_EQ(tree.exists("XDIR/" + name), bytes.has_value()) << name << "\n" << scenario::visible(r.output);
    if (bytes) {
      EXPECT_EQ(scenario::visible(tree.read("XDIR/" + name)), scenario::visible(*bytes)) << name;
    }
  }
  EXPECT_EQ(outsideDestination(tree), before);
}

}  // namespace membertest
