// Memory blocks (48h, 49h; memory.cpp): the conventional memory the record
// store and the copy buffer are taken from.
//
//     std::uint32_t largest = 0;
//     void* store = dos::allocateMemory(4096, &largest);   // 48h: 64 KB
//     if (store == nullptr) ... largest ...                 // paragraphs still on offer
//     dos::releaseMemory(store);                            // 49h
//
// Ownership: a block belongs to whoever allocated it until it is
// released; it comes zero-filled. The memory on offer is a budget, not the
// host's memory, so that running short behaves as it would under DOS: a
// failure answers nullptr and the largest block that could be had, and
// nothing changes.
#pragma once

#include <cstdint>

namespace dos {

// 48h: paragraphs of 16 bytes. Answers the block, or nullptr with the
// largest block on offer in *largest. The memory on offer is capped by
// VORDEL_MEMORY (bytes, a test hook: test_hooks.h); by default it holds the
// record store and a full copy buffer.
void* allocateMemory(std::uint32_t paragraphs, std::uint32_t* largest);
void releaseMemory(void* block);   // 49h

}  // namespace dos
