// The three packed forms of a single file that Q U, V and P decode:
// squeezed (76 FF), crunched (76 FE) and CrLZH (76 FD). PackedReader reads
// the first bytes once, picks the decoder they call for and answers the
// decoded bytes, the stored name and how the data ended, so that the
// commands never test the first bytes themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codecs/byte_input.h"
#include "codecs/packed_file_header.h"
#include "codecs/uncrlzh.h"
#include "codecs/uncrunch.h"
#include "codecs/unsqueeze.h"

enum class PackedForm { None, Squeezed, Crunched, CrLzh };

// How the decoded data ended, once read has answered short.
enum class PackedEnd {
  Whole,         // to its end code, the checksum agreeing
  BadChecksum,   // to its end code, but the checksum differs
  Damaged,       // the data ended early or holds a code no string stands for
};

// A DOS date and time word pair, as a directory entry keeps them.
struct DosStamp {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

class PackedReader {
 public:
  // Reads the header from input, which starts at the first byte of the
  // file. None when the file is of no packed form, or its header is
  // unusable (then the caller reads the file from its start again). A
  // crunched or CrLZH file of an algorithm generation not known is
  // reported with message 14 and taken as of no packed form.
  PackedForm open(codecs::ByteInput& input);
  PackedForm form() const { return form_; }

  // The squeezed file's decoder: its trailer and checksum are the
  // unsqueezing copy's.
  codecs::SqDecoder& squeezed() { return *squeezed_; }

  // The name the header keeps: a squeezed file's as stored, a crunched or
  // CrLZH file's without bit 7 and the stamp that follows it.
  std::string_view storedName() const;
  // The name the output is shown under as it is written: a squeezed
  // file's final component, the others' whole name.
  std::string_view writtenName() const;
  // The host file name of the output: cleaned byte by byte, not cut to
  // 8 + 3; empty when the header names no usable file.
  std::string hostName() const;
  // The date of the binary stamp a crunched or CrLZH file carries (its
  // last change, else its creation), when it holds one that DOS can keep.
  std::optional<DosStamp> stamp() const;

  // Up to room decoded bytes into out; fewer only at the end.
  std::size_t read(unsigned char* out, std::size_t room);
  // The next decoded byte, or codecs::EndOfInput at the end.
  unsigned get();
  // How the data ended; meaningful once read or get has answered short.
  PackedEnd end() const;

 private:
  PackedForm form_ = PackedForm::None;
  codecs::PackedHeader header_;
  // Only the decoder the form calls for is made: their tables are large.
  std::unique_ptr<codecs::SqDecoder> squeezed_;
  std::unique_ptr<codecs::CrunchDecoder> crunched_;
  std::unique_ptr<codecs::CrLzhDecoder> crlzh_;
  // get's bytes, decoded a block at a time.
  std::array<unsigned char, 512> block_{};
  std::size_t blockNext_ = 0;
  std::size_t blockEnd_ = 0;
};
