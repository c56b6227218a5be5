// The texture-environment builder: stages built one at a time into the register shadow, the texture
// generators, texture and indirect matrices, swap tables and konst colours handed out in order, and the
// textures bound to the eight maps, all committed by a push.
#pragma once

#include "vrx/vrx_db.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_mat43.h"

#include <cstdint>

// Limits of one set-up, between two clears; a set-up past one is fatal with the limit's name.
constexpr int VRX_MAX_TEV_STAGES = 16;
constexpr int VRX_MAX_IND_STAGES = 4;
constexpr int VRX_MAX_TEXGENS = 8;
constexpr int VRX_MAX_TEX_MATRICES = 10;
constexpr int VRX_MAX_SWAP_TABLES = 4;
constexpr int VRX_TEX_MAPS = 8;

// Channels a stage reads or writes, in the library's numbering.
enum vrxTevChan
{
    VRX_TEVCHAN_PREV = 0,
    VRX_TEVCHAN_REG0 = 1,
    VRX_TEVCHAN_REG1 = 2,
    VRX_TEVCHAN_REG2 = 3,
    VRX_TEVCHAN_RAS = 4,
    VRX_TEVCHAN_TEX = 5,
    VRX_TEVCHAN_KONST = 6,
    VRX_TEVCHAN_ZERO = 7,
    VRX_TEVCHAN_ONE = 8,
    VRX_TEVCHAN_HALF = 9,
};

// The hardware's rasterised-colour selections of a stage.
enum vrxColorChannel
{
    VRX_COLOR0A0 = 0,
    VRX_COLOR1A1 = 1,
    VRX_COLOR0 = 0,
    VRX_COLOR1 = 1,
    VRX_ALPHA0 = 0,
    VRX_ALPHA1 = 1,
    VRX_ALPHA_BUMP = 5,
    VRX_ALPHA_BUMPN = 6,
    VRX_COLOR_ZERO = 7,
    VRX_COLOR_NULL = 7,
};

// Hardware cull values, sent as they are (1 is what the console library calls its back cull).
enum vrxCullType
{
    VRX_CULL_NONE = 0,
    VRX_CULL_FRONT = 1,
    VRX_CULL_BACK = 2,
    VRX_CULL_ALL = 3,
};

struct vrxTevOrder
{
    uint32_t coord;
    uint32_t map;
    uint8_t chan;  // vrxColorChannel
    uint8_t texen; // 0: the stage samples no texture (map and coordinate 7)
};

struct vrxTevKSel
{
    uint32_t color;
    uint32_t alpha;
};

struct vrxIndOrder
{
    uint32_t map;
    uint32_t coord;
};

struct vrxTexCoordScales
{
    uint16_t ss; // width of the texture the coordinate samples, in texels
    uint16_t ts; // height
};

// The library's texture: its pipe texture first, so that both share one address.
struct vrxTexture
{
    gpuTexture Texture;
    void* RenderTarget;
    uint32_t Flags; // bit 0: animated, drawn as Frames[vrxTextureAnimFrame % NFrames]
    const char* FileName;
    void* File;
    int32_t LastFrameRef;
    vrxTexture* ZTexture;
    uint32_t NFrames;
    vrxTexture** Frames;
};

constexpr uint32_t VRX_TEXTURE_ANIMATED = 0x1;

// Flags of a bind: bits 0-1 the filter, bits 4 and 5 clamp s and t.
constexpr uint32_t VRX_TEXFILTER_POINT = 0;
constexpr uint32_t VRX_TEXFILTER_LINEAR = 1;
constexpr uint32_t VRX_TEXFILTER_MIPMAP = 2;
constexpr uint32_t VRX_TEXFILTER_ANISO = 3;
constexpr uint32_t VRX_TEXFLAG_CLAMP_S = 0x10;
constexpr uint32_t VRX_TEXFLAG_CLAMP_T = 0x20;

// ---- builder state, reset by vrxClearGP -------------------------------------------------------------

extern int32_t vrxNumTevStages; // the stage being built = stages ended so far
extern vrxTevOrder vrxTevOrders[VRX_MAX_TEV_STAGES];
extern vrxTevKSel vrxTevKSels[VRX_MAX_TEV_STAGES];
extern uint32_t vrxNumIndStages;
extern vrxIndOrder vrxIndOrders[VRX_MAX_IND_STAGES];
extern uint32_t vrxNumTexGens;
extern uint32_t vrxNumTexMatrices;
extern uint32_t vrxNumSwapTables;
extern vrxTexCoordScales vrxTexScales[VRX_MAX_TEXGENS];
extern uint8_t vrxTexScaleMask; // bit 7 - n: the library manages coordinate n's scale

// ---- texture binding state --------------------------------------------------------------------------

extern gpuTexture* vrxTexMaps[VRX_TEX_MAPS];
extern vrxPalette* vrxTexMapPals[VRX_TEX_MAPS];
// Bits 0-1 wrap s, 2-3 wrap t, 4 magnification linear, 5 minification linear, 6-7 mip mode (0 none,
// 1 nearest level, 2 linear between levels). The back end writes it in the same encoding.
extern uint8_t vrxTexSampler[VRX_TEX_MAPS];
extern uint8_t vrxTexMapDirty; // bit m: map m loads at the next push
extern bool vrxHackNoMips;
extern uint32_t vrxTextureAnimFrame;

// ---- set-up lifecycle -------------------------------------------------------------------------------

void vrxClearGP();
void vrxClearTexCoord();
void vrxClearTev();
void vrxBeginTevStage();
void vrxEndTevStage();
void vrxPushTevState();

// ---- the stage being built --------------------------------------------------------------------------

void vrxTevColorIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void vrxTevAlphaIn(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
void vrxTevColorOp(uint32_t op, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out);
void vrxTevAlphaOp(uint32_t op, uint32_t bias, uint32_t scale, uint8_t clamp, uint32_t out);
void vrxTevSwap(uint32_t ras, uint32_t tex);
void vrxTevColorCopy(vrxTevChan src, vrxTevChan dst);
void vrxTevAlphaCopy(vrxTevChan src, vrxTevChan dst);
void vrxTevColorMul(vrxTevChan x, vrxTevChan y, vrxTevChan dst);
// A map of 255 or with bit 8 set samples nothing.
void vrxSelectTex(uint32_t map, uint32_t coord, vrxColorChannel chan);
void vrxSelectTex(uint32_t map, uint32_t coord, GXChannelID chan);
void vrxSelectColorKonst(uint32_t sel);
void vrxSelectAlphaKonst(uint32_t sel);
void vrxTevDirect();
void vrxTevIndirect(uint32_t indStage, uint32_t format, uint32_t bias, uint32_t mtx, uint32_t wrapS,
                    uint32_t wrapT, uint8_t addPrev, uint8_t utcLod, uint32_t alphaSel);

// ---- allocations: each returns the index it took ----------------------------------------------------

uint32_t vrxSetIndirectStage(uint32_t map, uint32_t coord);
uint32_t vrxLoadTexMatrix(const Mat43& m);
uint32_t vrxLoadTexMatrix2x4(const Mat43& m);
uint32_t vrxSetTexCoordIdent(uint32_t src);
uint32_t vrxSetTexCoord2x4(uint32_t src, uint32_t mtx);
uint32_t vrxSetSwapTable(uint32_t r, uint32_t g, uint32_t b, uint32_t a);

// ---- other state ------------------------------------------------------------------------------------

void vrxSetIndirectMtxScale(uint32_t mtxId, const Mat43& m, int8_t scaleExp);
void vrxSetCullMode(vrxCullType mode);
void vrxSetTevKColor(uint32_t id, GXColor color);
void vrxSetTevColorS10(vrxTevChan chan, GXColorS10 color);
// Bits 40-47 blend type, 32-39 source factor, 24-31 destination factor, 16-23 logic operation, 8-15
// alpha compare function, 0-7 its reference.
void vrxSetBlendMode(uint64_t BlendMode, uint32_t unused);

// ---- textures ---------------------------------------------------------------------------------------

void vrxGpuSetTexture(int map, vrxTexture* tex, uint32_t flags, uint32_t aniso);
void vrxLoadTex(int map);
void vrxInvalidateTexMaps();
void vrxiSyncTexScales();

namespace VGX
{
void vrxInvalidateTexAll();
} // namespace VGX

#ifdef BRANDVELL_TEST_HOOKS
// The builder and the bindings as at start-up.
void vrxTevResetForTest();
#endif
