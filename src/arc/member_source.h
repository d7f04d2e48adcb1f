// The decoders of an archive member, by method, and member extraction.
//
// Protocol:
//   - selectMember (zoomed_archive.h) positions the archive, makes it the
//     input handle of the TransferBuffer and sets the ZoomedArchive's
//     memberSize and memberLength;
//   - a MemberReader, owned by the stream operation, opens the member by
//     its method's entry in the method table (member_methods.h): the packed
//     bytes, counted down in memberSize, go through that entry's decoders;
//   - the caller reads it byte by byte until next answers above 255, or
//     extractMember takes the entry's block path (fill, or whole strings
//     and runs through lzwFillAt: no call per byte);
//   - every form stops at the member's stated length (memberLength), even
//     where the data would decode further.
// A member that cannot be decoded is reported where its bytes end: a
// string longer than any table allows ends the bytes with the reader's
// fault StringTooLong, which the caller answers with error 7 before it uses
// anything more (the output partly written: the caller owns it and deletes
// it); a method 8 member without its width byte gives warning 21 and no
// bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "arc/member_methods.h"
#include "arc/zoomed_archive.h"
#include "catalogue/file_entry.h"
#include "codecs/crushed.h"
#include "codecs/distilled.h"
#include "codecs/implode_decoder.h"
#include "codecs/inflate_decoder.h"
#include "codecs/lh1_decoder.h"
#include "codecs/lh_static_decoder.h"
#include "codecs/lzw_dynamic.h"
#include "codecs/lzw_static.h"
#include "codecs/reduce_decoder.h"
#include "codecs/run_length.h"
#include "codecs/shrink_decoder.h"
#include "codecs/unsqueeze.h"
#include "fileops/transfer_buffer.h"
#include "platform/dos.h"

// Why a member's bytes ended before its stated length, where the caller
// is to say so: a string longer than any table allows.
enum class MemberFault { None, StringTooLong };

class MemberReader {
 public:
  MemberReader() = default;
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  // Opens the archive's selected member (selectMember) by its method in
  // the kind's table (one without an entry: no bytes), its packed bytes
  // read through transfer; flags are the member's own (ZIP's
  // general-purpose flags), which choose the imploded form.
  void open(ZoomedArchive& archive, TransferBuffer& transfer, ArchiveKind kind, int method, std::uint16_t flags = 0);
  // An ARC member by its method byte.
  void open(ZoomedArchive& archive, TransferBuffer& transfer, int method) {
    open(archive, transfer, ArchiveKind::Arc, method);
  }
  // The selected member by its record, in the archive's own kind.
  void open(ZoomedArchive& archive, TransferBuffer& transfer, const FileEntry& entry);
  // The next byte of the member, or EndMark.
  unsigned next();
  // The block form of the decodings that fill a region themselves
  // (BlockPath::Filled): the member's next bytes, up to room of them, into
  // out; fewer only at the end of the member.
  std::size_t fill(unsigned char* out, std::size_t room);
  // The block form of the dynamic LZW (DynamicLzwDecoder::fillAt).
  std::size_t lzwFillAt(unsigned char* area, std::size_t offset, std::size_t room);
  // The member's bytes not yet delivered, of its stated length.
  std::uint32_t left() const { return left_; }
  // Why the bytes ended early, once next, fill or lzwFillAt answered short.
  MemberFault fault() const { return fault_; }

 private:
  static bool refillDecoded(void* context, codecs::ByteInput& input);
  void reportFault();
  // The block form of the decodings whose decoders fill regions
  // themselves; nullopt for the others.
  std::optional<std::size_t> readFilled(unsigned char* out, std::size_t room);

  Decoding decoding_ = Decoding::None;
  std::optional<TransferInput> packed_;
  codecs::RunLengthDecoder runs_;
  codecs::SqDecoder squeezed_;
  codecs::StaticLzwDecoder staticLzw_;
  codecs::DynamicLzwDecoder dynamicLzw_;
  codecs::CrushedDecoder crushed_;
  codecs::DistilledDecoder distilled_;
  codecs::ShrinkDecoder shrunk_;
  codecs::ReduceDecoder reduced_;
  codecs::ImplodeDecoder imploded_;
  codecs::InflateDecoder inflated_;
  codecs::Lh1Decoder lh1_;
  codecs::LhStaticDecoder lhStatic_;
  // A member ends once it has delivered its stated length: a squeezed bit
  // stream usually stops short of a complete end code, and real crunched
  // members decode past theirs.
  std::uint32_t left_ = 0;
  // What the LZW decoders hand the run-length stage, a stretch at a time.
  codecs::ByteInput decoded_{refillDecoded, this};
  std::array<unsigned char, 4096> staged_{};
  // The byte form of the decoders that only fill regions.
  const unsigned char* filledNext_ = nullptr;
  const unsigned char* filledEnd_ = nullptr;
  bool reported_ = false;
  MemberFault fault_ = MemberFault::None;
};

// True, with the member's message, when a member of the zoomed archive is
// not to be decoded at all: it is encrypted (no password is asked for), or
// its ZIP or LZH method has no decoding here (message 14 with ZIP's
// number; for LZH a message in its style that names the method id).
// C, M, V and P ask before they start.
bool memberRefused(const MemberList& members, const FileEntry& entry);

// What an extraction came to. result: 0 done (a CRC mismatch is reported
// here), 1 when the output stopped short of the member's length, 2 when a
// write failed, 3 when a string overflowed (MemberFault::StringTooLong):
// the caller abandons with error 7, the output partly written, which it
// owns and discards. crc: the check value of the bytes written, their
// CRC-32 for a ZIP member, else their CRC-16.
struct Extraction {
  int result = 0;
  std::uint32_t crc = 0;
};
inline constexpr int ExtractionStringTooLong = 3;

// The selected member of the archive (selectMember) into out, through
// transfer's output region.
Extraction extractMember(ZoomedArchive& archive, TransferBuffer& transfer, dos::Handle out, const FileEntry& entry,
                         std::uint32_t copyBufferSize);
