// The 64-bit draw-surface key, its fields and its order; the scene's stage lists by number; the frame's
// primitive draw-surface buffer with the writer that chains records behind one key; and the effects'
// draw-surface allocation.
//
// A key is one unsigned 64-bit value (GfxDrawSurf, database/xasset.h) ordered as an integer, so that a
// list sorts without a comparison function. Its fields, from the most significant bit down:
//   primarySortKey 63..57, surfType 56..53, materialSortedIndex 52..42, pad0 41..36, dlights 35..32,
//   pad1 31..30, receiveShadow 29, customIndex 28..24, fade 23..16, objectId 15..0.
// Every field is built and read by shifts and masks; a producer that has the two 32-bit halves builds the
// key as (high << 32) | low.
#pragma once

#include "database/xasset.h"

#include <cstdint>

struct Material;
struct GfxDrawSurfListInfo;

// ---- the key
// -----------------------------------------------------------------------------------------------

struct GfxDrawSurfField
{
    unsigned int shift;
    unsigned int width;
};

constexpr GfxDrawSurfField DRAWSURF_PRIMARY_SORT_KEY{57, 7};
constexpr GfxDrawSurfField DRAWSURF_SURF_TYPE{53, 4};
constexpr GfxDrawSurfField DRAWSURF_MATERIAL_SORTED_INDEX{42, 11};
constexpr GfxDrawSurfField DRAWSURF_PAD0{36, 6};
constexpr GfxDrawSurfField DRAWSURF_DLIGHTS{32, 4};
constexpr GfxDrawSurfField DRAWSURF_PAD1{30, 2};
constexpr GfxDrawSurfField DRAWSURF_RECEIVE_SHADOW{29, 1};
constexpr GfxDrawSurfField DRAWSURF_CUSTOM_INDEX{24, 5};
constexpr GfxDrawSurfField DRAWSURF_FADE{16, 8};
constexpr GfxDrawSurfField DRAWSURF_OBJECT_ID{0, 16};

constexpr uint64_t R_DrawSurfFieldMask(GfxDrawSurfField f)
{
    return ((uint64_t{1} << f.width) - 1) << f.shift;
}

constexpr uint32_t R_DrawSurfGet(GfxDrawSurf key, GfxDrawSurfField f)
{
    return static_cast<uint32_t>((key & R_DrawSurfFieldMask(f)) >> f.shift);
}

// The key with one field replaced; bits of the value above the field's width are dropped.
constexpr GfxDrawSurf R_DrawSurfSet(GfxDrawSurf key, GfxDrawSurfField f, uint64_t value)
{
    return (key & ~R_DrawSurfFieldMask(f)) | ((value << f.shift) & R_DrawSurfFieldMask(f));
}

constexpr GfxDrawSurf R_DrawSurfFromWords(uint32_t high, uint32_t low)
{
    return static_cast<uint64_t>(high) << 32 | low;
}
constexpr uint32_t R_DrawSurfHighWord(GfxDrawSurf key)
{
    return static_cast<uint32_t>(key >> 32);
}
constexpr uint32_t R_DrawSurfLowWord(GfxDrawSurf key)
{
    return static_cast<uint32_t>(key);
}

constexpr uint32_t R_DrawSurfPrimarySortKey(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_PRIMARY_SORT_KEY);
}
constexpr uint32_t R_DrawSurfSurfType(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_SURF_TYPE);
}
constexpr uint32_t R_DrawSurfMaterialSortedIndex(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_MATERIAL_SORTED_INDEX);
}
constexpr uint32_t R_DrawSurfDlights(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_DLIGHTS);
}
constexpr uint32_t R_DrawSurfReceiveShadow(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_RECEIVE_SHADOW);
}
constexpr uint32_t R_DrawSurfCustomIndex(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_CUSTOM_INDEX);
}
constexpr uint32_t R_DrawSurfFade(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_FADE);
}
constexpr uint32_t R_DrawSurfObjectId(GfxDrawSurf key)
{
    return R_DrawSurfGet(key, DRAWSURF_OBJECT_ID);
}

// The sort key of a surface drawn while it fades in or out.
constexpr uint32_t DRAWSURF_FADE_SORT_KEY = 43;

enum surfaceType_t : uint32_t
{
    SF_TRIANGLES = 0,
    SF_BEGIN_STATICMODEL = 1,
    SF_STATICMODEL_RIGID = 1,
    SF_END_STATICMODEL = 2,
    SF_SIMPLE_FLAG = 2,
    SF_BMODEL = 3,
    SF_BEGIN_XMODEL = 4,
    SF_XMODEL_RIGID = 4,
    SF_XMODEL_SKINNED = 5,
    SF_XMODEL_WATER = 6,
    SF_END_XMODEL = 7,
    SF_SIMPLE_WATER = 7,
    SF_BEGIN_FX = 8,
    SF_CODE_MESH = 8,
    SF_MARK_MESH = 9,
    SF_PARTICLE_CLOUD = 10,
    SF_ROPE_MESH = 11,
    SF_END_FX = 12,
    SF_NUM_SURFACE_TYPES = 12,
    SF_FORCE_32_BITS = 0xFFFFFFFFu,
};

// A material's template key: its sort key (low 7 bits), its place in the sorted material table, custom
// index 1 for game flag 0x40; every other field 0, so the surface type is SF_TRIANGLES.
constexpr GfxDrawSurf R_MaterialTemplateKey(uint8_t sortKey, unsigned int sortedIndex, uint8_t gameFlags)
{
    GfxDrawSurf key = 0;
    key = R_DrawSurfSet(key, DRAWSURF_PRIMARY_SORT_KEY, sortKey & 0x7Fu);
    key = R_DrawSurfSet(key, DRAWSURF_MATERIAL_SORTED_INDEX, sortedIndex);
    key = R_DrawSurfSet(key, DRAWSURF_CUSTOM_INDEX, (gameFlags & 0x40) ? 1u : 0u);
    return key;
}

uint8_t R_GetMaterialSortKey(const Material* material);
GfxDrawSurf R_GetMaterialInfoPacked(const Material* material);

// ---- the scene's stage lists
// ---------------------------------------------------------------------------------

enum GfxDrawSurfStage : unsigned int
{
    DRAWSURF_STAGE_BSP = 0,
    DRAWSURF_STAGE_SMODEL_LIGHT = 1,
    DRAWSURF_STAGE_ENT_LIGHT = 2,
    DRAWSURF_STAGE_BSP_DECAL = 3,
    DRAWSURF_STAGE_SMODEL_DECAL = 4,
    DRAWSURF_STAGE_ENT_DECAL = 5,
    DRAWSURF_STAGE_FX_LIGHT = 6,
    DRAWSURF_STAGE_FX_LIGHT_AUTO = 7,
    DRAWSURF_STAGE_FX_LIGHT_DECAL = 8,
    DRAWSURF_STAGE_BSP_EMISSIVE = 9,
    DRAWSURF_STAGE_SMODEL_EMISSIVE = 10,
    DRAWSURF_STAGE_ENT_EMISSIVE = 11,
    DRAWSURF_STAGE_FX_EMISSIVE = 12,
    DRAWSURF_STAGE_FX_EMISSIVE_AUTO = 13,
    DRAWSURF_STAGE_FX_EMISSIVE_DECAL = 14,
    DRAWSURF_STAGE_REFLECTED_FX_EMISSIVE = 15,
    DRAWSURF_STAGE_REFLECTED_FX_EMISSIVE_AUTO = 16,
    DRAWSURF_STAGE_REFLECTED_FX_EMISSIVE_DECAL = 17,
    DRAWSURF_STAGE_SUN_SHADOW_0 = 18, // bsp, smodel, ent, code mesh; then the same for partition 1
    DRAWSURF_STAGE_SUN_SHADOW_1 = 22,
    DRAWSURF_STAGE_SPOT_SHADOW_0 = 26, // bsp, smodel, ent for each of four spot shadows
    DRAWSURF_STAGE_SHADOW = 38,
    DRAWSURF_STAGE_COUNT = 39,
};

// The capacity of each stage's list.
extern const int g_drawSurfStageCapacity[DRAWSURF_STAGE_COUNT];

// A free key at the end of an effects stage list, or null (warning 16) when the stage is full.
GfxDrawSurf* R_AllocFxDrawSurf(unsigned int stage);

// Sorts a list ascending as unsigned 64-bit integers, in place.
void R_SortDrawSurfs(GfxDrawSurf* drawSurfs, int count);

// Rebuilds the loaded world's per-surface key table and sun-shadow caster bits from its surfaces'
// materials; run after every re-sort of the material table.
void R_SortWorldSurfaces();

// ---- the primitive draw-surface buffer and the delayed-list writer
// -------------------------------------------

constexpr int PRIM_DRAW_SURF_CHUNK_WORDS = 512;
// A record's entries; one record always fits a chunk with room for the chain's closing word.
constexpr unsigned int PRIM_DRAW_SURF_MAX_ENTRIES = 128;
constexpr GfxDrawSurf DRAWSURF_NONE = ~uint64_t{0};

// One producer pass's place in the primitive buffer and the key whose chain is open (DRAWSURF_NONE for
// none).
struct GfxDelayedCmdBuf
{
    int primDrawSurfPos;
    unsigned int primDrawSurfSize;
    GfxDrawSurf drawSurfKey;
};

// A write cursor and its limit in one stage list.
struct GfxDrawSurfList
{
    GfxDrawSurf* current;
    GfxDrawSurf* end;
};

struct GfxBspDrawSurfData
{
    GfxDelayedCmdBuf delayedCmdBuf;
    GfxDrawSurfList drawSurfList;
};

struct GfxSModelDrawSurfLightingData
{
    GfxDelayedCmdBuf delayedCmdBuf;
    GfxDrawSurfList drawSurf[3]; // by camera region
};

void R_InitDelayedCmdBuf(GfxDelayedCmdBuf* delayedCmdBuf);
void R_InitBspDrawSurf(GfxBspDrawSurfData* surfData);
void R_InitStaticModelDrawSurfLighting(GfxSModelDrawSurfLightingData* surfData);

// Makes room in the frame's primitive buffer for a record of recordWords words in the chain of key,
// closing the open chain and opening a new draw surface in the list when needed. False when the record
// must be dropped (warning 15 for a full list, 19 for a buffer out of chunks).
bool R_AllocDrawSurf(GfxDelayedCmdBuf* delayedCmdBuf, GfxDrawSurf key, GfxDrawSurfList* list,
                     unsigned int recordWords);
// Appends one word of the record R_AllocDrawSurf made room for.
void R_WritePrimDrawSurfWord(GfxDelayedCmdBuf* delayedCmdBuf, uint32_t word);
// Ends the open chain, if any, with its closing word 0; a pass calls it when it is done.
void R_EndDrawSurfChain(GfxDelayedCmdBuf* delayedCmdBuf);

// Two 16-bit entries of a record in one word, the first in the high half.
constexpr uint32_t R_PackPrimDrawSurfPair(uint16_t first, uint16_t second)
{
    return static_cast<uint32_t>(first) << 16 | second;
}

// ---- the merge into the frame's draw-surface array
// -------------------------------------------------------------

void R_InitDrawSurfListInfo(GfxDrawSurfListInfo* info);
void R_EmitDrawSurfList(const GfxDrawSurf* drawSurfs, unsigned int drawSurfCount, GfxDrawSurfListInfo* info);
void R_MergeAndEmitDrawSurfLists(unsigned int firstStage, unsigned int stageCount, GfxDrawSurfListInfo* info);
// The leading keys of a list whose primary sort key is the given one (0 for an empty list).
unsigned int R_GetKeyCount(const GfxDrawSurf* drawSurfs, unsigned int count, unsigned int primarySortKey);
