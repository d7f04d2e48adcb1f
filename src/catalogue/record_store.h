// The RecordStore: 1024 record slots reached only by index, held in
// expanded memory when a manager is present (and not under Concurrent PC
// DOS 4.1), else in one conventional block. The copy buffer of the
// TransferBuffer is obtained and released together with it.
//
// Call order: openStore(true) at start-up; getRecord / putRecord pairs and
// the in-place operations while browsing; closeStore(false) and
// openStore(false) around the shell escape; closeStore(true) at the end.
#pragma once

#include <cstdint>

#include "catalogue/file_entry.h"

inline constexpr int StoreSlots = 1024;

extern int storeCursor;            // the slot putRecord writes
extern std::uint32_t copyBufferSize;   // bytes, at most 65,520

void openStore(bool first);        // error 7 (fatal) when memory is short
void closeStore(bool final);
void getRecord(int index, FileEntry& entry);   // sets storeCursor
void putRecord(const FileEntry& entry);        // to slot storeCursor
void moveRecords(int destination, int source, int count);   // ascending copy
int compareRecords(int a, int b);              // the 11-byte name+ext keys, unsigned
void swapRecords(int a, int b);
bool storeInExpandedMemory();
