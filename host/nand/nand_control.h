// Controls of the flash stand-in that the console does not have: which host folder is the flash, its
// capacity, and faults for tests. Tests and the loader use them; engine code never does.
#pragma once

#include <cstdint>

// Makes dir (created when missing) the flash's home directory; open files of the previous folder are
// closed. False when it cannot be used.
bool NANDHostSetFlashFolder(const char* dir);
const char* NANDHostGetFlashFolder();

// Capacity in blocks of NAND_FSBLOCK_SIZE and in inodes (files and directories). Defaults: 2,048 and
// 1,000.
void NANDHostSetCapacity(uint32_t blocks, uint32_t inodes);
// While full, no block or inode is free whatever the folder holds.
void NANDHostFillFlash(bool full);
// Blocks and inodes in use now.
void NANDHostGetUsage(uint32_t* blocks, uint32_t* inodes);

// Fails the nth call (0: the next one) of the named function ("NANDOpen", "NANDWrite", ...; the
// asynchronous forms count under their own names) with result; a null name clears it.
void NANDHostFailCall(const char* function, int nth, int32_t result);
// True while a fault set by NANDHostFailCall has not been taken yet.
bool NANDHostFaultPending();

// Lets interrupts in until every asynchronous operation has completed and its callback has run.
void NANDHostDrain();
// Test teardown: drains, closes every open file, forgets faults, restores the default capacity.
void NANDHostResetForTest();
