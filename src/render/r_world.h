// The render world as far as the renderer's front end reads it so far; the world load fills the rest.
#pragma once

#include "database/xasset.h"
#include "render/r_refdef.h"
#include "render/r_sun.h"

#include <cstdint>

struct Material;

// An inline model of the world: its world box as last linked, its local box and its run of the world's
// surfaces. Model 0 is the world itself.
struct GfxBrushModel
{
    struct
    {
        float mins[3];
        float maxs[3];
    } writable;
    float bounds[2][3];
    unsigned int surfaceCount = 0;
    unsigned int startSurfIndex = 0;
};

// A static surface of the world.
struct GfxSurface
{
    Material* material;
    uint8_t flags; // bit 0: may cast the sun's shadow
    float bounds[2][3];
    uint8_t lightmapIndex; // its draw-surface key carries the low 5 bits
};

struct GfxWorldDpvsStatic
{
    unsigned int smodelCount;
    // The runs of the surfaces drawn lit, as decals and emissive, as surface numbers [begin, end).
    unsigned int litSurfsBegin;
    unsigned int litSurfsEnd;
    unsigned int decalSurfsBegin;
    unsigned int decalSurfsEnd;
    unsigned int emissiveSurfsBegin;
    unsigned int emissiveSurfsEnd;
    uint8_t* smodelVisData[3]; // a byte per static model, one row per visibility view
    GfxSurface* surfaces;
    // One template key per surface, rebuilt after every re-sort of the material table.
    GfxDrawSurf* surfaceMaterials;
    // One bit per surface, 32 to a word from the least significant bit.
    uint32_t* surfaceCastsSunShadow;
};

struct GfxWorld
{
    const char* name;
    sunflare_t sun;
    unsigned int primaryLightCount;
    unsigned int modelCount;
    GfxBrushModel* models;
    GfxWorldDpvsStatic dpvs;
    GfxLight sunLight;
};

// Rebuilds the world's sun light from the light tweak settings.
void R_UpdateLightsFromDvars();
// Makes the render world of the map current; its checksum goes to checksum when that is not null.
// savegame keeps the sun direction a saved game restored.
void R_LoadWorld(const char* name, int* checksum, int savegame);
