// The sun's screen effects (the flare, and the blind and glare amounts that fade in and out), the view's
// fog on the pipe, and the light coronas' records.
#pragma once

#include "render/r_backend_data.h"
#include "render_back/rb_inputs.h"

struct GfxLightCorona;
struct GfxVertex;

void RB_DrawSunPostEffects(int localClientNum, float sunVisibilityAdjust);
// Does nothing on this console.
void RB_DrawSun(int localClientNum);

// `current` moved towards `target` by the frame time over the fade-in time (rising) or the fade-out time
// (falling), not past it; a fade time of 0 or less reaches the target at once. Times in ms.
float R_UpdateOverTime(float current, float target, int inTime, int outTime, int frameTime);
void RB_DrawSunFlare(SunFlareDynamic* sunFlare, int frameTime);
// `sizeIn640x480`: the flare's diameter in pixels of a 640 x 480 screen.
void RB_DrawSunFlareCore(float alpha, float sizeIn640x480);
// The flare's quad about the sun's clip-space position; sizes are fractions of the clip space.
void RB_TessSunBillboard(float widthInClipSpace, float heightInClipSpace, GfxColor color);
// Four vertices of one colour and their two triangles appended to the tessellation surface; the first of
// them.
GfxVertex* RB_SetTessQuad(GfxColor color);
// Advances the blind and glare fades; `blind` and `glare` get their amounts (0 when the sun has none).
void RB_CalcSunBlind(SunFlareDynamic* sunFlare, int frameTime, float* blind, float* glare);
// Advances the blind and glare fades; nothing is drawn with them on this console.
void RB_DrawBlindAndGlare(SunFlareDynamic* sunFlare, int frameTime);

// ---- light coronas: reset, never drawn on this console ----------------------------------------------------

struct Corona
{
    bool inUse;
    const GfxLightCorona* info;
    int timeSinceSpawned;
    float currentVisibility;
    float targetVisibility;
    int hitNum;
    bool wasEverVisible;
    bool queryIssued[2];
    GfxOcclusionQuery query[2];
    GfxOcclusionQuery queryMax[2];
};

constexpr int CORONA_ACTIVE_LIMIT = 16;
constexpr int CORONA_PENDING_LIMIT = 16;

struct CoronaState
{
    Corona active[CORONA_ACTIVE_LIMIT];
    Corona pending[CORONA_PENDING_LIMIT];
    int numActive;
    int numPending;
};

// One per client view, as the sun flare's state.
extern CoronaState coronaState[GFX_SUN_FLARE_VIEW_COUNT];

void RB_ResetCorona(Corona* corona);
