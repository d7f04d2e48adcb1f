// WriteBehind: the writes of one long output made by a thread of their own,
// so that its producer goes on making bytes while the earlier ones go to
// the file.
//
//     dos::WriteBehind writer(out.get(), foldCrc, &crc);
//     unsigned char* area = writer.chunk();       // fill up to ChunkBytes
//     if (!writer.hand(count)) ...                // a full disk: stop
//     area = writer.chunk();                      // the next one
//     if (!writer.finish()) ...                   // every byte written?
//
// or, for bytes made in a region of their own, writer.write(bytes, count).
//
// Chunks go to the file in the order handed, each shown first to the
// producer's check (on the writing side, in that order, so a running check
// value sees the bytes as the file gets them; it is the producer's to read
// once finish has answered). A write the host cuts short ends the writing:
// no later chunk is written, and hand and finish answer false, as a short
// count from writeFile would have said. Nothing else may use the handle
// until finish has answered.
//
// An output of one chunk is written by finish itself, and only a host file
// gets the thread: a device's writes are made as each chunk is handed.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/files.h"

namespace dos {

class WriteBehind {
 public:
  static constexpr std::size_t ChunkBytes = 128 * 1024;
  // Bytes after a chunk that may be written over and are never written to
  // the file, so that a producer may store a fixed-size move near its end.
  static constexpr std::size_t ChunkSlack = 64;
  using ChunkCheck = void (*)(void* context, const unsigned char* bytes, std::size_t count);

  WriteBehind(Handle handle, ChunkCheck check, void* context);
  // Waits for the writes handed (what finish would answer is lost).
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // The chunk to fill next: ChunkBytes, with ChunkSlack after them.
  unsigned char* chunk() const;
  // The first count bytes of chunk() go to the file; false when a write of
  // an earlier chunk came up short (this one is then not written).
  bool hand(std::size_t count);
  // The other way to fill the chunks: count bytes copied in after those
  // written so far, each chunk handed as it fills; false when a write came
  // up short. A writer is filled one way or the other, not both.
  bool write(const void* bytes, std::size_t count);
  // Waits until every chunk handed (and the bytes of write not yet handed)
  // is written; false when any write came up short. The check has seen
  // every chunk written when it answers.
  bool finish();

 private:
  struct Shared;
  std::unique_ptr<Shared> shared_;
};

}  // namespace dos
