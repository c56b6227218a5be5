// The base library's four-float constants and the scratch-memory flag: all the rigid-body library takes
// from the engine, kept apart from the rest of the base library so that the library needs no platform
// header.
#pragma once

struct Float4
{
    float x, y, z, w;
};

extern const Float4 Float4_Zero;  // (0, 0, 0, 0)
extern const Float4 Float4_XAxis; // (1, 0, 0, 0)
extern const Float4 Float4_YAxis; // (0, 1, 0, 0)
extern const Float4 Float4_ZAxis; // (0, 0, 1, 0)

// 1 while the physics solver or its broad phase works in scratch memory; only they write it.
extern unsigned char kxScratchpadLocked;
