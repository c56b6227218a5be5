// The render world: the asset a map's zone carries (loaded through the database's field tables) and the
// parts of it the renderer writes while it runs, which the world load allocates in a block of their own.
#pragma once

#include "collision/cm_types.h" // cplane_s
#include "database/xasset.h"
#include "render/r_backend_data.h" // GfxColor
#include "render/r_refdef.h"
#include "render/r_sun.h"
#include "render/r_utils.h" // DpvsPlane
#include "render/r_xsurface.h" // GfxWiiSurface

#include <cstdint>

struct Material;
struct GfxSceneDynModel;
struct GfxSceneDynBrush;
struct XModel;
struct GfxImage;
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
    float bounds[2][3];
    // The box of its triangles, which the texture streaming rates its material's images by.
    float topMipMins[3];
    float topMipMaxs[3];
    // Its geometry; a surface of a streamed group has no pools or vertex definition until the group is in.
    GfxWiiSurface wiiSurf;
    uint8_t flags;         // bit 0: may cast the sun's shadow; bit 2: never receives a shadow cookie
    uint8_t lightmapIndex; // 31 for none; its draw-surface key carries the low 5 bits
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

// A level-of-detail fade: bits 15-5 its progress (0-2047), bits 4-0 its state.
using ModelLodFade = uint16_t;

// A static model as it is drawn.
struct GfxStaticModelDrawInst
{
    float scaledAxes[3][3]; // its axes times its scale
    float origin[3];
    float scale;
    float cullDist;
    XModel* model;
    ModelLodFade lodFade;             // kept from frame to frame
    uint16_t cachedLightSettingIndex; // 0xFFFF for none
};

// The cached lighting of a static model: a run of light references and an ambient colour.
struct GfxCachedLightSetting
{
    int16_t firstIndex; // into the cached light effects
    int16_t count;
    GfxColor ambient;
};

struct GfxCachedLightEffect
{
    uint16_t lightIndex; // into the light grid's lights
    uint16_t atten;      // 256ths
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

struct GfxSimpleWaterWaveGen
{
    float pos[3];
    float amplitude;
    float waveLength;
    float frequency;
};

// The world's open water: its look, its grid of cells and its wave generators.
struct GfxSimpleWaterData
{
    int minx, miny, maxx, maxy;
    float seaLevel;
    float minAlpha, maxAlpha;
    float minAlphaDepth, maxAlphaDepth;
    float animFadeBegin, animFadeEnd;
    float cullDist;
    float minColor[3];
    float maxColor[3];
    float depthAmpReduceSlope;
    float depthAmpReduceIntercept;
    Material* waterMaterial;
    int numCells;
    GfxSimpleWaterCell* cells;
    uint8_t* cellVisData; // a byte per cell, for the camera's view only
    int numWaveGens;
    GfxSimpleWaterWaveGen* waveGens;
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
    unsigned int smodelVisDataCount; // bytes of a static-model visibility row
    uint8_t* smodelVisData[3];       // a byte per static model, one row per visibility view
    uint8_t* surfaceVisData[3];      // a byte per surface, one row per view
    uint32_t* lodData;               // two bits per static model: the level of detail it was drawn at
    uint16_t* sortedSurfIndex;       // the surfaces of trees, cull groups and LOD chains, as surface numbers
    GfxStaticModelInst* smodelInsts;
    GfxSurface* surfaces;
    GfxCullGroup* cullGroups;
    GfxStaticModelDrawInst* smodelDrawInsts;
    // One template key per surface, rebuilt after every re-sort of the material table.
    GfxDrawSurf* surfaceMaterials;
    // One bit per surface, 32 to a word from the least significant bit.
    uint32_t* surfaceCastsSunShadow;
    unsigned int dlightSurfaceEffectCount; // bytes: four bits per surface
    uint8_t* dlightSurfaceEffects;
    unsigned int dlightSModelEffectCount; // bytes: four bits per static model
    uint8_t* dlightSModelEffects;
    unsigned int shadowedSurfByteCount; // bytes: a bit per surface
    uint8_t* shadowedSurfBits;
    GfxCachedLightSetting* cachedLightSettings;
    GfxCachedLightEffect* cachedLightEffects;
    // The lengths of the arrays above that the file gives.
    unsigned int surfaceCount;
    unsigned int sortedSurfIndexCount;
    unsigned int cullGroupCount;
    unsigned int cachedLightSettingCount;
    unsigned int cachedLightEffectCount;
};

// ---- light grid, level of detail and streaming -------------------------------------------------------

// A light of the 2D light grid: a point light (pos[3] not 0) or a direction of travel.
struct GfxLightGrid2dLight
{
    float pos[4];
    float color[3];
    float pad;
};

struct GfxLightGrid2dIndex
{
    unsigned int index; // into the lights
    float atten;
};

struct GfxLightGrid2dRow
{
    float minColumnCoord; // world x of its first point
    unsigned int firstGridPoint;
    unsigned int numGridPoints;
};

struct GfxLightGrid2dPoint
{
    uint16_t first; // into the indices
    uint8_t count;
    uint8_t ambientIndex;
};

// The grid of one world cell.
struct GfxLightGrid2dCell
{
    float mins[3];
    float maxs[3];
    float rowDelta;
    float columnDelta;
    float minRowCoord;
    uint16_t firstRow;
    uint16_t numRows;
};

struct GfxLightGrid2d
{
    unsigned int numLights;
    GfxLightGrid2dLight* lights;
    unsigned int numIndices;
    GfxLightGrid2dIndex* indices;
    unsigned int numRows;
    GfxLightGrid2dRow* rows;
    unsigned int numPoints;
    GfxLightGrid2dPoint* points;
    unsigned int numCells; // one per world cell
    GfxLightGrid2dCell* cells;
    unsigned int numAmbients;
    GfxColor* ambients;
    unsigned int numPointHeights;
    int16_t* pointHeights;
};

// A chain of levels of detail of world surfaces around a point.
struct GfxWorldLodChain
{
    float origin[3];
    float lastDist;
    unsigned int firstLodInfo;
    uint16_t lodInfoCount;
};

struct GfxWorldLodInfo
{
    float dist;
    unsigned int firstSurf; // into the world's LOD surfaces
    uint16_t surfCount;
};

// A node of a streaming box tree: node 0 is the root; a node with children has no items.
struct GfxStreamingAabbTree
{
    uint16_t firstItem;
    uint16_t itemCount;
    uint16_t firstChild;
    uint16_t childCount;
    float mins[3];
    float maxs[3];
};

// The world's texture streaming: a tree over its surfaces and static models.
struct GfxWorldStreamInfo
{
    int aabbTreeCount;
    GfxStreamingAabbTree* aabbTrees;
    int leafRefCount;
    int* leafRefs; // r >= 0: surface r; r < 0: static model ~r
    int8_t slotCount1;
    int8_t slotCount2;
};

// A point p is inside when every component of matrix p + translate lies in [0, 1].
struct GfxWorldGeomStreamVolume
{
    float matrix[3][3];
    float translate[3];
};

struct GfxWorldGeomStreamGroup
{
    float roughCenter[3];
    float streamDist;
    uint16_t firstVolume;
    uint16_t numVolumes; // 0: a sphere of streamDist about the centre
    uint16_t* surfs;     // world surface numbers
    const char* name;    // its file, without the extension
    unsigned int fileSize;
    uint16_t surfCount;
};

struct GfxWorldGeomStreamInfo
{
    int aabbTreeCount;
    GfxStreamingAabbTree* aabbTrees;
    int groupIndexCount;
    uint16_t* groupIndices;
    int groupCount;
    GfxWorldGeomStreamGroup* groups;
    int volumeCount;
    GfxWorldGeomStreamVolume* volumes;
    int streamBufSize;
};

struct GfxWorldXModelStreamInfo
{
    int aabbTreeCount;
    GfxStreamingAabbTree* aabbTrees;
    int smodelIndexCount;
    uint16_t* smodelIndices;
    int streamBufSize;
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
    int planeCount;
    int nodeCount; // 16-bit words of the cell tree
    GfxWorldDpvsPlanes dpvsPlanes;
    GfxCell* cells;
    int lightmapCount;
    GfxImage** lightmaps;
    GfxImage* skyImage;
    uint8_t skySamplerState;
    GfxImage* outdoorImage;
    float outdoorLookupMatrix[4][4]; // world to the outdoor height map
    int skySurfCount;
    int* skyStartSurfs; // surface numbers
    SunLightParseParams sunParse;
    GfxLight* sunLight;                // the world's own sun; the level's overrides never change it
    float sunColorFromBsp[3];          // the sun's colour as last derived
    unsigned int sunPrimaryLightIndex; // 0 when the sun is not a primary light
    unsigned int primaryLightCount;
    const char* skyBoxModel; // null or empty for none
    unsigned int checksum;
    unsigned int vertexStream2DataSize;
    sunflare_t sun;
    unsigned int modelCount;
    GfxBrushModel* models; // model 0 is the world itself
    uint32_t* cellCasterBits; // per cell, a row of a bit per cell the sun's casters there can reach
    GfxSceneDynModel* sceneDynModel;
    GfxSceneDynBrush* sceneDynBrush;
    GfxSimpleWaterData simpleWaterData;
    GfxLightGrid2d* lightGrid2d; // null for none
    int worldLodChainCount;
    GfxWorldLodChain* worldLodChains;
    unsigned int worldLodInfoCount;
    GfxWorldLodInfo* worldLodInfos;
    unsigned int worldLodSurfaceCount;
    unsigned int* worldLodSurfaces; // into sortedSurfIndex
    GfxWorldGeomStreamInfo geomStreamInfo;
    GfxWorldXModelStreamInfo xmodelStreamInfo;
    GfxWorldStreamInfo streamInfo;
    GfxWorldDpvsStatic dpvs;
    GfxWorldDpvsDynamic dpvsDyn;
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
