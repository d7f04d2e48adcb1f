// The RecordStore: 1024 record slots reached only by index, held in
// expanded memory when a manager is present (and not under Concurrent PC
// DOS 4.1), else in one conventional block. The copy buffer, with the
// TransferBuffer over it, is obtained and released together with it.
//
// Call order: openStore(true, ...) at start-up; getRecord / putRecord pairs
// and the in-place operations while browsing; closeStore(false) and
// openStore(false, ...) around the shell escape; closeStore(true) at the end.
// The session owns the one store of a run; every catalogue is a view over
// its slots, and a store still open when it goes is closed. Stores apart
// keep apart records in conventional memory; in expanded memory they would
// share the one page frame, so a run opens only one.
#pragma once

#include <cstdint>

#include "catalogue/file_entry.h"
#include "fileops/transfer_buffer.h"

inline constexpr int StoreSlots = 1024;

class RecordStore {
 public:
  RecordStore() = default;
  ~RecordStore() {
    if (storeOpen_ || copyBufferBlock_ != nullptr) closeStore(true);
  }
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;

  // Error 7 (fatal) when memory is short. Under Concurrent PC DOS 4.1 the
  // records stay in conventional memory.
  void openStore(bool first, bool concurrentDos);
  void closeStore(bool final);
  void getRecord(int index, FileEntry& entry);   // sets storeCursor
  void putRecord(const FileEntry& entry);        // to slot storeCursor
  void moveRecords(int destination, int source, int count);   // ascending copy
  int compareRecords(int a, int b);              // the 11-byte name+ext keys, unsigned
  void swapRecords(int a, int b);
  bool storeInExpandedMemory() const { return expandedInUse_; }

  int storeCursor = 0;                 // the slot putRecord writes
  std::uint32_t copyBufferSize = 0;    // bytes, at most 65,520
  // The stream state over the copy buffer, which every stream operation on
  // this store's buffer is handed.
  TransferBuffer transfer;

 private:
  bool openRecordBlock(bool concurrentDos);
  void openCopyBuffer();
  void mapPage(std::uint8_t physical, std::uint16_t logical);
  unsigned char* slotForCopy(int index);
  void mapWholeStore();
  unsigned char* slotInPlace(int index);

  unsigned char* conventionalStore_ = nullptr;
  bool expandedInUse_ = false;
  bool storeOpen_ = false;
  std::uint16_t emsHandle_ = 0;
  std::uint16_t pageFrameSegment_ = 0;
  void* copyBufferBlock_ = nullptr;
  // True while logical page p sits in physical page p for every page of the
  // store; a single-record copy changes the mapping.
  bool wholeStoreMapped_ = false;
};
