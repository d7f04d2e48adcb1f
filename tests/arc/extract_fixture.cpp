// In-process extraction fixture (see extract_fixture.h).
#include "arc/extract_fixture.h"

#include <memory>

#include "support/arc_builder.h"
#include "arc/member_source.h"
#include "arc/zoomed_archive.h"

namespace arctest {

// Maps drive C: to the temporary folder, so files written through host paths can be opened by
// their DOS names.
void ExtractTest::SetUp() {
  dos::configureDrives("C=" + folder_.path());
  transfer_.data = buffer_.data();
}

void ExtractTest::TearDown() {
  archive_.close();
}

std::vector<FileEntry> ExtractTest::openArchive(const std::string& bytes) {
  writeHostFile(folder_.file("TEST.ARC"), bytes);
  return openHostArchive(folder_.file("TEST.ARC"));
}

std::vector<FileEntry> ExtractTest::openHostArchive(const std::string& hostPath) {
  // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole string is the name.
  const std::string name = hostPath.substr(hostPath.rfind('/') + 1);
  // Only the bare name is kept, so the archive must lie directly in folder_.
  archive_ = dos::File(dos::openFile("C:\\" + name, 0));
  EXPECT_TRUE(archive_.isOpen()) << hostPath;
  // archive_ keeps ownership; zoomed_ just borrows the handle, which must stay open while members
  // are extracted or viewed.
  zoomed_.archiveHandle = archive_.get();
  return readMembers();
}

std::vector<FileEntry> ExtractTest::readMembers() {
  std::vector<FileEntry> members;
  MemberList& list = zoomed_.members;
  readMemberList(archive_.get(), list);
  for (int i = 0; i < list.count; ++i) {
    FileEntry entry;
    memberRecord(list.headers[static_cast<std::size_t>(i)], i, entry);
    members.push_back(entry);
  }
  return members;
}

Extracted ExtractTest::extract(const FileEntry& member) {
  Extracted out;
  selectMember(zoomed_, transfer_, member);
  {
    // The inner block ends the file object's life before the output is read back through the host
    // path.
    dos::File file(dos::createFile("C:\\OUT.BIN"));
    EXPECT_TRUE(file.isOpen());
    const Extraction extraction = extractMember(zoomed_, transfer_, file.get(), member, bufferSize());
    out.result = extraction.result;
    out.crc = extraction.crc;
  }
  out.bytes = readHostFile(folder_.file("out.bin"));   // new names are made in lower case
  return out;
}

std::string ExtractTest::view(const FileEntry& member, MemberFault* fault) {
  selectMember(zoomed_, transfer_, member);
  transfer_.inputCount = 2048;
  transfer_.inputPosition = InputEmpty;
  auto reader = std::make_unique<MemberReader>();
  reader->open(zoomed_, transfer_, member.method);
  std::string bytes;
  // Any value above 255 ends the member; the cap of 2^26 bytes (64 MiB) stops a source that never
  // ends.
  for (unsigned byte = reader->next(); byte <= 255 && bytes.size() < (1u << 26); byte = reader->next())
    bytes += static_cast<char>(byte);
  if (fault != nullptr) *fault = reader->fault();
  return bytes;
}

}  // namespace arctest
