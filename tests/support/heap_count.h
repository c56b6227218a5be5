// Counts the heap allocations a stretch of test code makes: every operator new of the test program (it is
// replaced here) and, where the address checker runs, every allocation of the C library's as well.
#pragma once

void HeapCount_Start();
// The allocations since the start.
int HeapCount_Stop();
