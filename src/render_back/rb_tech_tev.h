// The stages the lit and ocean techniques build for a material's texture layers: the base layer, two
// further layers blended by vertex-colour weights, separate alpha textures, the scrolling sub-layer, and
// the one-pass fetch of several material constants.
#pragma once

#include "render_back/rb_state.h"

#include <cstdint>

struct Material;

// The TEV output registers a layer builder can write.
enum GfxTevDstArg
{
    GFX_TEV_DEST_PREV = 0,
    GFX_TEV_DEST_REG0 = 1,
    GFX_TEV_DEST_REG1 = 2,
    GFX_TEV_DEST_REG2 = 3,
};

// Name hashes of the sub-layer's constants and textures, 0 until HashConstantAndTextureNames.
extern uint32_t hash_UVSLSBaseScrollHash;     // "subLayerBaseScroll"
extern uint32_t hash_UVSLSMultiplyScrollHash; // "subLayerMultiplyScroll"
extern uint32_t hash_BaseSLSTextureHash;      // "subLayerBaseTexture"
extern uint32_t hash_MultiplySLSTextureHash;  // "subLayerMultiplyTexture"

// Computes the four hashes on its first call; a static initialiser, before any thread starts.
void HashConstantAndTextureNames();

// `texmap` is the next texture map; each builder advances it past the maps it sampled. The base layer's
// stages: its separate alpha texture's stage when `flags` has 0x800, then the colour stage. With several
// layers the base goes to REG0 for SetAdditionalTextureLayerStates.
void SetInitialTextureLayerStates(int& texmap, int nLayers, int flags, bool vertColor, bool scroll,
                                  float scrollV, bool lightgrid, GfxTevDstArg outputChannel);
// Layers 1 and (nLayers > 2) 2 over the base in REG0, weighted by vertex green and red; `sepaMask` is the
// technique's flags (0x1000, 0x2000: the layer has a separate alpha texture).
void SetAdditionalTextureLayerStates(int& texmap, int nLayers, int sepaMask, GfxTevDstArg outputChannel);
// Every combiner of these stages is set, so that none keeps what an earlier set-up left in the cache.
// The base and multiply sub-layer textures scrolling with game time, under the layer colour in PREV; the
// output alpha becomes 1. A missing scroll constant is no scroll.
void SetSublayerScrollStates(const GfxCmdBufContext* context);

struct Vector4
{
    float v[4];
};
// Fetches `count` constants whose hashes are in ascending order into out[indices[k]], in one walk of the
// material's ascending constant table; a wanted constant the material lacks reads as zero.
void GetConstArray(const Material* material, int count, const unsigned int* indices,
                   const unsigned int* hashes, Vector4* out);

// One stage's whole combiner, in the current stage: add, bias 0, clamped, into `dest` (a TEV register,
// GFX_TEV_DEST_PREV by default); the colour's scale is `scale` (1 by default).
void SetTevColorStage(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t dest = GFX_TEV_DEST_PREV,
                      uint32_t scale = 0);
void SetTevAlphaStage(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t dest = GFX_TEV_DEST_PREV);
// A konst byte: truncated, a value past either end (a malformed material constant) held there, NaN 0.
uint8_t ClampedByte(double v);
// 255 times a value meant to lie in 0 to 1, as ClampedByte.
uint8_t UnitByte(float value);
// A stage that passes the colour on and multiplies the alpha by the fade, through konst 0.
void SetFadeStage(float fade);
