// The unlit techniques' object set-ups and the name hashes they read.
#include "render_back/rb_tech_unlit.h"

#include "database/xasset.h"
#include "render/r_light_grid.h"
#include "render/r_material.h"
#include "render/r_utils.h"
#include "render_back/rb_tech_light.h"
#include "render_back/rb_tech_tev.h"
#include "vrx/vrx_chan.h"
#include "vrx/vrx_gx.h"
#include "vrx/vrx_mat43.h"
#include "vrx/vrx_tev.h"

#include "host/gx/gx.h"

#include <algorithm>

namespace
{
constexpr int PARTICLE_CLOUD_COLOR_CONST = 17; // four components 0 to 1
// First component: s = -sin 2 pi frac(t); fourth: t, the game time in seconds.
constexpr int GAME_TIME_CONST = CONST_SRC_CODE_GAMETIME;

// Konst selections: all of K0's colour, and K0's alpha.
constexpr uint32_t GX_TEV_KCSEL_K0 = 12;
constexpr uint32_t GX_TEV_KASEL_K0_A = 28;

constexpr uint32_t NO_TEXTURE = 255;

// Texture coordinates of the ocean's layers per unit of object position (about 1 / 40.96).
constexpr float OCEAN_TEXCOORD_SCALE = 0.024414435f;

// For a combiner whose result the next stage overwrites: a pass-through rather than whatever a previous
// set-up left at this stage, which might write a register a later stage reads.
void PassColor()
{
    SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_CPREV);
}

void PassAlpha()
{
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
}

float GameTime(const GfxCmdBufSourceState* source)
{
    return source->input.consts[GAME_TIME_CONST][3];
}

double GameTimeSine(const GfxCmdBufSourceState* source)
{
    return double(source->input.consts[GAME_TIME_CONST][0]);
}

// The draw path passes no matrix while the loaded one is current; the source state still holds it. Read
// directly: R_GetActiveWorldMatrix would mark it changed.
const GfxMatrix* HeldWorldMatrix(const GfxCmdBufSourceState* source, const GfxMatrix* worldMat)
{
    return worldMat ? worldMat : &source->matrices.matrix[0];
}

// Scale (sx, sy, 1) then translation (tx, ty, 0), for row vectors.
Mat43 TexMatrix(float sx, float sy, float tx, float ty)
{
    Mat43 m{};
    m.x[0] = sx;
    m.y[1] = sy;
    m.z[2] = 1.0f;
    m.w[0] = tx;
    m.w[1] = ty;
    m.w[3] = 1.0f;
    return m;
}

uint32_t IdentityCoord()
{
    return vrxSetTexCoordIdent(GX_TG_TEX0);
}

// The vertex colour as it is: black ambient, material from the vertex, unlit; the light grid's cache no
// longer describes what channel 0 holds.
template <int Channels> void PlainVertexColour()
{
    lastLightSettingIndex = -1;
    vrxSetNumChans(1);
    for (uint32_t chan = 0; chan < uint32_t(Channels); ++chan)
    {
        vrxSetChanAmbientColor(chan, GXColor{0, 0, 0, 0});
        vrxSetChanMaterialVertex(chan);
        vrxSetChanControl(chan, 0, 0, GX_DF_NONE, GX_AF_NONE);
    }
}

// For additive blending: the colour premultiplied by the alpha.
void PremultiplyStage()
{
    vrxBeginTevStage();
    vrxSelectTex(NO_TEXTURE, NO_TEXTURE, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_APREV, GX_CC_ZERO);
    PassAlpha();
    vrxEndTevStage();
}

// Map 0 modulated by the vertex colour; with a separate alpha texture map 0 gives the alpha and map 1
// the colour, each on its own coordinate.
template <int SeparateAlpha> void VertexColourLayer()
{
    if constexpr (SeparateAlpha)
    {
        vrxBeginTevStage();
        vrxSelectTex(0, IdentityCoord(), VRX_COLOR0A0);
        PassColor();
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        vrxEndTevStage();

        vrxBeginTevStage();
        vrxSelectTex(1, IdentityCoord(), VRX_COLOR0A0);
        SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        PassAlpha();
        vrxEndTevStage();
    }
    else
    {
        vrxBeginTevStage();
        vrxSelectTex(0, IdentityCoord(), VRX_COLOR0A0);
        SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        vrxEndTevStage();
    }
}

// One stage on map 0 with K0's colour: (a, b, c, d) -> PREV, the alpha the texture's.
void KonstColourStage(GXColor konst, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    vrxSetTevKColor(0, konst);
    vrxBeginTevStage();
    vrxSelectTex(0, IdentityCoord(), VRX_COLOR0A0);
    vrxSelectColorKonst(GX_TEV_KCSEL_K0);
    SetTevColorStage(a, b, c, d);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    vrxEndTevStage();
}
} // namespace

// ---- effects and particle clouds ----------------------------------------------------------------------

template <int Additive, int SeparateAlpha>
bool techVertcol<Additive, SeparateAlpha>::ObjSetup(const GfxCmdBufContext& context,
                                                    const GfxMatrix* worldMat, int)
{
    set_worldmat(context.source, worldMat);
    vrxClearGP();
    R_SetObjectFog(true);
    VertexColourLayer<SeparateAlpha>();
    if constexpr (Additive)
        PremultiplyStage();
    PlainVertexColour<2>();
    return true;
}

template <int Additive>
bool techParticleCloud<Additive>::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    GfxCmdBufSourceState* source = context.source;
    vrxClearGP();
    R_SetObjectFog(true);
    SetupParticleCloudMatrices(source, HeldWorldMatrix(source, worldMat));

    const float* color = source->input.consts[PARTICLE_CLOUD_COLOR_CONST];
    vrxSetTevKColor(0, GXColor{ClampedByte(255.0f * color[0]), ClampedByte(255.0f * color[1]),
                               ClampedByte(255.0f * color[2]), ClampedByte(255.0f * color[3])});
    vrxBeginTevStage();
    vrxSelectTex(0, IdentityCoord(), VRX_COLOR0A0);
    vrxSelectColorKonst(GX_TEV_KCSEL_K0);
    vrxSelectAlphaKonst(GX_TEV_KASEL_K0_A);
    SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST, GX_CA_ZERO);
    vrxEndTevStage();
    if constexpr (Additive)
        PremultiplyStage();
    PlainVertexColour<2>();
    return true;
}

// ---- objective markers and the missing technique -------------------------------------------------------

bool techObjective::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    set_worldmat(context.source, worldMat);
    vrxClearGP();
    R_SetObjectFog(false);
    // In double, so that the turn's ends are 204 and 51: in single precision 0.5 - 0.3 falls below 0.2.
    const uint8_t b = ClampedByte(255.0 * (0.5 + 0.3 * GameTimeSine(context.source)));
    // The texture plus the konst colour, clamped.
    KonstColourStage(GXColor{b, b, uint8_t(b / 2), b}, GX_CC_TEXC, GX_CC_ZERO, GX_CC_ZERO, GX_CC_KONST);
    PlainVertexColour<1>();
    return true;
}

bool missingTech::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    set_worldmat(context.source, worldMat);
    vrxClearGP();
    R_SetObjectFog(false);
    const uint8_t b = ClampedByte(255.0 * (0.5 + 0.5 * GameTimeSine(context.source)));
    KonstColourStage(GXColor{255, b, b, 255}, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    PlainVertexColour<2>();
    return true;
}

// ---- the sky ----------------------------------------------------------------------------------------

template <int SeparateAlpha> techSky<SeparateAlpha>::techSky() : uvScrollHash(R_HashString("uvScroll")) {}

template <int SeparateAlpha> techSky<SeparateAlpha> techSky<SeparateAlpha>::instance{0u};

template <int SeparateAlpha>
bool techSky<SeparateAlpha>::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    GfxCmdBufSourceState* source = context.source;
    R_SetObjectFog(false);
    set_worldmat_infinitely_far(source, worldMat);
    vrxClearGP();

    float scroll[4] = {};
    Material_GetConstantValue(context.state->material, instance.uvScrollHash, scroll);
    const float t = GameTime(source);
    // Not wrapped: the offset grows with game time.
    const Mat43 scrollMtx = TexMatrix(1.0f, 1.0f, scroll[0] * t, scroll[1] * t);

    if constexpr (SeparateAlpha)
    {
        vrxBeginTevStage();
        vrxSelectTex(0, vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(scrollMtx)), VRX_COLOR0A0);
        PassColor();
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        vrxEndTevStage();

        vrxBeginTevStage();
        vrxSelectTex(1, vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(scrollMtx)), VRX_COLOR0A0);
        SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        PassAlpha();
        vrxEndTevStage();
    }
    else
    {
        vrxBeginTevStage();
        vrxSelectTex(0, vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(scrollMtx)), VRX_COLOR0A0);
        SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
        vrxEndTevStage();
    }
    PlainVertexColour<1>();
    return true;
}

// ---- water ------------------------------------------------------------------------------------------

const char* const techOcean::OceanParamNames[PARAM_COUNT] = {"waterLayerScale0", "waterLayerScale1",
                                                             "waterScroll0", "waterScroll1"};
unsigned int techOcean::paramsHash[PARAM_COUNT];
unsigned int techOcean::sortedParamIndex[PARAM_COUNT];

techOcean::techOcean()
{
    unsigned int hashes[PARAM_COUNT];
    for (int i = 0; i < PARAM_COUNT; ++i)
        hashes[i] = paramsHash[i] = R_HashString(OceanParamNames[i]);
    std::sort(paramsHash, paramsHash + PARAM_COUNT);
    for (int i = 0; i < PARAM_COUNT; ++i)
    {
        const int j = int(std::find(paramsHash, paramsHash + PARAM_COUNT, hashes[i]) - paramsHash);
        sortedParamIndex[j] = unsigned(i);
    }
}

bool techOcean::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    GfxCmdBufSourceState* source = context.source;
    set_worldmat(source, worldMat);
    vrxClearGP();
    R_SetObjectFog(true);

    // 0, 1: the layer scales, 2, 3: their scrolls; two layers each, in the first and last two components.
    Vector4 params[PARAM_COUNT] = {};
    GetConstArray(context.state->material, PARAM_COUNT, sortedParamIndex, paramsHash, params);
    const GfxMatrix* world = HeldWorldMatrix(source, worldMat);
    const float worldPos[2] = {world->m[3][0] + source->eyeOffset[0], world->m[3][1] + source->eyeOffset[1]};
    const float t = GameTime(source);
    uint32_t coord[4];
    for (int k = 0; k < 4; ++k)
    {
        const float* scale = &params[k / 2].v[2 * (k % 2)];
        const float* scroll = &params[2 + k / 2].v[2 * (k % 2)];
        const Mat43 m =
            TexMatrix(scale[0] * OCEAN_TEXCOORD_SCALE, scale[1] * OCEAN_TEXCOORD_SCALE,
                      scale[0] * worldPos[0] + scroll[0] * t, scale[1] * worldPos[1] + scroll[1] * t);
        coord[k] = vrxSetTexCoord2x4(GX_TG_POS, vrxLoadTexMatrix(m));
    }

    // Map 3 is the base colour; maps 4, 5 and 6 are blended over it by the masks of maps 0, 1 and 2 on the
    // same coordinates.
    vrxBeginTevStage();
    vrxSelectTex(3, coord[0], VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    PassAlpha();
    vrxEndTevStage();

    for (int layer = 1; layer <= 2; ++layer)
    {
        vrxBeginTevStage();
        vrxSelectTex(uint32_t(layer - 1), coord[layer], VRX_COLOR0A0);
        PassColor();
        SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
        vrxEndTevStage();

        vrxBeginTevStage();
        vrxSelectTex(uint32_t(layer + 3), coord[layer], VRX_COLOR0A0);
        SetTevColorStage(GX_CC_CPREV, GX_CC_TEXC, GX_CC_APREV, GX_CC_ZERO);
        PassAlpha();
        vrxEndTevStage();
    }

    // The vertex colour tints all before the last layer, whose mask weakens where the vertex alpha is
    // high; the output alpha is the vertex alpha.
    vrxBeginTevStage();
    vrxSelectTex(2, coord[3], VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    SetTevAlphaStage(GX_CA_TEXA, GX_CA_ZERO, GX_CA_RASA, GX_CA_ZERO);
    vrxEndTevStage();

    vrxBeginTevStage();
    vrxSelectTex(6, coord[3], VRX_COLOR0A0);
    SetTevColorStage(GX_CC_CPREV, GX_CC_TEXC, GX_CC_APREV, GX_CC_ZERO);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    vrxEndTevStage();

    PlainVertexColour<1>();
    return true;
}

unsigned int techWater::scrollHash;
unsigned int techWater::colorHash;
unsigned int techWater::opacityHash;

bool techWater::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    GfxCmdBufSourceState* source = context.source;
    set_worldmat(source, worldMat);
    vrxClearGP();
    R_SetObjectFog(true);

    const Material* material = context.state->material;
    float scroll[4] = {};
    float color[4] = {};
    float opacity[4] = {};
    Material_GetConstantValue(material, scrollHash, scroll);
    Material_GetConstantValue(material, colorHash, color);
    Material_GetConstantValue(material, opacityHash, opacity);

    const float t = GameTime(source);
    const uint32_t coordA =
        vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(TexMatrix(1.0f, 1.0f, scroll[0] * t, scroll[1] * t)));
    const uint32_t coordB =
        vrxSetTexCoord2x4(GX_TG_TEX0, vrxLoadTexMatrix(TexMatrix(1.0f, 1.0f, scroll[2] * t, scroll[3] * t)));
    // The opacity is a byte already: its alpha is not scaled.
    const GXColor konst{ClampedByte(255.0f * color[0]), ClampedByte(255.0f * color[1]),
                        ClampedByte(255.0f * color[2]), ClampedByte(opacity[0])};

    // Layer 1, tinted, into REG0.
    vrxSetTevKColor(0, konst);
    vrxBeginTevStage();
    vrxSelectTex(1, coordA, VRX_COLOR0A0);
    vrxSelectColorKonst(GX_TEV_KCSEL_K0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO, GX_TEVREG0);
    PassAlpha();
    vrxEndTevStage();

    // Layer 0, tinted; its alpha blends layer 1 towards map 2.
    vrxSetTevKColor(0, konst);
    vrxBeginTevStage();
    vrxSelectTex(0, coordB, VRX_COLOR0A0);
    vrxSelectColorKonst(GX_TEV_KCSEL_K0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST, GX_CC_ZERO);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA);
    vrxEndTevStage();

    vrxSetTevKColor(0, konst);
    vrxBeginTevStage();
    vrxSelectTex(2, coordB, VRX_COLOR0A0);
    vrxSelectAlphaKonst(GX_TEV_KASEL_K0_A);
    SetTevColorStage(GX_CC_C0, GX_CC_TEXC, GX_CC_APREV, GX_CC_ZERO);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_KONST, GX_CA_RASA, GX_CA_ZERO);
    vrxEndTevStage();

    vrxSetTevKColor(0, konst);
    vrxBeginTevStage();
    vrxSelectTex(2, coordB, VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_CPREV, GX_CC_RASC, GX_CC_ZERO);
    PassAlpha();
    vrxEndTevStage();

    PlainVertexColour<1>();
    return true;
}

// ---- 2-D quads and distortion -------------------------------------------------------------------------

template <int SeparateAlpha>
bool tech2d<SeparateAlpha>::ObjSetup(const GfxCmdBufContext&, const GfxMatrix*, int)
{
    vrxClearGP();
    R_SetObjectFog(false);
    VertexColourLayer<SeparateAlpha>();
    PlainVertexColour<2>();
    return true;
}

bool techInvisible::ObjSetup(const GfxCmdBufContext& context, const GfxMatrix* worldMat, int)
{
    set_worldmat(context.source, worldMat);
    vrxClearGP();
    R_SetObjectFog(true);
    vrxBeginTevStage();
    vrxSelectTex(0, IdentityCoord(), VRX_COLOR0A0);
    SetTevColorStage(GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO);
    SetTevAlphaStage(GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO);
    vrxEndTevStage();
    PlainVertexColour<2>();
    return true;
}

template struct techVertcol<0, 0>;
template struct techVertcol<1, 0>;
template struct techVertcol<0, 1>;
template struct techParticleCloud<0>;
template struct techParticleCloud<1>;
template struct techSky<0>;
template struct techSky<1>;
template struct tech2d<0>;
template struct tech2d<1>;

void RB_HashUnlitTechniqueNames()
{
    [[maybe_unused]] const techOcean ocean;
    techWater::scrollHash = R_HashString("waterScroll");
    techWater::colorHash = R_HashString("waterColor");
    techWater::opacityHash = R_HashString("waterOpacity");
    techSky<0>::instance = techSky<0>();
    techSky<1>::instance = techSky<1>();
}
