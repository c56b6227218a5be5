// The renderer's globals as far as its settings, utilities and sun read them: the per-start globals
// (`rg`, cleared at every registration) and the permanent ones (`rgp`), whose world is the loaded one.
#pragma once

#include <cstdint>

struct GfxWorld;

// Four bytes: red, green, blue, alpha in byte order.
union GfxColor
{
    uint32_t packed;
    uint8_t array[4];
};

// A fog; its colour holds blue, green, red, alpha in byte order. A density of 0 is no fog.
struct GfxFog
{
    int startTime;
    int finishTime;
    GfxColor color;
    float fogStart;
    float density;
    float heightDensity;
    float baseHeight;
};

// Slots of rg.fogSettings: 0 no fog, 1 the server's, 2 the one in effect this frame, 3 and 4 a
// transition's start and target.
constexpr int GFX_FOG_SLOT_COUNT = 5;
constexpr int GFX_FOG_SLOT_CURRENT = 2;

struct r_globals_t
{
    bool hasAnyImageOverrides;
    bool distortion; // the post effects may distort this frame
    GfxFog fogSettings[GFX_FOG_SLOT_COUNT];
    int fogIndex;
};

struct r_global_permanent_t
{
    GfxWorld* world; // null while no world is loaded
};

extern r_globals_t rg;
extern r_global_permanent_t rgp;
