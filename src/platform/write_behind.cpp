// The writing thread of WriteBehind and the ring of chunks it takes from.
//
// The producer fills chunk number handed % Chunks; the writer takes them
// in order, numbers written up to handed. A chunk may be filled again once
// its write is done, so the producer waits only when every chunk of the
// ring is still to be written. The writer blocks every signal (threads.h):
// the ending signals' handler runs on the producer's side, as before.
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/files_handles.h"
#include "platform/threads.h"
#include "platform/write_behind.h"

namespace dos {

namespace {

constexpr std::size_t Chunks = 4;
constexpr std::size_t ChunkStride = WriteBehind::ChunkBytes + WriteBehind::ChunkSlack;

}  // namespace

struct WriteBehind::Shared {
  Shared(Handle output, ChunkCheck look, void* lookContext)
      : handle(output), check(look), context(lookContext), threaded(host::descriptorOf(output) >= 0) {}

  Handle handle;
  ChunkCheck check;
  void* context;
  const std::unique_ptr<unsigned char[]> ring = std::make_unique_for_overwrite<unsigned char[]>(Chunks * ChunkStride);
  std::size_t counts[Chunks] = {};
  std::size_t filled = 0;   // bytes of write in the chunk being filled
  bool threaded;   // the handle is a host file: its writes may go to a thread

  std::mutex lock;
  std::condition_variable wake;   // the writer: a chunk was handed, or the end
  std::condition_variable done;   // the producer: a chunk was written
  std::uint64_t handed = 0;       // chunks handed, the producer's to change
  std::uint64_t written = 0;      // chunks taken off the ring, the writer's to change
  bool failed = false;            // a write came up short
  bool ending = false;
  std::thread writer;

  unsigned char* chunkAt(std::uint64_t number) const { return ring.get() + (number % Chunks) * ChunkStride; }

  // One chunk shown to the check and written; false when the write came
  // up short.
  bool writeChunk(std::uint64_t number) {
    const std::size_t count = counts[number % Chunks];
    const unsigned char* bytes = chunkAt(number);
    if (check != nullptr) check(context, bytes, count);
    return count == 0 || writeFile(handle, bytes, count) == static_cast<long>(count);
  }

  void writeInTurn() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      wake.wait(held, [this] { return written < handed || ending; });
      if (written == handed) return;
      const std::uint64_t number = written;
      const bool skip = failed;
      held.unlock();
      const bool ok = skip || writeChunk(number);
      held.lock();
      if (!ok) failed = true;
      ++written;
      done.notify_one();
    }
  }

  // A host that cannot start a thread (a limit on processes) has the
  // chunks written as they are handed instead.
  void startWriter() {
    if (!startThread(writer, [this] { writeInTurn(); })) threaded = false;
  }

  // The chunks handed and not yet written, written here, with no thread.
  void writeWaiting() {
    for (; written < handed; ++written)
      if (!failed && !writeChunk(written)) failed = true;
  }

  // Waits for every chunk handed to be written; the thread ends.
  void drain() {
    if (!writer.joinable()) return;
    {
      std::lock_guard<std::mutex> held(lock);
      ending = true;
    }
    wake.notify_one();
    writer.join();
  }
};

WriteBehind::WriteBehind(Handle handle, ChunkCheck check, void* context)
    : shared_(std::make_unique<Shared>(handle, check, context)) {}

WriteBehind::~WriteBehind() {
  // Left without finish (an abandoned output, which is not kept): what is
  // still to be written no longer need be.
  {
    std::lock_guard<std::mutex> held(shared_->lock);
    shared_->failed = true;
  }
  shared_->drain();
}

unsigned char* WriteBehind::chunk() const { return shared_->chunkAt(shared_->handed); }

bool WriteBehind::hand(std::size_t count) {
  Shared& s = *shared_;
  const std::uint64_t number = s.handed;
  s.counts[number % Chunks] = count;
  if (s.threaded && number == 0) {
    // The first chunk waits for a second one before a thread is started:
    // a short output is written by finish.
    s.handed = 1;
    return true;
  }
  if (s.threaded && !s.writer.joinable()) s.startWriter();
  if (!s.threaded) {
    // A device, or a host that gave no thread: every chunk handed is
    // written at once.
    s.handed = number + 1;
    s.writeWaiting();
    return !s.failed;
  }
  // The count goes up where the writer reads it, under the lock.
  std::unique_lock<std::mutex> held(s.lock);
  s.handed = number + 1;
  s.wake.notify_one();
  // The chunk filled next must be one whose write is done.
  s.done.wait(held, [&s] { return s.handed - s.written < Chunks; });
  return !s.failed;
}

bool WriteBehind::write(const void* bytes, std::size_t count) {
  Shared& s = *shared_;
  const auto* from = static_cast<const unsigned char*>(bytes);
  while (count != 0) {
    const std::size_t part = std::min(count, ChunkBytes - s.filled);
    std::memcpy(chunk() + s.filled, from, part);
    s.filled += part;
    from += part;
    count -= part;
    if (s.filled == ChunkBytes) {
      s.filled = 0;
      if (!hand(ChunkBytes)) return false;
    }
  }
  return true;
}

bool WriteBehind::finish() {
  Shared& s = *shared_;
  if (s.filled != 0) {
    const std::size_t count = s.filled;
    s.filled = 0;
    hand(count);
  }
  if (s.writer.joinable()) {
    s.drain();
  } else {
    // At most one chunk, never given to a thread.
    s.writeWaiting();
  }
  return !s.failed;
}

}  // namespace dos
