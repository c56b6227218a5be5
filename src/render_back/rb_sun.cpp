// The sun's flare, blind and glare carried from frame to frame, the view's fog with the fog flags the state
// layer and the techniques consult, and the reset of the sun's and the coronas' occlusion records.
#include "render_back/rb_sun.h"

#include "core/dvar.h"
#include "database/xasset.h"
#include "render/r_dvars.h"
#include "render/r_utils.h"
#include "render/r_world.h"
#include "render_back/rb_drawsurfs.h"
#include "render_back/rb_fog.h"
#include "render_back/rb_state.h"
#include "render_back/rb_tess.h"
#include "render_back/render_back.h"
#include "vrx/vrx_gx.h"

#include <cassert>
#include <cmath>

unsigned char g_fogSet;
unsigned char g_fogObjectDisable;
SunFlareDynamic sunFlareArray[GFX_SUN_FLARE_VIEW_COUNT];
CoronaState coronaState[GFX_SUN_FLARE_VIEW_COUNT];

namespace
{
// The frame time of a first frame, or of one whose clock went backwards.
constexpr int SUN_FIRST_FRAME_MSEC = 10;
// The flare's size is given in pixels of a 640 x 480 screen.
constexpr float SUN_SCREEN_WIDTH = 640.0f;
constexpr float SUN_SCREEN_HEIGHT = 480.0f;
// Pulls the billboard a little towards the eye, so that the sky it lies on does not hide it.
constexpr float SUN_BILLBOARD_DEPTH_BIAS = -0.0005f;
// A unit normal along +z in the tessellation vertex's packing.
constexpr uint32_t TESS_NORMAL_UP = 0x1FF00000;

// The far plane of the view's fog: the fog's density sets its end, the far plane only its scale.
constexpr float FOG_FAR_PLANE = 1000000.0f;
// The depth over which exponential fog runs: eight times the reciprocal of its density.
constexpr float FOG_DENSITY_RANGE = 8.0f;

// 0 at or below `minDot`, 1 at or above `maxDot`, linear between.
float DotLerp(float dot, float minDot, float maxDot)
{
    if (dot <= minDot)
        return 0.0f;
    if (dot >= maxDot)
        return 1.0f;
    return (dot - minDot) / (maxDot - minDot);
}

// A fade towards the share of the sun that is seen: its amount, or 0 (the fade left alone) when its
// maximum is none.
float UpdateSunFade(const SunFlareDynamic* sunFlare, float* current, float sunDot, float minDot, float maxDot,
                    float maxAmount, int inTime, int outTime, int frameTime)
{
    if (maxAmount <= 0.0f)
        return 0.0f;
    const float target =
        DotLerp(sunDot, minDot, maxDot) * sunFlare->lastVisibility * sunFlare->sunVisibilityAdjust;
    *current = R_UpdateOverTime(*current, target, inTime, outTime, frameTime);
    return *current * maxAmount;
}

// floor(255 × value + 0.5), kept to a byte for values outside 0 .. 1.
uint8_t UnitToByte(float value)
{
    return uint8_t(floorf(fminf(fmaxf(255.0f * value + 0.5f, 0.0f), 255.0f)));
}

void ResetQueries(bool issued[2], GfxOcclusionQuery queries[2])
{
    for (int i = 0; i < 2; ++i)
    {
        issued[i] = false;
        queries[i] = {0, 0};
    }
}
} // namespace

float R_UpdateOverTime(float current, float target, int inTime, int outTime, int frameTime)
{
    if (current < target)
    {
        if (inTime <= 0)
            return target;
        return fminf(current + float(frameTime) / float(inTime), target);
    }
    if (current > target)
    {
        if (outTime <= 0)
            return target;
        return fmaxf(current - float(frameTime) / float(outTime), target);
    }
    return current;
}

// ---- the sun ----------------------------------------------------------------------------------------------

void RB_DrawSunPostEffects(int localClientNum, float sunVisibilityAdjust)
{
    assert(localClientNum >= 0 && localClientNum < GFX_SUN_FLARE_VIEW_COUNT);
    SunFlareDynamic* sunFlare = &sunFlareArray[localClientNum];
    sunFlare->sunVisibilityAdjust = sunVisibilityAdjust;
    const int sceneTime = gfxCmdBufSourceState.sceneDef.time;
    int frameTime = SUN_FIRST_FRAME_MSEC;
    if (sunFlare->lastTime != 0 && sunFlare->lastTime <= sceneTime)
        frameTime = sceneTime - sunFlare->lastTime;
    sunFlare->lastTime = sceneTime;
    const GfxWorld* world = rgp.world;
    if (!world || !world->sun.hasValidData)
        return;
    RB_DrawSunFlare(sunFlare, frameTime);
    RB_DrawBlindAndGlare(sunFlare, frameTime);
}

void RB_DrawSun(int) {}

void RB_DrawSunFlare(SunFlareDynamic* sunFlare, int frameTime)
{
    const sunflare_t* sun = &rgp.world->sun;
    if (!sun->flareMaterial || sunFlare->lastDot <= sun->flareMinDot)
        return;
    const float lerp = DotLerp(sunFlare->lastDot, sun->flareMinDot, sun->flareMaxDot);
    const float alpha = lerp * sun->flareMaxAlpha;
    // The maximum size is added to the minimum, not reached from it.
    const float size = sun->flareMinSize + lerp * sun->flareMaxSize;
    sunFlare->flareIntensity = R_UpdateOverTime(sunFlare->flareIntensity, sunFlare->lastVisibility,
                                                sun->flareFadeInTime, sun->flareFadeOutTime, frameTime);
    RB_DrawSunFlareCore(sunFlare->flareIntensity * alpha * sunFlare->sunVisibilityAdjust, size);
}

void RB_DrawSunFlareCore(float alpha, float sizeIn640x480)
{
    RB_SetTessTechnique(rgp.world->sun.flareMaterial, TECHNIQUE_UNLIT);
    const uint8_t brightness = UnitToByte(alpha);
    GfxColor color;
    color.array[0] = brightness;
    color.array[1] = brightness;
    color.array[2] = brightness;
    color.array[3] = 0xFF;
    RB_SetIdentity();
    RB_TessSunBillboard(sizeIn640x480 / SUN_SCREEN_WIDTH, sizeIn640x480 / SUN_SCREEN_HEIGHT, color);
}

void RB_TessSunBillboard(float widthInClipSpace, float heightInClipSpace, GfxColor color)
{
    const float* dir = rgp.world->sun.sunFxPosition;
    const float(*m)[4] = gfxCmdBufSourceState.viewParms3D->viewProjectionMatrix.m;
    float p[4];
    for (int j = 0; j < 4; ++j)
        p[j] = dir[0] * m[0][j] + dir[1] * m[1][j] + dir[2] * m[2][j];
    GfxVertex* verts = RB_SetTessQuad(color);
    const float ox = widthInClipSpace * p[3];
    const float oy = heightInClipSpace * p[3];
    const float z = p[2] + SUN_BILLBOARD_DEPTH_BIAS * p[3];
    const float corners[4][2] = {{ox, oy}, {ox, -oy}, {-ox, -oy}, {-ox, oy}};
    for (int i = 0; i < 4; ++i)
    {
        verts[i].xyzw[0] = p[0] + corners[i][0];
        verts[i].xyzw[1] = p[1] + corners[i][1];
        verts[i].xyzw[2] = z;
        verts[i].xyzw[3] = p[3];
    }
}

GfxVertex* RB_SetTessQuad(GfxColor color)
{
    // A full buffer is drawn first rather than written past.
    if (tess.vertexCount + 4 > TESS_VERTEX_LIMIT || tess.indexCount + 6 > TESS_INDEX_LIMIT)
        RB_EndTessSurface();
    const int base = tess.vertexCount;
    const uint16_t b = uint16_t(base);
    const uint16_t quad[6] = {uint16_t(b + 3), b, uint16_t(b + 2), uint16_t(b + 2), b, uint16_t(b + 1)};
    for (int i = 0; i < 6; ++i)
        tess.indices[tess.indexCount + i] = quad[i];
    constexpr float texCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    GfxVertex* verts = &tess.verts[base];
    for (int i = 0; i < 4; ++i)
    {
        verts[i].color = color;
        verts[i].normal = TESS_NORMAL_UP;
        verts[i].texCoord[0] = texCoords[i][0];
        verts[i].texCoord[1] = texCoords[i][1];
    }
    tess.vertexCount += 4;
    tess.indexCount += 6;
    return verts;
}

void RB_CalcSunBlind(SunFlareDynamic* sunFlare, int frameTime, float* blind, float* glare)
{
    const sunflare_t* sun = &rgp.world->sun;
    const float* forward = gfxCmdBufSourceState.viewParms3D->axis[0];
    const float* toSun = sun->sunFxPosition;
    const float sunDot = toSun[0] * forward[0] + toSun[1] * forward[1] + toSun[2] * forward[2];
    *blind = UpdateSunFade(sunFlare, &sunFlare->currentBlind, sunDot, sun->blindMinDot, sun->blindMaxDot,
                           sun->blindMaxDarken, sun->blindFadeInTime, sun->blindFadeOutTime, frameTime);
    *glare = UpdateSunFade(sunFlare, &sunFlare->currentGlare, sunDot, sun->glareMinDot, sun->glareMaxDot,
                           sun->glareMaxLighten, sun->glareFadeInTime, sun->glareFadeOutTime, frameTime);
}

void RB_DrawBlindAndGlare(SunFlareDynamic* sunFlare, int frameTime)
{
    float blind, glare;
    RB_CalcSunBlind(sunFlare, frameTime, &blind, &glare);
    const float color[4] = {glare, glare, glare, blind};
    unsigned char bytes[4];
    R_ConvertColorToBytes(color, bytes);
}

void RB_AllocSunSpriteQueries()
{
    for (SunFlareDynamic& sunFlare : sunFlareArray)
        ResetQueries(sunFlare.sunQueryIssued, sunFlare.sunQuery);
}

// ---- fog --------------------------------------------------------------------------------------------------

void R_SetFrameFog(GfxCmdBufInput* input, const GfxViewInfo* viewInfo)
{
    if (!r_fog->current.enabled)
    {
        g_fogSet = 0;
        VGX::SetFogType(GX_FOG_NONE);
        return;
    }
    const GfxFog* fog = &input->data->fogSettings;
    // The stored colour is blue, green, red, alpha.
    const GXColor color = {fog->color.array[2], fog->color.array[1], fog->color.array[0],
                           fog->color.array[3]};
    if (!(fog->density > 0.0f))
    {
        g_fogSet = 0;
        VGX::SetFogType(GX_FOG_NONE);
        return;
    }
    g_fogSet = 1;
    VGX::SetFog(GX_FOG_PERSP_EXP, fog->fogStart, fog->fogStart + FOG_DENSITY_RANGE / fog->density,
                viewInfo->viewParms.zNear, FOG_FAR_PLANE, color);
    // The parameters stay loaded for when the blend or the object allows fog again.
    if (g_fogBlendDisable || g_fogObjectDisable)
        VGX::SetFogType(GX_FOG_NONE);
}

// ---- coronas ----------------------------------------------------------------------------------------------

void RB_ResetCorona(Corona* corona)
{
    corona->inUse = false;
    corona->info = nullptr;
    corona->hitNum = 0;
    corona->timeSinceSpawned = 0;
    corona->currentVisibility = 0.0f;
    corona->targetVisibility = 0.0f;
    corona->wasEverVisible = false;
    corona->queryIssued[0] = false;
    corona->queryIssued[1] = false;
}

void RB_ResetCoronas()
{
    for (CoronaState& state : coronaState)
    {
        state.numActive = 0;
        state.numPending = 0;
        for (Corona& corona : state.active)
            RB_ResetCorona(&corona);
        for (Corona& corona : state.pending)
            RB_ResetCorona(&corona);
    }
}

void RB_AllocCoronaSpriteQueries() {}
