// Controls of the host's video interface.
#pragma once

#include <cstdint>

// After this many flips the console returns to its menu (the host's --frames option); 0: no limit.
void VIHostSetFlipLimit(int flips);
uint32_t VIHostGetFlipCount();
bool VIHostIsBlack();
