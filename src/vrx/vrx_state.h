// The library's static pipe state, set after start-up and after a FIFO reset, and the hand-over of the
// register shadow's state to plain GX code.
#pragma once

#include "vrx/vrx_gx.h"

#include <cstdint>

// The render mode the static state follows; the back end's start-up sets it before the first reset.
extern const GXRenderModeObj* vrxRenderModeObj;
// Attribute format words of vertex format 7: two-float positions, three-float normals, RGBA8 colours,
// two-float texture coordinates, nothing scaled.
extern const uint32_t vat7_a;
extern const uint32_t vat7_b;
extern const uint32_t vat7_c;

// The position matrix the immediate clear draws with, and what the static-state reset loads into it: the
// video start-up sets its depth at the far plane of the clear projection.
constexpr uint32_t VRX_CLEAR_MTX = 57;
extern float _vrxMTXClearIdentity[3][4];

void vrxResetStaticState();

// The pipe state as the console library's setters take it, read back from the register shadow. Plain GX
// code continues from this; `valid` flags mark what the shadow held for the parts the hand-over reads only
// from valid registers.
struct vrxGXTevOp
{
    uint32_t op, bias, scale, clamp, out;
};

struct vrxGXTevStage
{
    bool combiners;      // colour and alpha combiners were both valid
    uint32_t colorIn[4]; // a, b, c, d
    vrxGXTevOp colorOp;
    uint32_t alphaIn[4];
    vrxGXTevOp alphaOp;
    uint32_t rasSwap, texSwap;
    bool konst;
    uint32_t konstColor, konstAlpha;
    bool order;
    uint32_t coord, map; // map 0x100: no texture
    uint32_t channel;    // GXChannelID
};

struct vrxGXTexGen
{
    bool valid;
    uint32_t func; // 0 3×4, 1 2×4, 2-9 bump of light 0-7, 10 colour texture coordinates
    uint32_t src;  // the builder's source numbering
    uint32_t mtx;
    bool normalize;
    uint32_t postMtx; // 64 upward
};

struct vrxGXChanCtrl
{
    bool enable;
    uint32_t ambSrc, matSrc; // 0 register, 1 vertex
    uint32_t lightMask;
    uint32_t diffuseFn; // GXDiffuseFn
    uint32_t attnFn;    // GXAttnFn
};

// Vertex attributes as the console library numbers them: matrix indices 0-8, position 9, normal 10,
// colours 11-12, texture coordinates 13-20, normal with binormal and tangent 25; 0xFF ends a list.
constexpr uint32_t VRX_GX_ATTR_POS = 9;
constexpr uint32_t VRX_GX_ATTR_NRM = 10;
constexpr uint32_t VRX_GX_ATTR_CLR0 = 11;
constexpr uint32_t VRX_GX_ATTR_TEX0 = 13;
constexpr uint32_t VRX_GX_ATTR_NBT = 25;
constexpr uint32_t VRX_GX_ATTR_NULL = 0xFF;

struct vrxGXVtxDesc
{
    uint32_t attr;
    uint32_t type; // 1 direct, 2 8-bit index, 3 16-bit index
};

struct vrxGXVtxAttrFmt
{
    uint32_t attr;
    uint32_t cnt;
    uint32_t type;
    uint32_t frac;
    bool normalIndex3; // normals: three indices for normal, binormal and tangent
};

// Matrix indices, position, normal, two colours, eight texture coordinates, the end.
constexpr int VRX_GX_VTX_DESCS = 9 + 1 + 1 + 2 + 8 + 1;
constexpr int VRX_GX_VTX_FMTS = 1 + 1 + 2 + 8 + 1;

struct vrxGXState
{
    // Blend mode and pixel control, read whatever their valid bits.
    bool dither, colorUpdate, alphaUpdate;
    uint32_t blendType, blendSrc, blendDst, logicOp;
    bool zCompBeforeTex;
    uint32_t pixelFmt, zFmt;

    vrxGXTevStage stages[16];
    bool swapTable[4];
    uint32_t swap[4][4]; // red, green, blue, alpha

    bool indScale[4];
    uint32_t indScaleS[4], indScaleT[4];

    bool lineSize;
    uint32_t pointSize, lineWidth, fieldMode;

    bool genMode;
    uint32_t numTexGens, numChans, numTevStages, numIndStages, cullMode; // cullMode: the console's GXCullMode
    bool coplanar;

    bool indOrder;
    uint32_t indMap[4], indCoord[4];

    bool matrices;
    uint32_t posMtx;
    vrxGXTexGen texGens[8];

    GXColor material0, ambient0;
    vrxGXChanCtrl chanCtrl[4]; // colour 0, colour 1, alpha 0, alpha 1

    float projection[7]; // type, then the six parameters
    float viewport[6];   // left, top, width, height, near, far

    vrxGXVtxDesc vtxDesc[VRX_GX_VTX_DESCS];     // present attributes, ended by the null attribute
    vrxGXVtxAttrFmt vtxFmt[8][VRX_GX_VTX_FMTS]; // per vertex format, ended by the null attribute
};

extern vrxGXState vrxEnteredGX;

// Reads the register shadow back into vrxEnteredGX and hands texture-coordinate scaling back to GX.
void vrxEnterGX();
