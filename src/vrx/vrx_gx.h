// The library's replacements for the console library's pixel-engine, copy and transform setters: each
// computes the register as the pipe takes it and hands it to the register shadow.
#pragma once

#include "host/gx/gx.h"

#include <cstdint>

// Projection types of XF register 0x1026.
constexpr uint32_t GX_PERSPECTIVE = 0;
constexpr uint32_t GX_ORTHOGRAPHIC = 1;

// Rasterised colour channels as the console library numbers them. The null channel's low four bits
// continue the table of the library's own channel numbers.
typedef enum _GXChannelID : uint32_t
{
    GX_COLOR0 = 0,
    GX_COLOR1 = 1,
    GX_ALPHA0 = 2,
    GX_ALPHA1 = 3,
    GX_COLOR0A0 = 4,
    GX_COLOR1A1 = 5,
    GX_COLOR_ZERO = 6,
    GX_ALPHA_BUMP = 7,
    GX_ALPHA_BUMPN = 8,
    GX_COLOR_NULL = 0xFF,
} GXChannelID;

// Diffuse functions and attenuation functions of a lit channel.
typedef enum _GXDiffuseFn : uint32_t
{
    GX_DF_NONE = 0,
    GX_DF_SIGN = 1,
    GX_DF_CLAMP = 2,
} GXDiffuseFn;

typedef enum _GXAttnFn : uint32_t
{
    GX_AF_SPEC = 0,
    GX_AF_SPOT = 1,
    GX_AF_NONE = 2,
} GXAttnFn;

// TEV colour arguments.
constexpr uint32_t GX_CC_CPREV = 0;
constexpr uint32_t GX_CC_APREV = 1;
constexpr uint32_t GX_CC_C0 = 2;
constexpr uint32_t GX_CC_A0 = 3;
constexpr uint32_t GX_CC_C1 = 4;
constexpr uint32_t GX_CC_A1 = 5;
constexpr uint32_t GX_CC_C2 = 6;
constexpr uint32_t GX_CC_A2 = 7;
constexpr uint32_t GX_CC_TEXC = 8;
constexpr uint32_t GX_CC_TEXA = 9;
constexpr uint32_t GX_CC_RASC = 10;
constexpr uint32_t GX_CC_RASA = 11;
constexpr uint32_t GX_CC_ONE = 12;
constexpr uint32_t GX_CC_HALF = 13;
constexpr uint32_t GX_CC_KONST = 14;
constexpr uint32_t GX_CC_ZERO = 15;

// TEV alpha arguments.
constexpr uint32_t GX_CA_APREV = 0;
constexpr uint32_t GX_CA_A0 = 1;
constexpr uint32_t GX_CA_A1 = 2;
constexpr uint32_t GX_CA_A2 = 3;
constexpr uint32_t GX_CA_TEXA = 4;
constexpr uint32_t GX_CA_RASA = 5;
constexpr uint32_t GX_CA_KONST = 6;
constexpr uint32_t GX_CA_ZERO = 7;

// TEV operations; bit 3 marks the comparisons, whose bits 1-2 choose what is compared.
constexpr uint32_t GX_TEV_ADD = 0;
constexpr uint32_t GX_TEV_SUB = 1;
constexpr uint32_t GX_TEV_COMP_R8_GT = 8;
constexpr uint32_t GX_TEV_COMP_R8_EQ = 9;
constexpr uint32_t GX_TEV_COMP_GR16_GT = 10;
constexpr uint32_t GX_TEV_COMP_GR16_EQ = 11;
constexpr uint32_t GX_TEV_COMP_BGR24_GT = 12;
constexpr uint32_t GX_TEV_COMP_BGR24_EQ = 13;
constexpr uint32_t GX_TEV_COMP_RGB8_GT = 14;
constexpr uint32_t GX_TEV_COMP_RGB8_EQ = 15;
constexpr uint32_t GX_TEV_COMP_A8_GT = GX_TEV_COMP_RGB8_GT;
constexpr uint32_t GX_TEV_COMP_A8_EQ = GX_TEV_COMP_RGB8_EQ;

constexpr uint32_t GX_TB_ZERO = 0;
constexpr uint32_t GX_TB_ADDHALF = 1;
constexpr uint32_t GX_TB_SUBHALF = 2;
constexpr uint32_t GX_CS_SCALE_1 = 0;
constexpr uint32_t GX_CS_SCALE_2 = 1;
constexpr uint32_t GX_CS_SCALE_4 = 2;
constexpr uint32_t GX_CS_DIVIDE_2 = 3;

// Texture-generator sources, as the library's builder numbers them: the three-component inputs, the
// eight vertex texture coordinates, then the two colours.
constexpr uint32_t GX_TG_POS = 0;
constexpr uint32_t GX_TG_NRM = 1;
constexpr uint32_t GX_TG_BINRM = 2;
constexpr uint32_t GX_TG_TANGENT = 3;
constexpr uint32_t GX_TG_TEX0 = 4; // + coordinate, up to 7
constexpr uint32_t GX_TG_COLOR0 = 12;
constexpr uint32_t GX_TG_COLOR1 = 13;

// Texture matrix ids: the loadable ones in rows 30-57, and the identity.
constexpr uint32_t GX_TEXMTX0 = 30;
constexpr uint32_t GX_IDENTITY = 60;

// Blend modes.
constexpr uint32_t GX_BM_NONE = 0;
constexpr uint32_t GX_BM_BLEND = 1;
constexpr uint32_t GX_BM_LOGIC = 2;
constexpr uint32_t GX_BM_SUBTRACT = 3;

// Blend factors.
constexpr uint32_t GX_BL_ZERO = 0;
constexpr uint32_t GX_BL_ONE = 1;
constexpr uint32_t GX_BL_SRCCLR = 2;
constexpr uint32_t GX_BL_INVSRCCLR = 3;
constexpr uint32_t GX_BL_SRCALPHA = 4;
constexpr uint32_t GX_BL_INVSRCALPHA = 5;
constexpr uint32_t GX_BL_DSTALPHA = 6;
constexpr uint32_t GX_BL_INVDSTALPHA = 7;

// Logic operations of the blend mode.
constexpr uint32_t GX_LO_CLEAR = 0;
constexpr uint32_t GX_LO_AND = 1;
constexpr uint32_t GX_LO_REVAND = 2;
constexpr uint32_t GX_LO_COPY = 3;
constexpr uint32_t GX_LO_INVAND = 4;
constexpr uint32_t GX_LO_NOOP = 5;
constexpr uint32_t GX_LO_XOR = 6;
constexpr uint32_t GX_LO_OR = 7;
constexpr uint32_t GX_LO_NOR = 8;
constexpr uint32_t GX_LO_EQUIV = 9;
constexpr uint32_t GX_LO_INV = 10;
constexpr uint32_t GX_LO_REVOR = 11;
constexpr uint32_t GX_LO_INVCOPY = 12;
constexpr uint32_t GX_LO_INVOR = 13;
constexpr uint32_t GX_LO_NAND = 14;
constexpr uint32_t GX_LO_SET = 15;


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

// Alpha comparison functions and their combining operations.
constexpr uint32_t GX_NEVER = 0;
constexpr uint32_t GX_LESS = 1;
constexpr uint32_t GX_EQUAL = 2;
constexpr uint32_t GX_LEQUAL = 3;
constexpr uint32_t GX_GREATER = 4;
constexpr uint32_t GX_NEQUAL = 5;
constexpr uint32_t GX_GEQUAL = 6;
constexpr uint32_t GX_ALWAYS = 7;
constexpr uint32_t GX_AOP_AND = 0;
constexpr uint32_t GX_AOP_OR = 1;
constexpr uint32_t GX_AOP_XOR = 2;
constexpr uint32_t GX_AOP_XNOR = 3;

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
