// The ZIP archives of the tests (see zip_builder.h).
#include "support/zip_builder.h"

#include <zlib.h>

#include <span>
#include <stdexcept>

#include "codecs/crc32.h"
#include "codecs/implode_encoder.h"
#include "codecs/shrink_encoder.h"
#include "support/little_endian.h"

namespace ziptest {

namespace {

using support::putLong;
using support::putWord;

std::span<const unsigned char> bytesOf(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// Negative window bits make zlib write a bare deflate stream without its own header and checksum,
// the form a ZIP member holds.
std::string deflateRaw(const std::string& content) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound gives room for the worst case, so a single deflate call with Z_FINISH can end the
  // stream; any status but Z_STREAM_END is an error.
  std::string out(deflateBound(&z, static_cast<uLong>(content.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Released before the status is looked at, so that the throw below doesn't leak zlib's state.
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

// The flags matter to imploded data alone: they choose the window and the literal table, and build
// writes the same flags into the headers, where a reader finds out how to unpack.
std::string pack(const std::string& content, std::uint16_t method, std::uint16_t flags) {
  std::vector<unsigned char> out;
  switch (method) {
    case Stored:
      return content;
    case Shrunk: {
      codecs::ShrinkEncoder encoder;
      encoder.encode(bytesOf(content), out);
      break;
    }
    case Imploded: {
      codecs::ImplodeEncoder encoder;
      codecs::ImplodeOptions options;
      options.bigWindow = (flags & BigWindow) != 0;
      options.literalTable = (flags & LiteralTable) != 0;
      encoder.encode(bytesOf(content), out, options);
      break;
    }
    case Deflated:
      return deflateRaw(content);
    // build gets here only for a member without packed bytes, so any other method number works as
    // long as Member::packed is set.
    default:
      throw std::invalid_argument("no encoder for the method: give the packed bytes");
  }
  return std::string(out.begin(), out.end());
}

// One pass over the members writes each local header and its data to the output and, alongside,
// the matching entry to a separate directory string, which can follow only after the last member.
Built build(const std::vector<Member>& members, const Options& options) {
  Built built;
  std::string& out = built.bytes;
  // With the prefix in place first, every out.size() below is a position in the finished file.
  out = options.prefix;
  // Offsets as recorded: from the file's start, or from the archive's.
  const std::size_t base = options.offsetsInFile ? 0 : options.prefix.size();
  std::string directory;
  for (const Member& m : members) {
    const std::string data = m.packed ? *m.packed : pack(m.content, m.method, m.flags);
    // The CRC and the length describe the unpacked content even when the packed bytes were given
    // by hand; only packedSize follows the data.
    const std::uint32_t crc = m.crc ? *m.crc : codecs::crc32Of(bytesOf(m.content).data(), m.content.size());
    const auto packedSize = static_cast<std::uint32_t>(data.size());
    const auto length = static_cast<std::uint32_t>(m.content.size());
    const bool after = (m.flags & Descriptor) != 0;
    // Taken before the signature is written, so it points at the header's first byte.
    const std::size_t local = out.size();
    built.localAt.push_back(local);

    putLong(out, 0x04034B50);
    putWord(out, m.method == Deflated ? 20 : 10);
    putWord(out, m.flags);
    putWord(out, m.method);
    putWord(out, m.time);
    putWord(out, m.date);
    // With the Descriptor flag the local header carries zeros here, and the real CRC and sizes
    // come in the record behind the data. The directory entry has the real values in either case.
    putLong(out, after ? 0 : crc);
    putLong(out, after ? 0 : packedSize);
    putLong(out, after ? 0 : length);
    putWord(out, static_cast<unsigned>(m.name.size()));
    putWord(out, 0);
    out += m.name;
    out += data;
    if (after) {
      putLong(out, 0x08074B50);
      putLong(out, crc);
      putLong(out, packedSize);
      putLong(out, length);
    }

    putLong(directory, 0x02014B50);
    putWord(directory, 10);   // made by version 1.0 on MS-DOS
    putWord(directory, m.method == Deflated ? 20 : 10);
    putWord(directory, m.flags);
    putWord(directory, m.method);
    putWord(directory, m.time);
    putWord(directory, m.date);
    putLong(directory, crc);
    putLong(directory, packedSize);
    putLong(directory, length);
    putWord(directory, static_cast<unsigned>(m.name.size()));
    putWord(directory, 0);   // extra
    putWord(directory, 0);   // comment
    putWord(directory, 0);   // disk
    putWord(directory, 0);   // internal attributes
    putLong(directory, 0x20);
    // With a prefix of 100 bytes the first member lies at 100: recorded as 100 when offsetsInFile
    // is set (base 0), else as 0 (base 100). localAt keeps the file position, 100, in both cases.
    putLong(directory, static_cast<std::uint32_t>(local - base));
    directory += m.name;
  }
  // Without a directory there is no end record either; directoryAt and endAt stay 0.
  if (!options.centralDirectory) return built;
  built.directoryAt = out.size();
  out += directory;
  built.endAt = out.size();
  putLong(out, 0x06054B50);
  putWord(out, 0);
  putWord(out, 0);
  // The count goes in twice: the entries on this disk and the entries in total, the same for a
  // one-disk archive.
  putWord(out, static_cast<unsigned>(members.size()));
  putWord(out, static_cast<unsigned>(members.size()));
  putLong(out, static_cast<std::uint32_t>(directory.size()));
  putLong(out, static_cast<std::uint32_t>(built.directoryAt - base));
  putWord(out, static_cast<unsigned>(options.comment.size()));
  out += options.comment;
  return built;
}

}  // namespace ziptest
