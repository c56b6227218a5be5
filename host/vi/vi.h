// The video interface: the 60 Hz retrace with its callbacks, the next frame buffer and the video mode,
// and the frame flip.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

typedef void (*VIRetraceCallback)(uint32_t retraceCount);

void VIInit();
void VIConfigure(const GXRenderModeObj* renderMode);
void VISetNextFrameBuffer(void* frameBuffer);
void VIFlush();
// Returns after the next retrace, whose callbacks have run by then.
void VIWaitForRetrace();
void VISetBlack(int black);
uint32_t VIGetRetraceCount();
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
