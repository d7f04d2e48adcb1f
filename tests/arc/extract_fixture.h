// In-process extraction: an archive file in a temporary drive C:, its
// members read with the header reader, selected and extracted into files
// with the real TransferBuffer, as the copy engine does while zoomed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arc/member_source.h"
#include "arc/zoomed_archive.h"
#include "catalogue/catalogue.h"
#include "catalogue/file_entry.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"
#include "support/arc_samples.h"

namespace arctest {

struct Extracted {
  int result = -1;            // extractMember's answer (ExtractionStringTooLong: error 7 is due)
  std::string bytes;          // the output file afterwards
  std::uint32_t crc = 0;      // the check value of what was written
};

class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the archive as C:\TEST.ARC and reads its member records.
  std::vector<FileEntry> openArchive(const std::string& bytes);
  // Opens a host file (an archive made by arc in folder_) the same way.
  std::vector<FileEntry> openHostArchive(const std::string& hostPath);
  Extracted extract(const FileEntry& member);
  // The fixture's copy buffer, in place of the store's.
  std::uint32_t bufferSize() const { return static_cast<std::uint32_t>(buffer_.size()); }
  // Everything the byte source of the member (the viewer's path) delivers,
  // and the reader's fault once it ended.
  std::string view(const FileEntry& member, MemberFault* fault = nullptr);

  TempFolder folder_;
  // The fixture's own stream state and zoomed archive, as a session has them.
  TransferBuffer transfer_;
  ZoomedArchive zoomed_;

 private:
  std::vector<FileEntry> readMembers();
  std::array<unsigned char, 65520> buffer_{};
  dos::File archive_;
};

}  // namespace arctest
