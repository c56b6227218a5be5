// Controls of the host's video interface.
#pragma once

#include "host/vi/vi.h"

#include <cstdint>

// After this many flips the console returns to its menu (the host's --frames option); 0: no limit.
void VIHostSetFlipLimit(int flips);
uint32_t VIHostGetFlipCount();
// Called after each flip with the flips so far, before the frame limit may end the run; null: none.
void VIHostSetFlipCallback(void (*callback)(uint32_t flips));
bool VIHostIsBlack();
// The display's aspect setting (4:3 unless set); the module reads it through the loader's simple draw.
void VIHostSetWideScreen(bool wide);
bool VIHostIsWideScreen();

// The retrace worker (the run): a host worker raises the retrace at every 60th of a second of the OS
// clock as an interrupt, a timed event of the virtual clock when that runs. Without it (tests) a retrace
// is raised only when a thread waits for one, on that thread.
void VIHostSetRetraceWorker(bool on);
bool VIHostRetraceWorkerRunning();

// The video mode of this host's display: 640 × 480 progressive, not anti-aliased, with its sample pattern
// and vertical filter.
const GXRenderModeObj* VIHostRenderMode();
// What the module last configured and asked to show next.
const GXRenderModeObj* VIHostConfiguredMode(); // null before VIConfigure
void* VIHostNextFrameBuffer();

// Test teardown: the worker stopped, callbacks and settings back to their start; the flip count and limit
// stay the loader's.
void VIHostResetForTest();
