// The render world as far as the renderer's front end reads it so far; the world load fills the rest.
#pragma once

#include "collision/cm_types.h" // cplane_s
#include "database/xasset.h"
#include "render/r_refdef.h"
#include "render/r_sun.h"
#include "render/r_utils.h" // DpvsPlane

#include <cstdint>

struct Material;
struct GfxSceneDynModel;
struct GfxSceneDynBrush;
struct XModel;
struct dvar_s;
union GfxHullPointsPool;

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

// ---- cells, portals and what a cell holds ---------------------------------------------------------------

struct GfxCell;

// The portal walk's state of a portal; the walk leaves every portal unqueued and without hull points.
struct GfxPortalWritable
{
    bool isQueued;
    bool isAncestor; // on the chain of portals the cell being visited was reached through
    uint8_t recursionDepth;
    uint8_t hullPointCount;
    GfxHullPointsPool* hullPoints;
    struct GfxPortal* queuedParent;
};

// A convex window from one cell into another; a cell's portals are one array.
struct GfxPortal
{
    GfxPortalWritable writable;
    DpvsPlane plane; // positive on the side of the cell it leads to
    GfxCell* cell;   // the cell it leads to
    float (*vertices)[3];
    uint8_t vertexCount;
    float hullAxis[2][3]; // unit axes spanning the plane: a point's hull coordinates are its dots with them
};

// A node of a cell's bounding-box tree over its static surfaces, static models and water cells; each
// node's lists cover its whole subtree. Children are consecutive nodes.
struct GfxAabbTree
{
    float mins[3];
    float maxs[3];
    uint16_t childCount; // 0 for a leaf
    uint16_t surfaceCount;
    uint16_t startSurfIndex; // into the static data's sortedSurfIndex
    uint16_t smodelIndexCount;
    uint16_t* smodelIndexes;
    uint16_t simpleWaterIndexCount;
    uint16_t* simpleWaterIndices;
    int childIndex; // of the first child, in the cell's tree array
};

// A box of surfaces culled as one.
struct GfxCullGroup
{
    float mins[3];
    float maxs[3];
    int surfaceCount;
    int startSurfIndex; // into sortedSurfIndex
};

struct GfxCell
{
    float mins[3];
    float maxs[3];
    int aabbTreeCount;
    GfxAabbTree* aabbTree; // the root first; null when the cell holds no static contents
    int portalCount;
    GfxPortal* portals;
    int cullGroupCount;
    int* cullGroups; // indices into the static data's cull groups
};

// A static model's box.
struct GfxStaticModelInst
{
    float mins[3];
    float maxs[3];
};

// The world's cells as a tree of 16-bit words: a node whose first word w is below cellCount + 1 is the
// leaf of cell w - 1 (0: outside every cell); any other node is split by plane w - (cellCount + 1) and
// its second word is the offset from its first word to its back child (the front child follows it).
struct mnode_t
{
    uint16_t cellIndex;
    uint16_t rightChildOffset;
};

struct GfxWorldDpvsPlanes
{
    int cellCount;
    cplane_s* planes;
    uint16_t* nodes;
    // 2 x cellCount rows of 256 words: the animated entities and models filtered into each cell, then the
    // brush entities. Within a row each local client has its own run of words.
    uint32_t* sceneEntCellBits;
};

constexpr int DYNENT_DRAW_TYPES = 2;
constexpr int DPVS_VIEW_COUNT = 3;

// The dynamic entities filtered into each cell and what each view found of them, per draw type.
struct GfxWorldDpvsDynamic
{
    unsigned int dynEntClientWordCount[DYNENT_DRAW_TYPES]; // words of a cell's row
    unsigned int dynEntClientCount[DYNENT_DRAW_TYPES];
    uint32_t* dynEntCellBits[DYNENT_DRAW_TYPES];              // cellCount rows each
    uint8_t* dynEntVisData[DYNENT_DRAW_TYPES][DPVS_VIEW_COUNT]; // a byte per entity
};

constexpr int SIMPLE_WATER_GRID_VERTS = 13 * 13;

// A square of the world's simple water: its box and the ground height under each grid vertex (row-major,
// rows along y).
struct GfxSimpleWaterCell
{
    float mins[3];
    float maxs[3];
    float underSurfaceHeight[SIMPLE_WATER_GRID_VERTS];
};

// What visibility keeps of the world's water cells.
struct GfxSimpleWaterData
{
    int numCells;
    GfxSimpleWaterCell* cells;
    uint8_t* cellVisData; // a byte per cell, for the camera's view only
};

struct GfxWorldDpvsStatic
{
    unsigned int smodelCount;
    unsigned int smodelVisDataCount;
    uint8_t* surfaceVisData[3]; // a byte per surface of the world model, one row per view
    uint16_t* sortedSurfIndex;  // the surfaces of trees and cull groups, as surface numbers
    GfxStaticModelInst* smodelInsts;
    GfxCullGroup* cullGroups;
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

// A world's sun as its map gives it; the light tweak settings show it and can change it.
struct SunLightParseParams
{
    char name[64];
    float ambientScale;
    float ambientColor[3];
    float diffuseFraction; // share of the light above the ambient level that is diffuse, 0-1
    float sunLight;        // the whole sun light strength
    float sunColor[3];
    float diffuseColor[3];
    bool diffuseColorHasBeenSet;
    float angles[3]; // pitch, yaw, roll in degrees
    float treeScatterIntensity;
    float treeScatterAmount;
};

struct GfxWorld
{
    const char* name;
    sunflare_t sun;
    unsigned int primaryLightCount;
    unsigned int modelCount;
    GfxBrushModel* models;
    GfxWorldDpvsStatic dpvs;
    GfxWorldDpvsPlanes dpvsPlanes;
    GfxCell* cells;
    uint32_t* cellCasterBits; // per cell, a row of a bit per cell the sun's casters there can reach
    int skySurfCount;
    int* skyStartSurfs; // surface numbers
    GfxWorldDpvsDynamic dpvsDyn;
    GfxSceneDynModel* sceneDynModel;
    GfxSceneDynBrush* sceneDynBrush;
    GfxSimpleWaterData simpleWaterData;
    SunLightParseParams sunParse;
    GfxLight* sunLight;                // the world's own sun; the level's overrides never change it
    float sunColorFromBsp[3];          // the sun's colour as last derived
    unsigned int sunPrimaryLightIndex; // 0 when the sun is not a primary light
    const char* skyBoxModel;           // null or empty for none
    unsigned int checksum;
    unsigned int vertexStream2DataSize;
};

// Shows the map's sun in the light tweak settings, as their current and reset values; savegame keeps the
// sun direction a saved game restored.
void R_CopyParseParamsToDvars(const SunLightParseParams* params, int savegame);
// The world's sun settings with the tweaks applied: a sun light below the ambient and diffuse level is
// raised to it (and the setting with it); the colour is normalised.
void R_CopyParseParamsFromDvars(SunLightParseParams* params);
// Rebuilds the world's sun light and its derived colour from the settings.
void R_InterpretSunLightParseParams(const SunLightParseParams* params);
// The directional light of the settings; light may be null.
void R_InterpretSunLightParseParamsIntoLights(const SunLightParseParams* params, GfxLight* light);
void R_SetUpSunLight(const float* sunColor, const float* sunDirection, GfxLight* light);
// The colour's red, green and blue bytes, scaled so that the largest is 1; black gives white.
void R_GetNormalizedColorFromDvar(const dvar_s* dvar, float* outVec);
// Rebuilds the world's sun light from the light tweak settings.
void R_UpdateLightsFromDvars();
// Registers the world's skybox model, when it names one.
void R_RegisterSkyboxModel();
void R_InitDynamicData();
// Makes the render world of the map current; its checksum goes to checksum when that is not null.
// savegame keeps the sun direction a saved game restored.
void R_LoadWorld(const char* name, int* checksum, int savegame);
