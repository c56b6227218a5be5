// The texture-layer stages shared by the lit and ocean techniques.
#include "render_back/rb_tech_tev.h"

#include "database/xasset.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "vrx/vrx_cache.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_mat43.h"
#include "vrx/vrx_tev.h"

#include <cmath>
#include <cstring>

uint32_t hash_UVSLSBaseScrollHash;
uint32_t hash_UVSLSMultiplyScrollHash;
uint32_t hash_BaseSLSTextureHash;
uint32_t hash_MultiplySLSTextureHash;

void HashConstantAndTextureNames()
{
    static bool oneTime;
    if (oneTime)
        return;
    oneTime = true;
    hash_UVSLSBaseScrollHash = R_HashString("subLayerBaseScroll");
    hash_UVSLSMultiplyScrollHash = R_HashString("subLayerMultiplyScroll");
    hash_BaseSLSTextureHash = R_HashString("subLayerBaseTexture");
    hash_MultiplySLSTextureHash = R_HashString("subLayerMultiplyTexture");
}

namespace
{
constexpr uint32_t TEXCOORD_RANGE_BIAS = 0x10000;
constexpr int SUBLAYER_GAME_TIME_CONST = 18; // its fourth component: game time in seconds

// Swap-table channel selections and the konst alpha selection of K1.
constexpr uint32_t GX_CH_RED = 0;
constexpr uint32_t GX_CH_GREEN = 1;
constexpr uint32_t GX_CH_BLUE = 2;
constexpr uint32_t GX_CH_ALPHA = 3;
constexpr uint32_t GX_TEV_KASEL_K0_A = 28;
constexpr uint32_t GX_TEV_KASEL_K1_A = 29;

// The library's texture-scale update rewrites only the size bits of these registers and nothing clears
// the range-bias bit, so it stays set for the coordinate in later draws.
void SetRangeBias(int slot)
{
    uint32_t bit = vrxcache::Bit(slot);
    int word = slot >> 5;
    if (!(GPCache.bpvalid[word] & bit))
    {
        GPCache.bpregcache[slot] = TEXCOORD_RANGE_BIAS;
        GPCache.bpvalid[word] |= bit;
        GPCache.bpdirty[word] |= bit;
        GPCache.globaldirty = 1;
    }
    else if (!(GPCache.bpregcache[slot] & TEXCOORD_RANGE_BIAS))
    {
        GPCache.bpregcache[slot] |= TEXCOORD_RANGE_BIAS;
        GPCache.bpdirty[word] |= bit;
        GPCache.globaldirty = 1;
    }
}

void SetTexCoordRangeBias(uint32_t coord)
{
    SetRangeBias(BP_SU_SCALE + 2 * int(coord));
    SetRangeBias(BP_SU_SCALE + 2 * int(coord) + 1);
}

Mat43 TranslationMatrix(float x, float y)
{
    Mat43 m{};
    m.x[0] = 1.0f;
    m.y[1] = 1.0f;
    m.z[2] = 1.0f;
    m.w[0] = x;
    m.w[1] = y;
    m.w[3] = 1.0f;
    return m;
}

uint32_t BaseTexCoord(bool scroll, uint32_t scrollMtx)
{
    uint32_t coord = scroll ? vrxSetTexCoord2x4(GX_TG_TEX0, scrollMtx) : vrxSetTexCoordIdent(GX_TG_TEX0);
    SetTexCoordRangeBias(coord);
    return coord;
}

// The weight stage and the layer stage of one further layer.
void AdditionalLayer(int& texmap, uint32_t rasSwap, uint32_t texSwap, uint32_t texCoord, uint32_t src,
                     bool sepa, GfxTevDstArg dest)
{
    vrxBeginTevStage();
    vrxTevSwap(rasSwap, texSwap);
    // The weight is the layer's alpha: of its separate alpha texture, on a coordinate of its own, or of
    // its colour texture.
    vrxSelectTex(uint32_t(texmap), sepa ? vrxSetTexCoordIdent(src) : texCoord, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_RASC, GX_CC_TEXA, GX_CC_ZERO, GFX_TEV_DEST_PREV);
    // A pass-through, not what the register cache last held: a previous set-up's alpha combiner here may
    // write REG0, which holds the base alpha the layer stage passes on.
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GFX_TEV_DEST_PREV);
    vrxEndTevStage();
    if (sepa)
        ++texmap;

    vrxBeginTevStage();
    vrxSelectTex(uint32_t(texmap), texCoord, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_C0, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO, dest);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_A0, dest);
    vrxEndTevStage();
    ++texmap;
}
} // namespace

void SetInitialTextureLayerStates(int& texmap, int nLayers, int flags, bool vertColor, bool scroll,
                                  float scrollV, bool lightgrid, GfxTevDstArg outputChannel)
{
    const bool sepa = (flags & MTL_TECHFLAG_SEPA0) != 0;
    uint32_t scrollMtx = GX_IDENTITY;
    if (scroll)
        scrollMtx = vrxLoadTexMatrix(TranslationMatrix(0.0f, scrollV));

    if (sepa)
    {
        vrxBeginTevStage();
        uint32_t coord = BaseTexCoord(scroll, scrollMtx);
        vrxSelectTex(uint32_t(texmap), coord, VRX_COLOR0A0);
        // Its colour is overwritten by the base stage; a pass-through rather than whatever combiner a
        // previous set-up left here, which might write a colour register a later stage reads.
        SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV, GFX_TEV_DEST_PREV);
        if (vertColor)
            SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO, GFX_TEV_DEST_PREV);
        else
            SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, GFX_TEV_DEST_PREV);
        vrxEndTevStage();
        ++texmap;
    }

    vrxBeginTevStage();
    uint32_t coord = BaseTexCoord(scroll, scrollMtx);
    vrxSelectTex(uint32_t(texmap), coord, VRX_COLOR0A0);
    if (vertColor || (lightgrid && nLayers == 1))
    {
        SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, outputChannel);
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, sepa ? GX_CA_APREV : GX_CA_RASA, GX_CA_ZERO, outputChannel);
    }
    else
    {
        GfxTevDstArg dest = nLayers > 1 ? GFX_TEV_DEST_REG0 : outputChannel;
        SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, dest);
        if (sepa)
            SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_APREV, GX_CA_ZERO, dest);
        else
            SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA, dest);
    }
    vrxEndTevStage();
    ++texmap;
}

void SetAdditionalTextureLayerStates(int& texmap, int nLayers, int sepaMask, GfxTevDstArg outputChannel)
{
    uint32_t texCoord1 = vrxSetTexCoordIdent(GX_TG_TEX0 + 1);
    uint32_t texSwap = vrxSetSwapTable(GX_CH_RED, GX_CH_GREEN, GX_CH_BLUE, GX_CH_ALPHA);
    uint32_t layer1Select = vrxSetSwapTable(GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN, GX_CH_GREEN);
    AdditionalLayer(texmap, layer1Select, texSwap, texCoord1, GX_TG_TEX0 + 1,
                    (sepaMask & (MTL_TECHFLAG_SEPA0 << 1)) != 0,
                    nLayers > 2 ? GFX_TEV_DEST_REG0 : outputChannel);
    if (nLayers <= 2)
        return;
    uint32_t texCoord2 = vrxSetTexCoordIdent(GX_TG_TEX0 + 2);
    uint32_t layer2Select = vrxSetSwapTable(GX_CH_RED, GX_CH_RED, GX_CH_RED, GX_CH_RED);
    AdditionalLayer(texmap, layer2Select, texSwap, texCoord2, GX_TG_TEX0 + 2,
                    (sepaMask & (MTL_TECHFLAG_SEPA0 << 2)) != 0, outputChannel);
}

void SetSublayerScrollStates(const GfxCmdBufContext* context)
{
    const Material* material = context->state->material;
    float baseScroll[4] = {};
    float multiplyScroll[4] = {};
    Material_GetConstantValue(material, hash_UVSLSBaseScrollHash, baseScroll);
    Material_GetConstantValue(material, hash_UVSLSMultiplyScrollHash, multiplyScroll);
    int baseMap;
    int multiplyMap;
    Material_GetTextureIndex(material, hash_BaseSLSTextureHash, &baseMap);
    Material_GetTextureIndex(material, hash_MultiplySLSTextureHash, &multiplyMap);

    const float t = context->source->input.consts[SUBLAYER_GAME_TIME_CONST][3];
    // The remainder keeps the product's sign, so a negative scroll gives a negative offset.
    const float baseProduct[2] = {baseScroll[0] * t, baseScroll[1] * t};
    const float multiplyProduct[2] = {multiplyScroll[0] * t, multiplyScroll[1] * t};
    Mat43 baseMtx = TranslationMatrix(std::fmod(baseProduct[0], 1.0f), std::fmod(baseProduct[1], 1.0f));
    Mat43 multiplyMtx =
        TranslationMatrix(std::fmod(multiplyProduct[0], 1.0f), std::fmod(multiplyProduct[1], 1.0f));

    // A missing texture's index of -1 has bit 0x100 set: the stage samples nothing.
    vrxBeginTevStage();
    uint32_t baseCoord = vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(baseMtx));
    vrxSelectTex(uint32_t(baseMap), baseCoord, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC, GFX_TEV_DEST_REG0);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GFX_TEV_DEST_PREV);
    vrxEndTevStage();

    vrxBeginTevStage();
    uint32_t multiplyCoord = vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(multiplyMtx));
    vrxSelectTex(uint32_t(multiplyMap), multiplyCoord, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_C0, GX_CC_ZERO, GFX_TEV_DEST_REG0);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, GFX_TEV_DEST_PREV);
    vrxEndTevStage();

    vrxSetTevKColor(1, GXColor{255, 255, 255, 255});

    vrxBeginTevStage();
    SetTevColorStage(GX_CC_C0, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO, GFX_TEV_DEST_PREV);
    vrxSelectAlphaKonst(GX_TEV_KASEL_K1_A);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_KONST, GFX_TEV_DEST_PREV);
    vrxEndTevStage();
}

void GetConstArray(const Material* material, int count, const unsigned int* indices,
                   const unsigned int* hashes, Vector4* out)
{
    // Both lists ascend: a wanted hash below the constant at hand is one the material lacks, and is
    // passed over so that the later wanted ones are still found.
    int k = 0;
    for (int c = 0; c < material->constantCount && k < count; ++c)
    {
        const MaterialConstantDef& def = material->constantTable[c];
        for (; k < count && hashes[k] < def.nameHash; ++k)
            out[indices[k]] = Vector4{};
        if (k < count && hashes[k] == def.nameHash)
        {
            memcpy(out[indices[k]].v, def.literal, sizeof(def.literal));
            ++k;
        }
    }
    for (; k < count; ++k)
        out[indices[k]] = Vector4{};
}

void SetTevColorStage(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t dest, uint32_t scale)
{
    vrxTevColorIn(a, b, c, d);
    vrxTevColorOp(GX_TEV_ADD, GX_TB_ZERO, scale, 1, dest);
}

void SetTevAlphaStage(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t dest)
{
    vrxTevAlphaIn(a, b, c, d);
    vrxTevAlphaOp(GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, 1, dest);
}

uint8_t ClampedByte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return uint8_t(v);
}

uint8_t UnitByte(float value)
{
    return ClampedByte(255.0f * value);
}

void SetFadeStage(float fade)
{
    const uint8_t f = UnitByte(fade);
    vrxSetTevKColor(0, GXColor{f, f, f, f});
    vrxBeginTevStage();
    vrxSelectTex(255, 255, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
    vrxSelectAlphaKonst(GX_TEV_KASEL_K0_A);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_APREV, GX_CA_KONST, GX_CA_ZERO);
    vrxEndTevStage();
}
