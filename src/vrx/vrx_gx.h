// The library's replacements for the console library's pixel-engine, copy and transform setters: each
// computes the register as the pipe takes it and hands it to the register shadow.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

// Projection types of XF register 0x1026.
constexpr uint32_t GX_PERSPECTIVE = 0;
constexpr uint32_t GX_ORTHOGRAPHIC = 1;

// Blend modes.
constexpr uint32_t GX_BM_NONE = 0;
constexpr uint32_t GX_BM_BLEND = 1;
constexpr uint32_t GX_BM_LOGIC = 2;
constexpr uint32_t GX_BM_SUBTRACT = 3;

// Fog types: bit 3 orthographic, bits 0-2 the function. The exponential type of the perspective
// projection is one value under both of the names its callers use.
constexpr uint32_t GX_FOG_NONE = 0x00;
constexpr uint32_t GX_FOG_PERSP_LIN = 0x02;
constexpr uint32_t GX_FOG_PERSP_EXP = 0x04;
constexpr uint32_t GX_FOG_EXP = GX_FOG_PERSP_EXP;
constexpr uint32_t GX_FOG_PERSP_EXP2 = 0x05;
constexpr uint32_t GX_FOG_PERSP_REVEXP = 0x06;
constexpr uint32_t GX_FOG_PERSP_REVEXP2 = 0x07;
constexpr uint32_t GX_FOG_ORTHO_LIN = 0x0A;

namespace VGX
{
void vrxSetViewportJitter(float left, float top, float wd, float ht, float nearz, float farz, uint32_t field);
void vrxSetViewport(float left, float top, float wd, float ht, float nearz, float farz);
void vrxSetScissor(uint32_t left, uint32_t top, uint32_t wd, uint32_t ht);
void vrxSetScissorBoxOffset(int32_t xOffset, int32_t yOffset);
void vrxSetClipMode(GXClipMode mode);
void vrxSetAlphaCompare(uint32_t comp0, uint8_t ref0, uint32_t op, uint32_t comp1, uint8_t ref1);
void SetFog(uint32_t type, float startz, float endz, float nearz, float farz, GXColor color);
void SetFogFunc(uint32_t type, float startz, float endz, float nearz, float farz);
void SetFogType(uint32_t type);
void SetFogColor(GXColor color);
void vrxSetBlendMode(uint32_t mode, uint32_t src, uint32_t dst, uint32_t logicop);
void vrxSetDither(uint8_t dither);
void vrxSetColorUpdate(uint8_t update);
void vrxSetAlphaUpdate(uint8_t update);
void vrxSetZMode(uint8_t enable, uint32_t func, uint8_t update);
void vrxSetZCompLoc(uint8_t before);
void vrxSetPixelFmt(uint32_t pixfmt, uint32_t zfmt);
void vrxSetDstAlpha(uint8_t enable, uint8_t alpha);
void vrxPixModeSync();
void vrxSetCopyClear(GXColor color, uint32_t z);
void vrxSetCopyFilter(uint8_t aa, const uint8_t pattern[12][2], uint8_t vf, const uint8_t* vfilter);
void vrxSetCopyClamp(uint32_t clamp);
void vrxSetTexCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht);
void vrxSetDispCopySrc(uint16_t left, uint16_t top, uint16_t wd, uint16_t ht);
void vrxSetTexCopyDst(uint16_t wd, uint16_t ht, uint32_t fmt, uint8_t mipmap);
void vrxSetDispCopyDst(uint16_t wd, uint16_t ht);
void vrxSetDispCopyYScale(float vscale);
// `dest` must lie in GPU-visible memory; the copy writes where the pipe's address of it leads.
void vrxCopyTex(void* dest, uint8_t clear);
void vrxCopyDisp(void* dest, uint8_t clear);
void vrxSetProjection(const float m[4][4], uint32_t type);
void vrxSetProjectionv(const float p[7]);
void vrxGetProjectionv(float p[7]);
} // namespace VGX

// Sends the projection only when `prj` is not the array last sent (by address, not contents).
void vrxSetProjection(float* prj);

#ifdef BRANDVELL_TEST_HOOKS
// Forgets the last projection array.
void vrxPEResetForTest();
#endif
