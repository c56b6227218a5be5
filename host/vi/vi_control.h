// Controls of the host's video interface.
#pragma once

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
