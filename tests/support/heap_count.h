// Counts the heap allocations a stretch of test code makes: every operator new of the test program (it is
// replaced here) and, where the address checker runs, every allocation of the C library's as well.
#pragma once

#include "core/frame_stretch.h"

void HeapCount_Start();
// The allocations since the start.
int HeapCount_Stop();

// Counts, while on, the heap allocations made inside each stretch of the engine marked with
// COM_FRAME_STRETCH, on the thread that is inside it, whichever other threads run meanwhile; an allocation
// inside nested stretches counts for each of them. A stretch is among the entries when it was entered
// while counting.
struct HeapScopeCounts
{
    int entries[COM_FRAME_STRETCH_COUNT];
    int allocations[COM_FRAME_STRETCH_COUNT];
};
void HeapCount_StartScopes();
HeapScopeCounts HeapCount_StopScopes();
