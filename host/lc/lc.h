// The processor's locked data cache: a 16 KB window of fast memory that DMA fills from main memory and
// empties into it. On this host the window is ordinary GPU-visible memory and every transfer copies at
// once, within bounds.
#pragma once

#include <cstdint>

constexpr uint32_t LC_WINDOW_BYTES = 16384;
constexpr uint32_t LC_BLOCK_BYTES = 32;

void LCEnable();
void LCDisable();
bool LCIsEnabled();
// The window's first byte (the console's 0xE0000000).
void* LCGetBase();
// Transfers of whole 32-byte blocks; a count of 0 means 128 blocks. The cache side must lie inside the
// window and the memory side inside GPU-visible memory: a transfer that runs past either is a host fatal
// error naming it.
void LCLoadBlocks(void* destTag, const void* srcAddr, uint32_t numBlocks);
void LCStoreBlocks(void* destAddr, const void* srcTag, uint32_t numBlocks);
// Stores nBytes (rounded up to whole blocks) from the window to memory.
void LCStoreData(void* destAddr, const void* srcAddr, uint32_t nBytes);
// Transfers complete at once: the queue is always empty.
uint32_t LCQueueLength();
void LCQueueWait(uint32_t len);
