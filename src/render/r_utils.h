// Small functions the renderer's front and back ends share: the name hash of the technique tables, the
// allocator of renderer-global memory, the sphere test against planes, the colour bytes of 2-D commands
// and the colour the frame is cleared to.
#pragma once

#include <cstdint>

// A plane of the visibility tests: a point p lies in front when p . coeffs[0..2] + coeffs[3] >= 0.
struct DpvsPlane
{
    float coeffs[4];
    unsigned char side[3];
    unsigned char pad;
};

// Renderer-global memory for the life of the run: size bytes, 128-byte aligned and zero-filled, from the
// high end of the first memory bank; running out stops the program there.
void* R_AllocGlobalVariable(unsigned int size, const char* name);
// Case-blind: each byte is hashed with the 0x20 bit set, so upper- and lower-case letters hash alike.
uint32_t R_HashString(const char* s);
// True when the sphere lies wholly behind one of the planes (touching one from behind is not culled).
bool R_CullPointAndRadius(const float* point, float radius, const DpvsPlane* planes, int planeCount);
// Each channel floor(c * 255 + 0.5) clamped to 0..255; a null colour is opaque white.
void R_ConvertColorToBytes(const float* color, unsigned char* out);
// Whether the frame buffer is cleared this frame, and to which colour, by r_clear.
bool R_GetClearColor(float* color);
