// The video interface: the 60 Hz retrace and the frame flip.
#pragma once

#include <cstdint>

typedef void (*VIRetraceCallback)(uint32_t retraceCount);

void VIInit();
void VIFlush();
void VIWaitForRetrace();
void VISetBlack(int black);
uint32_t VIGetRetraceCount();
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
