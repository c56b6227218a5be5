// Memory copies of the back end: through the locked data cache, and a 32-bit fill.
#pragma once

#include <cstdint>

// Copies byteCount bytes by DMA through the locked cache, in 4 KB blocks and then 32-byte lines; the last
// bytes short of a line by the processor. Both ranges lie in GPU-visible memory and do not overlap. It
// uses the same locked-cache area as skinning, and must not run while a section is skinned.
void memcpy_lockedcache(void* dst, const void* src, uint32_t byteCount);
// Stores value in byteCount / 4 consecutive words; the bytes past the last whole word are left alone.
void memset32(void* dst, uint32_t value, uint32_t byteCount);
