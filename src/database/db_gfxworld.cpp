// The render world's field tables and its load check.
//
// Every record is stored with its fields in the order the native declaration gives them: 4-byte
// integers, floats and counts, 2-byte and 1-byte integers as they are declared, pointers as 4-byte
// pointer codes, each at its natural alignment (at most 4). The bytes past the last field up to the
// record's stored size are reserved: written 0 and never read. Three fields are stored in another form
// than their native one (DBGfxWorldStoredForm turns a native world into it for the writer):
//   - a portal's writable head is reserved in the stored record; the loaded portal's head is zero;
//   - a portal's cell is stored as the cell's index, and becomes the pointer into the world's cells;
//   - a box-tree node's childIndex is stored as the byte distance from the node to its first child
//     (48 bytes a stored node), and becomes the index of that child in its cell's tree.
//
// The arrays the renderer writes while it runs are zero-filled runtime pointees (block 1): no bytes of
// them are in the file, only a pointer code saying they are there. A builder gives the writer zero-filled
// native storage of each of these sizes, and the writer writes such an array whenever its native pointer
// is not null (tests/support/test_gfxworld.cpp sizes them all):
//   dpvsPlanes.sceneEntCellBits   cellCount x 512 words
//   cellCasterBits                cellCount x ((cellCount + 31) >> 5) words
//   sceneDynModel, sceneDynBrush  dpvsDyn.dynEntClientCount[0], [1] entries
//   dpvs.smodelVisData[3]         smodelVisDataCount bytes each
//   dpvs.surfaceVisData[3]        dpvs.surfaceCount bytes each
//   dpvs.lodData                  (smodelCount + 127) / 128 x 8 words
//   dpvs.surfaceMaterials         dpvs.surfaceCount keys
//   dpvs.surfaceCastsSunShadow    (dpvs.surfaceCount + 31) / 32 words
//   dpvs.dlightSurfaceEffects, dlightSModelEffects, shadowedSurfBits   their byte counts
//   dpvsDyn.dynEntCellBits[t]     cellCount x dynEntClientWordCount[t] words
//   dpvsDyn.dynEntVisData[t][v]   dynEntClientWordCount[t] x 32 bytes
//   simpleWaterData.cellVisData   numCells bytes
// A world whose file gives one of them as null while its count is not 0 is refused.
//
// The loader then refuses a world that the renderer would read outside: every index, range and count it
// follows without a check of its own is checked once here, when the whole world is in.
#include "database/db_fields.h"

#include "database/db_gfx.h"
#include "database/db_local.h"
#include "render/r_dpvs.h"
#include "render/r_scene.h"
#include "render/r_world.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <vector>

// Builds one row of a field table: the member's name as text, its kind, its offset in the stored
// record (so) and the offset the compiler gives it in the native struct. The values are
// positional, so they must follow the member order of DBField. The native offset is narrowed to 16
// bits, so a member past byte 65535 could not be described.
#define DB_FIELD(T, member, kind_, so, count_, type_, flags_, push_, rule_, asset_)                          \
    DBField                                                                                                  \
    {                                                                                                        \
#member, kind_, so, (uint16_t)offsetof(T, member), count_, type_, flags_, push_, rule_, asset_       \
    }
// The plain rows differ only in kind and element count: they have no pointee type, a push of -1
// and an empty count rule. 4-byte floats use the INT32 rows too: a light grid cell's rowDelta is
// an F_INT32 here and is compared with 0.0f in CheckLightGrid.
#define F_INT8(T, member, so) DB_FIELD(T, member, DBF_INT8, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT8N(T, member, so, n) DB_FIELD(T, member, DBF_INT8, so, n, nullptr, 0, -1, DBCountRule(), 0)
#define F_BYTES(T, member, so, n) DB_FIELD(T, member, DBF_BYTES, so, n, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT16(T, member, so) DB_FIELD(T, member, DBF_INT16, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT32(T, member, so) DB_FIELD(T, member, DBF_INT32, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT32N(T, member, so, n) DB_FIELD(T, member, DBF_INT32, so, n, nullptr, 0, -1, DBCountRule(), 0)
#define F_STRING(T, member, so) DB_FIELD(T, member, DBF_STRING, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_EMBED(T, member, so, type_) DB_FIELD(T, member, DBF_EMBED, so, 1, &type_, 0, -1, DBCountRule(), 0)
// The last argument is the asset type the pointer refers to. The row carries neither DBF_OWNED nor
// a count, so CheckArraysPresent passes it by; a reference that must not be null needs its own
// test, as CheckStatic has for a surface's material.
#define F_ASSET(T, member, so, assetType_)                                                                   \
    DB_FIELD(T, member, DBF_ASSET, so, 1, nullptr, 0, -1, {}, assetType_)
// An array of the file, owned by its record.
#define F_ARRAY(T, member, so, type_, rule_)                                                                 \
    DB_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED, -1, rule_, 0)
// A runtime array: zero-filled room of block 1, none of it in the file.
#define F_RUNTIME(T, member, so, n, type_, rule_)                                                            \
    DB_FIELD(T, member, DBF_PTR, so, n, &type_, DBF_OWNED, XFILE_BLOCK_RUNTIME, rule_, 0)

// Field -1 says that the count is in no field of the record; the constant is the count. The world
// uses it for the pointees that are a single record, the sun light and the light grid.
#define COUNT_CONST(n) CountRule(n, -1, 0, nullptr)
// A count field of the record: 4-byte counts read signed (a negative one is out of range), smaller ones
// unsigned.
#define COUNT_OF(T, member) CountRule(0, offsetof(T, member), sizeof(T::member), nullptr)
// The function is called with the native record that holds the field, not with the world: for
// GfxWorldDpvsPlanes that is the planes part, and a function that needs the world has to step back
// to it with WorldOf.
#define COUNT_CUSTOM(fn) CountRule(0, -1, 0, fn)

// Describes a record type: stored size and alignment (4 throughout), native size and alignment
// from the compiler, and the field table. The number of fields comes from std::size, so fields_
// must be a real array in scope and not a pointer. The hook is the function run on a loaded
// record; among the tables here the world has one.
#define DB_TYPE_HOOKED(name_, storedSize_, T, fields_, push_, hook_)                                         \
    DBStoredType                                                                                             \
    {                                                                                                        \
        name_, storedSize_, 4, sizeof(T), alignof(T), fields_, (uint16_t)std::size(fields_), push_, 0,       \
            nullptr, hook_, nullptr                                                                          \
    }
#define DB_TYPE(name_, storedSize_, T, fields_) DB_TYPE_HOOKED(name_, storedSize_, T, fields_, -1, nullptr)

namespace
{
// Packs the three ways of giving a count, a constant, a field of the record or a function, into
// one DBCountRule. The macros above fill in the parts they don't use with 0, -1 or null.
constexpr DBCountRule CountRule(int32_t constant, int field, size_t size, int64_t (*custom)(const void*))
{
    // A 4-byte count field is written as size 0, which selects the signed 4-byte read, and a
    // smaller one by its own size: a box-tree node's 2-byte smodelIndexCount gives 2, a portal's
    // 1-byte vertexCount gives 1.
    return DBCountRule{constant, (int16_t)field, -1, 0, (uint8_t)(size == 4 ? 0 : size), 0, 0, 0, custom};
}

// ---- counts the tables cannot read from the record itself ------------------------------------------------

// The world of a record that only a world embeds.
const GfxWorld* WorldOf(const void* part, size_t offset)
{
    // Steps back from the embedded part to the start of the world by the part's offset. The offset
    // must be that of the very member the part sits in, and the part must not be a copy outside a
    // world, or the result points at unrelated memory.
    return reinterpret_cast<const GfxWorld*>(static_cast<const uint8_t*>(part) - offset);
}

// Multiplies two counts and keeps a negative one visible as -1, which CheckArraysPresent refuses.
// Without the test two negative counts would make a believable one: -2 x -3 = 6. The factors are
// 32-bit values widened to 64, so the product cannot overflow.
int64_t Product(int64_t a, int64_t b)
{
    return a < 0 || b < 0 ? -1 : a * b;
}

// The planes record holds the pointer but the world holds its count, so the rule has to reach the
// enclosing world.
int64_t PlaneCount(const void* planes)
{
    return WorldOf(planes, offsetof(GfxWorld, dpvsPlanes))->planeCount;
}

// Like PlaneCount: the count is in 2-byte words of the node stream, not in splits, since a split
// takes two words (see CheckNodeStream).
int64_t NodeCount(const void* planes)
{
    return WorldOf(planes, offsetof(GfxWorld, dpvsPlanes))->nodeCount;
}

// Two rows of 256 words a cell: the animated entities and models, then the brush entities.
int64_t SceneEntCellWords(const void* planes)
{
    // With 3 cells this gives 3 x 512 = 1536 words; a negative cell count gives -1.
    return Product(static_cast<const GfxWorldDpvsPlanes*>(planes)->cellCount, 512);
}

// A square bit table: a row for each cell with a bit for each cell, every row rounded up to whole
// 32-bit words. 40 cells need (40 + 31) >> 5 = 2 words a row, 80 words together.
int64_t CellCasterWords(const void* world)
{
    const int cellCount = static_cast<const GfxWorld*>(world)->dpvsPlanes.cellCount;
    return cellCount < 0 ? -1 : Product(cellCount, (cellCount + 31) >> 5);
}

// Eight words for each started block of 128 static models, which is room for 2 bits a model. 200
// models give 327 / 128 = 2 blocks, 16 words. The 127ll makes the sum 64-bit, so a large count
// does not wrap to a small one.
int64_t LodDataWords(const void* dpvs)
{
    return (static_cast<const GfxWorldDpvsStatic*>(dpvs)->smodelCount + 127ll) / 128 * 8;
}

// One bit a surface in whole words: 32 surfaces need 1 word, 33 need 2. The sum is 64-bit for the
// same reason as in LodDataWords.
int64_t SunShadowWords(const void* dpvs)
{
    return (static_cast<const GfxWorldDpvsStatic*>(dpvs)->surfaceCount + 31ll) / 32;
}

// A count rule holds a plain function that receives nothing but the record, so the kind of dynamic
// entity is fixed as a template argument, one instance a row. The cell count comes from the
// world's planes part, the words a cell from the dynamic part.
template <int Type> int64_t DynEntCellWords(const void* dyn)
{
    const GfxWorld* world = WorldOf(dyn, offsetof(GfxWorld, dpvsDyn));
    return Product(world->dpvsPlanes.cellCount, world->dpvsDyn.dynEntClientWordCount[Type]);
}

// A word of the entity bits covers 32 entities and the visibility array has a byte for each, so 3
// words ask for 96 bytes. The size follows the word count and not the entity count; CheckRows
// makes sure that the words cover the entities.
template <int Type> int64_t DynEntVisBytes(const void* dyn)
{
    return static_cast<const GfxWorldDpvsDynamic*>(dyn)->dynEntClientWordCount[Type] * 32ll;
}

// sceneDynModel comes before dpvsDyn in the world's table, yet its length is read from dpvsDyn.
// The count is right only once the plain fields of the whole world record are in native form, the
// embedded parts included.
int64_t SceneDynModelCount(const void* world)
{
    return static_cast<const GfxWorld*>(world)->dpvsDyn.dynEntClientCount[DYNENT_DRAW_MODEL];
}

int64_t SceneDynBrushCount(const void* world)
{
    return static_cast<const GfxWorld*>(world)->dpvsDyn.dynEntClientCount[DYNENT_DRAW_BRUSH];
}

// A bool read from a file's byte: any value but 0 is true.
void LoadedBool(bool* at)
{
    // Goes through a byte and memcpy, because reading a bool object whose byte is neither 0 nor 1
    // is undefined in C++. A stored 5 becomes 1 here, before other code reads the field as a bool.
    uint8_t byte;
    memcpy(&byte, at, 1);
    byte = byte != 0;
    memcpy(at, &byte, 1);
}

// Wraps a bare pointer in a struct, so that an array of image pointers, the world's lightmaps, can
// be described like any array of records, with the pointer at offset 0.
struct OnePointer
{
    void* value;
};
// Four separate bytes, described with F_BYTES and not as one 4-byte integer; the light grid's
// ambients are an array of these.
struct Color
{
    uint8_t array[4];
};

// Declared ahead because the world's type record takes the hook's address, while its body needs
// the checks at the end.
void DB_GfxWorldLoaded(uint8_t* native);

const DBField s_imagePtrFields[] = {F_ASSET(OnePointer, value, 0, ASSET_TYPE_IMAGE)};
const DBField s_colorFields[] = {F_BYTES(Color, array, 0, 4)};
// Entries of the world's runtime array sceneDynModel. The file holds none of them; the type gives
// the array its element size.
const DBField s_sceneDynModelFields[] = {
    F_INT16(GfxSceneDynModel, info.lod, 0),
    F_INT16(GfxSceneDynModel, info.surfId, 2),
    F_INT16(GfxSceneDynModel, dynEntId, 4),
};
const DBField s_sceneDynBrushFields[] = {
    F_INT16(GfxSceneDynBrush, info.surfId, 0),
    F_INT16(GfxSceneDynBrush, dynEntId, 2),
};

// ---- cells, portals, trees -------------------------------------------------------------------------------

const DBField s_portalFields[] = {
    F_INT32N(GfxPortal, plane.coeffs, 12, 4),
    F_INT8N(GfxPortal, plane.side, 28, 3),
    F_INT8(GfxPortal, plane.pad, 31),
    F_INT32(GfxPortal, cell, 32),
    F_ARRAY(GfxPortal, vertices, 36, db_type_vec3, COUNT_OF(GfxPortal, vertexCount)),
    F_INT8(GfxPortal, vertexCount, 40),
    F_INT32N(GfxPortal, hullAxis, 44, 6),
};
// The 2-byte simpleWaterIndexCount at 36 is followed by a pointer code, which must lie on a
// multiple of 4, hence 40 and not 38. The last row loads childIndex as a byte distance;
// CheckCellTree later replaces it with the index.
const DBField s_aabbTreeFields[] = {
    F_INT32N(GfxAabbTree, mins, 0, 3),
    F_INT32N(GfxAabbTree, maxs, 12, 3),
    F_INT16(GfxAabbTree, childCount, 24),
    F_INT16(GfxAabbTree, surfaceCount, 26),
    F_INT16(GfxAabbTree, startSurfIndex, 28),
    F_INT16(GfxAabbTree, smodelIndexCount, 30),
    F_ARRAY(GfxAabbTree, smodelIndexes, 32, db_type_ushort, COUNT_OF(GfxAabbTree, smodelIndexCount)),
    F_INT16(GfxAabbTree, simpleWaterIndexCount, 36),
    F_ARRAY(GfxAabbTree, simpleWaterIndices, 40, db_type_ushort,
            COUNT_OF(GfxAabbTree, simpleWaterIndexCount)),
    F_INT32(GfxAabbTree, childIndex, 44),
};
// The surface range of a cull group runs through the sorted surface list, not through the surfaces
// themselves; CheckStatic tests it that way.
const DBField s_cullGroupFields[] = {
    F_INT32N(GfxCullGroup, mins, 0, 3),
    F_INT32N(GfxCullGroup, maxs, 12, 3),
    F_INT32(GfxCullGroup, surfaceCount, 24),
    F_INT32(GfxCullGroup, startSurfIndex, 28),
};
} // namespace

// An entry takes 4 bytes in the file and sizeof(void*) in memory, so the stored and the native
// array have different strides where pointers are 8 bytes.
DBStoredType db_type_GfxImagePtr =
    DBStoredType{"GfxImagePtr", 4,       4,      sizeof(void*), alignof(void*), s_imagePtrFields, 1, -1, 0,
                 nullptr,       nullptr, nullptr};
// The native alignment is given as 4, stricter than the 1 that alignof(Color) would yield for a
// struct of bytes.
DBStoredType db_type_GfxColor =
    DBStoredType{"GfxColor", 4, 4, 4, 4, s_colorFields, 1, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_GfxSceneDynModel =
    DB_TYPE("GfxSceneDynModel", 6, GfxSceneDynModel, s_sceneDynModelFields);
DBStoredType db_type_GfxSceneDynBrush =
    DB_TYPE("GfxSceneDynBrush", 4, GfxSceneDynBrush, s_sceneDynBrushFields);
// The last row ends the record exactly: hullAxis at 44 plus 6 x 4 bytes is 68.
DBStoredType db_type_GfxPortal = DB_TYPE("GfxPortal", 68, GfxPortal, s_portalFields);
// The 48 here and STORED_TREE_NODE must agree: the child distances in the file are counted in
// nodes of this size, so a change to one without the other would make them name the wrong nodes.
DBStoredType db_type_GfxAabbTree = DB_TYPE("GfxAabbTree", 48, GfxAabbTree, s_aabbTreeFields);
DBStoredType db_type_GfxCullGroup = DB_TYPE("GfxCullGroup", 32, GfxCullGroup, s_cullGroupFields);

namespace
{
// cullGroups is an array of ints, each an index into dpvs.cullGroups, while the box tree and the
// portals are records the cell owns. All three have their count just before their pointer, but for
// the tree a null with a count is accepted.
const DBField s_cellFields[] = {
    F_INT32N(GfxCell, mins, 0, 3),
    F_INT32N(GfxCell, maxs, 12, 3),
    F_INT32(GfxCell, aabbTreeCount, 24),
    F_ARRAY(GfxCell, aabbTree, 28, db_type_GfxAabbTree, COUNT_OF(GfxCell, aabbTreeCount)),
    F_INT32(GfxCell, portalCount, 32),
    F_ARRAY(GfxCell, portals, 36, db_type_GfxPortal, COUNT_OF(GfxCell, portalCount)),
    F_INT32(GfxCell, cullGroupCount, 40),
    F_ARRAY(GfxCell, cullGroups, 44, db_type_int, COUNT_OF(GfxCell, cullGroupCount)),
};

// ---- static data -----------------------------------------------------------------------------------------

const DBField s_surfaceFields[] = {
    F_ASSET(GfxSurface, material, 0, ASSET_TYPE_MATERIAL),
    F_INT32N(GfxSurface, bounds, 4, 6),
    F_INT32N(GfxSurface, topMipMins, 28, 3),
    F_INT32N(GfxSurface, topMipMaxs, 40, 3),
    F_EMBED(GfxSurface, wiiSurf, 52, db_type_GfxWiiSurface),
    F_INT8(GfxSurface, flags, 64),
    F_INT8(GfxSurface, lightmapIndex, 65),
};
// The two boxes' corners fill 24 of the 28 stored bytes; the other 4 are reserved.
const DBField s_staticModelInstFields[] = {
    F_INT32N(GfxStaticModelInst, mins, 0, 3),
    F_INT32N(GfxStaticModelInst, maxs, 12, 3),
};
// cachedLightSettingIndex picks an entry of dpvs.cachedLightSettings, or is 0xFFFF for a model
// that has none. The entry count of this array is smodelCount, the same as of smodelInsts, so one
// index serves both.
const DBField s_staticModelDrawInstFields[] = {
    F_INT32N(GfxStaticModelDrawInst, scaledAxes, 0, 9),
    F_INT32N(GfxStaticModelDrawInst, origin, 36, 3),
    F_INT32(GfxStaticModelDrawInst, scale, 48),
    F_INT32(GfxStaticModelDrawInst, cullDist, 52),
    F_ASSET(GfxStaticModelDrawInst, model, 56, ASSET_TYPE_XMODEL),
    F_INT16(GfxStaticModelDrawInst, lodFade, 60),
    F_INT16(GfxStaticModelDrawInst, cachedLightSettingIndex, 62),
};
// firstIndex and count name a run of dpvs.cachedLightEffects, whose entries name lights of the
// light grid.
const DBField s_cachedLightSettingFields[] = {
    F_INT16(GfxCachedLightSetting, firstIndex, 0),
    F_INT16(GfxCachedLightSetting, count, 2),
    F_BYTES(GfxCachedLightSetting, ambient, 4, 4),
};
const DBField s_cachedLightEffectFields[] = {
    F_INT16(GfxCachedLightEffect, lightIndex, 0),
    F_INT16(GfxCachedLightEffect, atten, 2),
};
} // namespace

DBStoredType db_type_GfxCell = DB_TYPE("GfxCell", 48, GfxCell, s_cellFields);
// The rows end at byte 66 of 96, so 30 bytes are reserved. The embedded geometry has the 12 bytes
// from 52 to 64.
DBStoredType db_type_GfxSurface = DB_TYPE("GfxSurface", 96, GfxSurface, s_surfaceFields);
DBStoredType db_type_GfxStaticModelInst =
    DB_TYPE("GfxStaticModelInst", 28, GfxStaticModelInst, s_staticModelInstFields);
DBStoredType db_type_GfxStaticModelDrawInst =
    DB_TYPE("GfxStaticModelDrawInst", 64, GfxStaticModelDrawInst, s_staticModelDrawInstFields);
DBStoredType db_type_GfxCachedLightSetting =
    DB_TYPE("GfxCachedLightSetting", 8, GfxCachedLightSetting, s_cachedLightSettingFields);
DBStoredType db_type_GfxCachedLightEffect =
    DB_TYPE("GfxCachedLightEffect", 4, GfxCachedLightEffect, s_cachedLightEffectFields);

namespace
{
#define DPVS GfxWorldDpvsStatic
// A row may take its count from a field whose own row comes later: the visibility arrays at 44 and
// the surfaces at 68 are counted by surfaceCount at 120. The counts must therefore be in native
// form before a pointer of the record is followed. smodelVisData and surfaceVisData are rows of
// three pointers sharing one count: 32 + 3 x 4 = 44, and 44 + 3 x 4 = 56.
const DBField s_dpvsStaticFields[] = {
    F_INT32(DPVS, smodelCount, 0),
    F_INT32(DPVS, litSurfsBegin, 4),
    F_INT32(DPVS, litSurfsEnd, 8),
    F_INT32(DPVS, decalSurfsBegin, 12),
    F_INT32(DPVS, decalSurfsEnd, 16),
    F_INT32(DPVS, emissiveSurfsBegin, 20),
    F_INT32(DPVS, emissiveSurfsEnd, 24),
    F_INT32(DPVS, smodelVisDataCount, 28),
    F_RUNTIME(DPVS, smodelVisData, 32, DPVS_VIEW_COUNT, db_type_raw_byte, COUNT_OF(DPVS, smodelVisDataCount)),
    F_RUNTIME(DPVS, surfaceVisData, 44, DPVS_VIEW_COUNT, db_type_raw_byte, COUNT_OF(DPVS, surfaceCount)),
    F_RUNTIME(DPVS, lodData, 56, 1, db_type_int, COUNT_CUSTOM(LodDataWords)),
    F_ARRAY(DPVS, sortedSurfIndex, 60, db_type_ushort, COUNT_OF(DPVS, sortedSurfIndexCount)),
    F_ARRAY(DPVS, smodelInsts, 64, db_type_GfxStaticModelInst, COUNT_OF(DPVS, smodelCount)),
    F_ARRAY(DPVS, surfaces, 68, db_type_GfxSurface, COUNT_OF(DPVS, surfaceCount)),
    F_ARRAY(DPVS, cullGroups, 72, db_type_GfxCullGroup, COUNT_OF(DPVS, cullGroupCount)),
    F_ARRAY(DPVS, smodelDrawInsts, 76, db_type_GfxStaticModelDrawInst, COUNT_OF(DPVS, smodelCount)),
    F_RUNTIME(DPVS, surfaceMaterials, 80, 1, db_type_GfxDrawSurf, COUNT_OF(DPVS, surfaceCount)),
    F_RUNTIME(DPVS, surfaceCastsSunShadow, 84, 1, db_type_int, COUNT_CUSTOM(SunShadowWords)),
    F_INT32(DPVS, dlightSurfaceEffectCount, 88),
    F_RUNTIME(DPVS, dlightSurfaceEffects, 92, 1, db_type_raw_byte, COUNT_OF(DPVS, dlightSurfaceEffectCount)),
    F_INT32(DPVS, dlightSModelEffectCount, 96),
    F_RUNTIME(DPVS, dlightSModelEffects, 100, 1, db_type_raw_byte, COUNT_OF(DPVS, dlightSModelEffectCount)),
    F_INT32(DPVS, shadowedSurfByteCount, 104),
    F_RUNTIME(DPVS, shadowedSurfBits, 108, 1, db_type_raw_byte, COUNT_OF(DPVS, shadowedSurfByteCount)),
    F_ARRAY(DPVS, cachedLightSettings, 112, db_type_GfxCachedLightSetting,
            COUNT_OF(DPVS, cachedLightSettingCount)),
    F_ARRAY(DPVS, cachedLightEffects, 116, db_type_GfxCachedLightEffect,
            COUNT_OF(DPVS, cachedLightEffectCount)),
    F_INT32(DPVS, surfaceCount, 120),
    F_INT32(DPVS, sortedSurfIndexCount, 124),
    F_INT32(DPVS, cullGroupCount, 128),
    F_INT32(DPVS, cachedLightSettingCount, 132),
    F_INT32(DPVS, cachedLightEffectCount, 136),
};
#undef DPVS

#define DYN GfxWorldDpvsDynamic
// The two kinds of entity have separate rows because their word counts differ, and with them the
// sizes of their arrays. The three views of one kind share a row, since each view needs the same
// number of bytes.
const DBField s_dpvsDynamicFields[] = {
    F_INT32N(DYN, dynEntClientWordCount, 0, DYNENT_DRAW_TYPES),
    F_INT32N(DYN, dynEntClientCount, 8, DYNENT_DRAW_TYPES),
    F_RUNTIME(DYN, dynEntCellBits[0], 16, 1, db_type_int, COUNT_CUSTOM(DynEntCellWords<0>)),
    F_RUNTIME(DYN, dynEntCellBits[1], 20, 1, db_type_int, COUNT_CUSTOM(DynEntCellWords<1>)),
    F_RUNTIME(DYN, dynEntVisData[0], 24, DPVS_VIEW_COUNT, db_type_raw_byte, COUNT_CUSTOM(DynEntVisBytes<0>)),
    F_RUNTIME(DYN, dynEntVisData[1], 36, DPVS_VIEW_COUNT, db_type_raw_byte, COUNT_CUSTOM(DynEntVisBytes<1>)),
};
#undef DYN

// Of the three arrays only sceneEntCellBits can be sized from this record; planes and nodes are
// counted by fields of the enclosing world, so this type can only be loaded as part of one.
const DBField s_dpvsPlanesFields[] = {
    F_INT32(GfxWorldDpvsPlanes, cellCount, 0),
    F_ARRAY(GfxWorldDpvsPlanes, planes, 4, db_type_cplane, COUNT_CUSTOM(PlaneCount)),
    F_ARRAY(GfxWorldDpvsPlanes, nodes, 8, db_type_ushort, COUNT_CUSTOM(NodeCount)),
    F_RUNTIME(GfxWorldDpvsPlanes, sceneEntCellBits, 12, 1, db_type_int, COUNT_CUSTOM(SceneEntCellWords)),
};

// ---- water, light grid, levels of detail, streaming ------------------------------------------------------

const DBField s_waterCellFields[] = {
    F_INT32N(GfxSimpleWaterCell, mins, 0, 3),
    F_INT32N(GfxSimpleWaterCell, maxs, 12, 3),
    F_INT32N(GfxSimpleWaterCell, underSurfaceHeight, 24, SIMPLE_WATER_GRID_VERTS),
};
const DBField s_waveGenFields[] = {
    F_INT32N(GfxSimpleWaterWaveGen, pos, 0, 3),
    F_INT32(GfxSimpleWaterWaveGen, amplitude, 12),
    F_INT32(GfxSimpleWaterWaveGen, waveLength, 16),
    F_INT32(GfxSimpleWaterWaveGen, frequency, 20),
};
const DBField s_lightGridLightFields[] = {
    F_INT32N(GfxLightGrid2dLight, pos, 0, 4),
    F_INT32N(GfxLightGrid2dLight, color, 16, 3),
    F_INT32(GfxLightGrid2dLight, pad, 28),
};
const DBField s_lightGridIndexFields[] = {
    F_INT32(GfxLightGrid2dIndex, index, 0),
    F_INT32(GfxLightGrid2dIndex, atten, 4),
};
const DBField s_lightGridRowFields[] = {
    F_INT32(GfxLightGrid2dRow, minColumnCoord, 0),
    F_INT32(GfxLightGrid2dRow, firstGridPoint, 4),
    F_INT32(GfxLightGrid2dRow, numGridPoints, 8),
};
const DBField s_lightGridPointFields[] = {
    F_INT16(GfxLightGrid2dPoint, first, 0),
    F_INT8(GfxLightGrid2dPoint, count, 2),
    F_INT8(GfxLightGrid2dPoint, ambientIndex, 3),
};
const DBField s_lightGridCellFields[] = {
    F_INT32N(GfxLightGrid2dCell, mins, 0, 3),     F_INT32N(GfxLightGrid2dCell, maxs, 12, 3),
    F_INT32(GfxLightGrid2dCell, rowDelta, 24),    F_INT32(GfxLightGrid2dCell, columnDelta, 28),
    F_INT32(GfxLightGrid2dCell, minRowCoord, 32), F_INT16(GfxLightGrid2dCell, firstRow, 36),
    F_INT16(GfxLightGrid2dCell, numRows, 38),
};
// The level-of-detail data is a chain of runs: a chain names a run of level records, a level names
// a run of worldLodSurfaces, and those entries index the sorted surface list. CheckLods tests each
// link.
const DBField s_lodChainFields[] = {
    F_INT32N(GfxWorldLodChain, origin, 0, 3),
    F_INT32(GfxWorldLodChain, lastDist, 12),
    F_INT32(GfxWorldLodChain, firstLodInfo, 16),
    F_INT16(GfxWorldLodChain, lodInfoCount, 20),
};
const DBField s_lodInfoFields[] = {
    F_INT32(GfxWorldLodInfo, dist, 0),
    F_INT32(GfxWorldLodInfo, firstSurf, 4),
    F_INT16(GfxWorldLodInfo, surfCount, 8),
};
// This node form serves three trees, those of the streamed geometry, the static models and the
// textures. firstChild is already an index into the tree, unlike the byte distance of a cell's box
// tree, so nothing has to be converted after the load.
const DBField s_streamingAabbTreeFields[] = {
    F_INT16(GfxStreamingAabbTree, firstItem, 0),  F_INT16(GfxStreamingAabbTree, itemCount, 2),
    F_INT16(GfxStreamingAabbTree, firstChild, 4), F_INT16(GfxStreamingAabbTree, childCount, 6),
    F_INT32N(GfxStreamingAabbTree, mins, 8, 3),   F_INT32N(GfxStreamingAabbTree, maxs, 20, 3),
};
const DBField s_geomStreamVolumeFields[] = {
    F_INT32N(GfxWorldGeomStreamVolume, matrix, 0, 9),
    F_INT32N(GfxWorldGeomStreamVolume, translate, 36, 3),
};
} // namespace

DBStoredType db_type_GfxWorldDpvsStatic =
    DB_TYPE("GfxWorldDpvsStatic", 140, GfxWorldDpvsStatic, s_dpvsStaticFields);
DBStoredType db_type_GfxWorldDpvsDynamic =
    DB_TYPE("GfxWorldDpvsDynamic", 48, GfxWorldDpvsDynamic, s_dpvsDynamicFields);
DBStoredType db_type_GfxWorldDpvsPlanes =
    DB_TYPE("GfxWorldDpvsPlanes", 16, GfxWorldDpvsPlanes, s_dpvsPlanesFields);
// After the 24 bytes of the box, 700 leaves room for (700 - 24) / 4 = 169 heights; a larger
// SIMPLE_WATER_GRID_VERTS would run past the stored record.
DBStoredType db_type_GfxSimpleWaterCell =
    DB_TYPE("GfxSimpleWaterCell", 700, GfxSimpleWaterCell, s_waterCellFields);
DBStoredType db_type_GfxSimpleWaterWaveGen =
    DB_TYPE("GfxSimpleWaterWaveGen", 24, GfxSimpleWaterWaveGen, s_waveGenFields);
DBStoredType db_type_GfxLightGrid2dLight =
    DB_TYPE("GfxLightGrid2dLight", 32, GfxLightGrid2dLight, s_lightGridLightFields);
DBStoredType db_type_GfxLightGrid2dIndex =
    DB_TYPE("GfxLightGrid2dIndex", 8, GfxLightGrid2dIndex, s_lightGridIndexFields);
DBStoredType db_type_GfxLightGrid2dRow =
    DB_TYPE("GfxLightGrid2dRow", 12, GfxLightGrid2dRow, s_lightGridRowFields);
DBStoredType db_type_GfxLightGrid2dPoint =
    DB_TYPE("GfxLightGrid2dPoint", 4, GfxLightGrid2dPoint, s_lightGridPointFields);
DBStoredType db_type_GfxLightGrid2dCell =
    DB_TYPE("GfxLightGrid2dCell", 40, GfxLightGrid2dCell, s_lightGridCellFields);
DBStoredType db_type_GfxWorldLodChain = DB_TYPE("GfxWorldLodChain", 24, GfxWorldLodChain, s_lodChainFields);
DBStoredType db_type_GfxWorldLodInfo = DB_TYPE("GfxWorldLodInfo", 12, GfxWorldLodInfo, s_lodInfoFields);
DBStoredType db_type_GfxStreamingAabbTree =
    DB_TYPE("GfxStreamingAabbTree", 32, GfxStreamingAabbTree, s_streamingAabbTreeFields);
DBStoredType db_type_GfxWorldGeomStreamVolume =
    DB_TYPE("GfxWorldGeomStreamVolume", 48, GfxWorldGeomStreamVolume, s_geomStreamVolumeFields);

namespace
{
// The first row takes four 4-byte values from minx on, so the native struct must keep four of them
// together there. numCells counts both the cells of the file and the runtime visibility bytes, one
// byte a cell.
const DBField s_simpleWaterDataFields[] = {
    F_INT32N(GfxSimpleWaterData, minx, 0, 4),
    F_INT32(GfxSimpleWaterData, seaLevel, 16),
    F_INT32(GfxSimpleWaterData, minAlpha, 20),
    F_INT32(GfxSimpleWaterData, maxAlpha, 24),
    F_INT32(GfxSimpleWaterData, minAlphaDepth, 28),
    F_INT32(GfxSimpleWaterData, maxAlphaDepth, 32),
    F_INT32(GfxSimpleWaterData, animFadeBegin, 36),
    F_INT32(GfxSimpleWaterData, animFadeEnd, 40),
    F_INT32(GfxSimpleWaterData, cullDist, 44),
    F_INT32N(GfxSimpleWaterData, minColor, 48, 3),
    F_INT32N(GfxSimpleWaterData, maxColor, 60, 3),
    F_INT32(GfxSimpleWaterData, depthAmpReduceSlope, 72),
    F_INT32(GfxSimpleWaterData, depthAmpReduceIntercept, 76),
    F_ASSET(GfxSimpleWaterData, waterMaterial, 80, ASSET_TYPE_MATERIAL),
    F_INT32(GfxSimpleWaterData, numCells, 84),
    F_ARRAY(GfxSimpleWaterData, cells, 88, db_type_GfxSimpleWaterCell,
            COUNT_OF(GfxSimpleWaterData, numCells)),
    F_RUNTIME(GfxSimpleWaterData, cellVisData, 92, 1, db_type_raw_byte,
              COUNT_OF(GfxSimpleWaterData, numCells)),
    F_INT32(GfxSimpleWaterData, numWaveGens, 96),
    F_ARRAY(GfxSimpleWaterData, waveGens, 100, db_type_GfxSimpleWaterWaveGen,
            COUNT_OF(GfxSimpleWaterData, numWaveGens)),
};

#define GRID GfxLightGrid2d
// The arrays form a path of indices: a cell names a run of rows, a row a run of points, a point a
// run of indices and one ambient, and an index names a light. The counts are checked for each step
// in CheckLightGrid, so a new array or link needs its test there as well.
const DBField s_lightGridFields[] = {
    F_INT32(GRID, numLights, 0),
    F_ARRAY(GRID, lights, 4, db_type_GfxLightGrid2dLight, COUNT_OF(GRID, numLights)),
    F_INT32(GRID, numIndices, 8),
    F_ARRAY(GRID, indices, 12, db_type_GfxLightGrid2dIndex, COUNT_OF(GRID, numIndices)),
    F_INT32(GRID, numRows, 16),
    F_ARRAY(GRID, rows, 20, db_type_GfxLightGrid2dRow, COUNT_OF(GRID, numRows)),
    F_INT32(GRID, numPoints, 24),
    F_ARRAY(GRID, points, 28, db_type_GfxLightGrid2dPoint, COUNT_OF(GRID, numPoints)),
    F_INT32(GRID, numCells, 32),
    F_ARRAY(GRID, cells, 36, db_type_GfxLightGrid2dCell, COUNT_OF(GRID, numCells)),
    F_INT32(GRID, numAmbients, 40),
    F_ARRAY(GRID, ambients, 44, db_type_GfxColor, COUNT_OF(GRID, numAmbients)),
    F_INT32(GRID, numPointHeights, 48),
    F_ARRAY(GRID, pointHeights, 52, db_type_short, COUNT_OF(GRID, numPointHeights)),
};
#undef GRID

// leafRefs mixes two kinds of reference by sign, surfaces and static models; CheckStreams shows
// how they are told apart.
const DBField s_streamInfoFields[] = {
    F_INT32(GfxWorldStreamInfo, aabbTreeCount, 0),
    F_ARRAY(GfxWorldStreamInfo, aabbTrees, 4, db_type_GfxStreamingAabbTree,
            COUNT_OF(GfxWorldStreamInfo, aabbTreeCount)),
    F_INT32(GfxWorldStreamInfo, leafRefCount, 8),
    F_ARRAY(GfxWorldStreamInfo, leafRefs, 12, db_type_int, COUNT_OF(GfxWorldStreamInfo, leafRefCount)),
    F_INT8(GfxWorldStreamInfo, slotCount1, 16),
    F_INT8(GfxWorldStreamInfo, slotCount2, 17),
};
// The count of surfs is the 2-byte surfCount at 32, behind the pointer at 20. The rows end at 34
// of the 36 stored bytes.
const DBField s_geomStreamGroupFields[] = {
    F_INT32N(GfxWorldGeomStreamGroup, roughCenter, 0, 3),
    F_INT32(GfxWorldGeomStreamGroup, streamDist, 12),
    F_INT16(GfxWorldGeomStreamGroup, firstVolume, 16),
    F_INT16(GfxWorldGeomStreamGroup, numVolumes, 18),
    F_ARRAY(GfxWorldGeomStreamGroup, surfs, 20, db_type_ushort, COUNT_OF(GfxWorldGeomStreamGroup, surfCount)),
    F_STRING(GfxWorldGeomStreamGroup, name, 24),
    F_INT32(GfxWorldGeomStreamGroup, fileSize, 28),
    F_INT16(GfxWorldGeomStreamGroup, surfCount, 32),
};
} // namespace

DBStoredType db_type_GfxSimpleWaterData =
    DB_TYPE("GfxSimpleWaterData", 104, GfxSimpleWaterData, s_simpleWaterDataFields);
DBStoredType db_type_GfxLightGrid2d = DB_TYPE("GfxLightGrid2d", 56, GfxLightGrid2d, s_lightGridFields);
DBStoredType db_type_GfxWorldStreamInfo =
    DB_TYPE("GfxWorldStreamInfo", 20, GfxWorldStreamInfo, s_streamInfoFields);
DBStoredType db_type_GfxWorldGeomStreamGroup =
    DB_TYPE("GfxWorldGeomStreamGroup", 36, GfxWorldGeomStreamGroup, s_geomStreamGroupFields);

namespace
{
const DBField s_geomStreamInfoFields[] = {
    F_INT32(GfxWorldGeomStreamInfo, aabbTreeCount, 0),
    F_ARRAY(GfxWorldGeomStreamInfo, aabbTrees, 4, db_type_GfxStreamingAabbTree,
            COUNT_OF(GfxWorldGeomStreamInfo, aabbTreeCount)),
    F_INT32(GfxWorldGeomStreamInfo, groupIndexCount, 8),
    F_ARRAY(GfxWorldGeomStreamInfo, groupIndices, 12, db_type_ushort,
            COUNT_OF(GfxWorldGeomStreamInfo, groupIndexCount)),
    F_INT32(GfxWorldGeomStreamInfo, groupCount, 16),
    F_ARRAY(GfxWorldGeomStreamInfo, groups, 20, db_type_GfxWorldGeomStreamGroup,
            COUNT_OF(GfxWorldGeomStreamInfo, groupCount)),
    F_INT32(GfxWorldGeomStreamInfo, volumeCount, 24),
    F_ARRAY(GfxWorldGeomStreamInfo, volumes, 28, db_type_GfxWorldGeomStreamVolume,
            COUNT_OF(GfxWorldGeomStreamInfo, volumeCount)),
    F_INT32(GfxWorldGeomStreamInfo, streamBufSize, 32),
};
// smodelIndices is the item list of this tree: the nodes hold runs of it, and its entries index
// the static models.
const DBField s_xmodelStreamInfoFields[] = {
    F_INT32(GfxWorldXModelStreamInfo, aabbTreeCount, 0),
    F_ARRAY(GfxWorldXModelStreamInfo, aabbTrees, 4, db_type_GfxStreamingAabbTree,
            COUNT_OF(GfxWorldXModelStreamInfo, aabbTreeCount)),
    F_INT32(GfxWorldXModelStreamInfo, smodelIndexCount, 8),
    F_ARRAY(GfxWorldXModelStreamInfo, smodelIndices, 12, db_type_ushort,
            COUNT_OF(GfxWorldXModelStreamInfo, smodelIndexCount)),
    F_INT32(GfxWorldXModelStreamInfo, streamBufSize, 16),
};

// ---- the sun ----------------------------------------------------------------------------------------------

const DBField s_sunParseFields[] = {
    F_BYTES(SunLightParseParams, name, 0, 64),
    F_INT32(SunLightParseParams, ambientScale, 64),
    F_INT32N(SunLightParseParams, ambientColor, 68, 3),
    F_INT32(SunLightParseParams, diffuseFraction, 80),
    F_INT32(SunLightParseParams, sunLight, 84),
    F_INT32N(SunLightParseParams, sunColor, 88, 3),
    F_INT32N(SunLightParseParams, diffuseColor, 100, 3),
    F_INT8(SunLightParseParams, diffuseColorHasBeenSet, 112),
    F_INT32N(SunLightParseParams, angles, 116, 3),
    F_INT32(SunLightParseParams, treeScatterIntensity, 128),
    F_INT32(SunLightParseParams, treeScatterAmount, 132),
};
const DBField s_lightFields[] = {
    F_INT8(GfxLight, type, 0),
    F_INT8(GfxLight, canUseShadowMap, 1),
    F_INT16(GfxLight, cullDist, 2),
    F_INT32N(GfxLight, color, 4, 3),
    F_INT32N(GfxLight, dir, 16, 3),
    F_INT32N(GfxLight, origin, 28, 3),
    F_INT32(GfxLight, radius, 40),
    F_INT32(GfxLight, cosHalfFovOuter, 44),
    F_INT32(GfxLight, cosHalfFovInner, 48),
    F_INT32(GfxLight, exponent, 52),
    F_INT32(GfxLight, spotShadowIndex, 56),
    F_ASSET(GfxLight, def, 60, ASSET_TYPE_LIGHT_DEF),
};
// hasValidData is a single stored byte, which may hold something other than 0 or 1 until the
// world's hook passes it through LoadedBool.
const DBField s_sunflareFields[] = {
    F_INT8(sunflare_t, hasValidData, 0),
    F_ASSET(sunflare_t, spriteMaterial, 4, ASSET_TYPE_MATERIAL),
    F_ASSET(sunflare_t, flareMaterial, 8, ASSET_TYPE_MATERIAL),
    F_INT32(sunflare_t, spriteSize, 12),
    F_INT32(sunflare_t, flareMinSize, 16),
    F_INT32(sunflare_t, flareMinDot, 20),
    F_INT32(sunflare_t, flareMaxSize, 24),
    F_INT32(sunflare_t, flareMaxDot, 28),
    F_INT32(sunflare_t, flareMaxAlpha, 32),
    F_INT32(sunflare_t, flareFadeInTime, 36),
    F_INT32(sunflare_t, flareFadeOutTime, 40),
    F_INT32(sunflare_t, blindMinDot, 44),
    F_INT32(sunflare_t, blindMaxDot, 48),
    F_INT32(sunflare_t, blindMaxDarken, 52),
    F_INT32(sunflare_t, blindFadeInTime, 56),
    F_INT32(sunflare_t, blindFadeOutTime, 60),
    F_INT32(sunflare_t, glareMinDot, 64),
    F_INT32(sunflare_t, glareMaxDot, 68),
    F_INT32(sunflare_t, glareMaxLighten, 72),
    F_INT32(sunflare_t, glareFadeInTime, 76),
    F_INT32(sunflare_t, glareFadeOutTime, 80),
    F_INT32N(sunflare_t, sunFxPosition, 84, 3),
};
// A brush model's writable box is stored and loaded, unlike the writable head of a portal, which
// has no row.
const DBField s_brushModelFields[] = {
    F_INT32N(GfxBrushModel, writable.mins, 0, 3), F_INT32N(GfxBrushModel, writable.maxs, 12, 3),
    F_INT32N(GfxBrushModel, bounds, 24, 6),       F_INT32(GfxBrushModel, surfaceCount, 48),
    F_INT32(GfxBrushModel, startSurfIndex, 52),
};
} // namespace

DBStoredType db_type_GfxWorldGeomStreamInfo =
    DB_TYPE("GfxWorldGeomStreamInfo", 36, GfxWorldGeomStreamInfo, s_geomStreamInfoFields);
DBStoredType db_type_GfxWorldXModelStreamInfo =
    DB_TYPE("GfxWorldXModelStreamInfo", 20, GfxWorldXModelStreamInfo, s_xmodelStreamInfoFields);
DBStoredType db_type_SunLightParseParams =
    DB_TYPE("SunLightParseParams", 136, SunLightParseParams, s_sunParseFields);
DBStoredType db_type_GfxLight = DB_TYPE("GfxLight", 64, GfxLight, s_lightFields);
DBStoredType db_type_sunflare = DB_TYPE("sunflare_t", 96, sunflare_t, s_sunflareFields);
DBStoredType db_type_GfxBrushModel = DB_TYPE("GfxBrushModel", 56, GfxBrushModel, s_brushModelFields);

namespace
{
// ---- the world -------------------------------------------------------------------------------------------

#define W GfxWorld
// The offset after an embedded part is the part's offset plus its stored size: dpvsPlanes 12 + 16
// = 28, sunParse 124 + 136 = 260, sun 296 + 96 = 392, simpleWaterData 412 + 104 = 516,
// geomStreamInfo 544 + 36 = 580, dpvs 620 + 140 = 760. If the stored size of such a type changes,
// each offset behind it has to move too.
const DBField s_worldFields[] = {
    F_STRING(W, name, 0),
    F_INT32(W, planeCount, 4),
    F_INT32(W, nodeCount, 8),
    F_EMBED(W, dpvsPlanes, 12, db_type_GfxWorldDpvsPlanes),
    F_ARRAY(W, cells, 28, db_type_GfxCell, COUNT_OF(W, dpvsPlanes.cellCount)),
    F_INT32(W, lightmapCount, 32),
    F_ARRAY(W, lightmaps, 36, db_type_GfxImagePtr, COUNT_OF(W, lightmapCount)),
    F_ASSET(W, skyImage, 40, ASSET_TYPE_IMAGE),
    F_INT8(W, skySamplerState, 44),
    F_ASSET(W, outdoorImage, 48, ASSET_TYPE_IMAGE),
    F_INT32N(W, outdoorLookupMatrix, 52, 16),
    F_INT32(W, skySurfCount, 116),
    F_ARRAY(W, skyStartSurfs, 120, db_type_int, COUNT_OF(W, skySurfCount)),
    F_EMBED(W, sunParse, 124, db_type_SunLightParseParams),
    F_ARRAY(W, sunLight, 260, db_type_GfxLight, COUNT_CONST(1)),
    F_INT32N(W, sunColorFromBsp, 264, 3),
    F_INT32(W, sunPrimaryLightIndex, 276),
    F_INT32(W, primaryLightCount, 280),
    F_STRING(W, skyBoxModel, 284),
    F_INT32(W, checksum, 288),
    F_INT32(W, vertexStream2DataSize, 292),
    F_EMBED(W, sun, 296, db_type_sunflare),
    F_INT32(W, modelCount, 392),
    F_ARRAY(W, models, 396, db_type_GfxBrushModel, COUNT_OF(W, modelCount)),
    F_RUNTIME(W, cellCasterBits, 400, 1, db_type_int, COUNT_CUSTOM(CellCasterWords)),
    F_RUNTIME(W, sceneDynModel, 404, 1, db_type_GfxSceneDynModel, COUNT_CUSTOM(SceneDynModelCount)),
    F_RUNTIME(W, sceneDynBrush, 408, 1, db_type_GfxSceneDynBrush, COUNT_CUSTOM(SceneDynBrushCount)),
    F_EMBED(W, simpleWaterData, 412, db_type_GfxSimpleWaterData),
    F_ARRAY(W, lightGrid2d, 516, db_type_GfxLightGrid2d, COUNT_CONST(1)),
    F_INT32(W, worldLodChainCount, 520),
    F_ARRAY(W, worldLodChains, 524, db_type_GfxWorldLodChain, COUNT_OF(W, worldLodChainCount)),
    F_INT32(W, worldLodInfoCount, 528),
    F_ARRAY(W, worldLodInfos, 532, db_type_GfxWorldLodInfo, COUNT_OF(W, worldLodInfoCount)),
    F_INT32(W, worldLodSurfaceCount, 536),
    F_ARRAY(W, worldLodSurfaces, 540, db_type_int, COUNT_OF(W, worldLodSurfaceCount)),
    F_EMBED(W, geomStreamInfo, 544, db_type_GfxWorldGeomStreamInfo),
    F_EMBED(W, xmodelStreamInfo, 580, db_type_GfxWorldXModelStreamInfo),
    F_EMBED(W, streamInfo, 600, db_type_GfxWorldStreamInfo),
    F_EMBED(W, dpvs, 620, db_type_GfxWorldDpvsStatic),
    F_EMBED(W, dpvsDyn, 760, db_type_GfxWorldDpvsDynamic),
};
#undef W
} // namespace

// The rows end at 760 + 48 = 808, so the last 180 of the 988 bytes are reserved. It is the one
// type of this table set that names a block to push and has a hook, so the checks run for the
// world as a whole and not part by part.
DBStoredType db_type_GfxWorld =
    DB_TYPE_HOOKED("GfxWorld", 988, GfxWorld, s_worldFields, XFILE_BLOCK_VIRTUAL, DB_GfxWorldLoaded);

namespace
{
// In dependency order: an embedded type before the types that embed it.
DBStoredType* const s_gfxWorldTypes[] = {
    &db_type_GfxImagePtr,
    &db_type_GfxColor,
    &db_type_GfxSceneDynModel,
    &db_type_GfxSceneDynBrush,
    &db_type_GfxPortal,
    &db_type_GfxAabbTree,
    &db_type_GfxCullGroup,
    &db_type_GfxCell,
    &db_type_GfxSurface,
    &db_type_GfxStaticModelInst,
    &db_type_GfxStaticModelDrawInst,
    &db_type_GfxCachedLightSetting,
    &db_type_GfxCachedLightEffect,
    &db_type_GfxWorldDpvsStatic,
    &db_type_GfxWorldDpvsDynamic,
    &db_type_GfxWorldDpvsPlanes,
    &db_type_GfxSimpleWaterCell,
    &db_type_GfxSimpleWaterWaveGen,
    &db_type_GfxLightGrid2dLight,
    &db_type_GfxLightGrid2dIndex,
    &db_type_GfxLightGrid2dRow,
    &db_type_GfxLightGrid2dPoint,
    &db_type_GfxLightGrid2dCell,
    &db_type_GfxWorldLodChain,
    &db_type_GfxWorldLodInfo,
    &db_type_GfxStreamingAabbTree,
    &db_type_GfxWorldGeomStreamVolume,
    &db_type_GfxSimpleWaterData,
    &db_type_GfxLightGrid2d,
    &db_type_GfxWorldStreamInfo,
    &db_type_GfxWorldGeomStreamGroup,
    &db_type_GfxWorldGeomStreamInfo,
    &db_type_GfxWorldXModelStreamInfo,
    &db_type_SunLightParseParams,
    &db_type_GfxLight,
    &db_type_sunflare,
    &db_type_GfxBrushModel,
    &db_type_GfxWorld,
};
} // namespace

// Hands out the static list and its length. The caller owns nothing and must pass a valid count
// pointer. A type added to the tables above is not seen through this function until it is in the
// list.
DBStoredType* const* DB_GfxWorldStoredTypes(int* count)
{
    *count = (int)std::size(s_gfxWorldTypes);
    return s_gfxWorldTypes;
}

// ---- the stored form of the writer -----------------------------------------------------------------------

namespace
{
// Bytes of one stored box-tree node, the unit of the child distances; it must equal the stored
// size in db_type_GfxAabbTree.
constexpr int STORED_TREE_NODE = 48;

// A portal's cell slot holds the index as its first four bytes, where the table's 4-byte field is.
int32_t PortalCellIndex(const GfxPortal& portal)
{
    int32_t index;
    // Copied bytewise because the slot is declared as a pointer but does not hold one until
    // CheckCells has replaced the index.
    memcpy(&index, &portal.cell, sizeof(index));
    return index;
}

void SetPortalCellIndex(GfxPortal* portal, int32_t index)
{
    // Clears the whole slot first: where a pointer has 8 bytes the index covers 4 of them, and the
    // rest would keep parts of the old pointer.
    portal->cell = nullptr;
    memcpy(&portal->cell, &index, sizeof(index));
}

// The native child index of a node from its stored byte distance; a leaf's is never read.
int ChildIndexOf(int node, int32_t childrenOffset)
{
    // Node 2 with a distance of 96 has its first child at 2 + 96 / 48 = 4. The sum is taken in 64
    // bits and cut to 32 through an unsigned type, since a leaf's distance is unchecked and might
    // otherwise overflow a signed addition.
    return (int)(uint32_t)(node + (int64_t)(childrenOffset / STORED_TREE_NODE));
}
} // namespace

// Rewrites the caller's world in place, not a copy. While the object lives, the portals' cell
// slots hold indices and must not be followed, and the box trees hold byte distances. The counts
// and the cells, portals and trees must stay as they are until the destructor, which walks the
// same entries to undo the change.
DBGfxWorldStoredForm::DBGfxWorldStoredForm(GfxWorld* world) : world_(world)
{
    // A world without cells, or a cell without portals or a tree, has nothing to convert whatever
    // its count says.
    for (int c = 0; world->cells && c < world->dpvsPlanes.cellCount; ++c)
    {
        GfxCell& cell = world->cells[c];
        // The index is the pointer's distance from the start of the world's cells, so a portal
        // must point into this very array. It is worked out before SetPortalCellIndex clears the
        // slot.
        for (int p = 0; cell.portals && p < cell.portalCount; ++p)
            SetPortalCellIndex(&cell.portals[p], (int32_t)(cell.portals[p].cell - world->cells));
        // The reverse of ChildIndexOf: node 2 with first child 4 gives (4 - 2) x 48 = 96. A leaf
        // comes back unchanged too: node 3 with index 0 gives -144, and 3 - 144 / 48 is 0 again.
        for (int n = 0; cell.aabbTree && n < cell.aabbTreeCount; ++n)
            cell.aabbTree[n].childIndex = (cell.aabbTree[n].childIndex - n) * STORED_TREE_NODE;
    }
}

// Puts the native form back when the writer's object goes out of scope, so the world can be used
// again afterwards. It trusts the indices in the slots, which the constructor put there.
DBGfxWorldStoredForm::~DBGfxWorldStoredForm()
{
    for (int c = 0; world_->cells && c < world_->dpvsPlanes.cellCount; ++c)
    {
        GfxCell& cell = world_->cells[c];
        // The slot is read as an index and then overwritten with the cell's address, so running
        // this twice over one portal would take part of an address for an index.
        for (int p = 0; cell.portals && p < cell.portalCount; ++p)
            cell.portals[p].cell = &world_->cells[PortalCellIndex(cell.portals[p])];
        for (int n = 0; cell.aabbTree && n < cell.aabbTreeCount; ++n)
            cell.aabbTree[n].childIndex = ChildIndexOf(n, cell.aabbTree[n].childIndex);
    }
}

// ---- the load check --------------------------------------------------------------------------------------

namespace
{
// Limits and marker values of the checks below. The two NO_ values are exempt from the range
// tests, so they cannot serve as real indices: lightmap 31 means none even in a world that has 32
// or more.
constexpr unsigned int MAX_PRIMARY_LIGHTS = 255;
constexpr int MAX_GEOM_STREAM_GROUPS = 512;
constexpr int MAX_WAVE_GENS = 2;
constexpr uint8_t NO_LIGHTMAP = 31;
constexpr uint16_t NO_CACHED_LIGHTING = 0xFFFF;

// The checks go on as if a refusal does not return: CheckNodeStream, for one, reads the nodes
// directly after refusing a null pointer to them.
void Refuse(const char* reason)
{
    DB_CorruptZone(reason);
}

// A run [first, first + count) inside an array of size entries.
bool RunInside(int64_t first, int64_t count, int64_t size)
{
    // With size 10, first 6 and count 4 pass, first 7 and count 4 do not. An empty run may start
    // at the very end but not beyond it. The parameters are 64-bit so that the sum of two 32-bit
    // values cannot wrap below size.
    return first >= 0 && count >= 0 && first + count <= size;
}

// Every array of the world's records that the file gives as null while its count says it has entries,
// but a cell's box tree (none: the cell holds no static contents) and the light grid (none: the world has
// none). The surfaces' geometry is the model surfaces' (a streamed surface has none until it is in).
bool NullAllowed(const DBStoredType* t, const DBField* f)
{
    // A field is recognised by its type and its native offset together, since the same offset
    // occurs in other types. Code that uses either array must test it for null, as CheckCellTree
    // and CheckLightGrid do.
    return (t == &db_type_GfxCell && f->nativeOffset == offsetof(GfxCell, aabbTree)) ||
           (t == &db_type_GfxWorld && f->nativeOffset == offsetof(GfxWorld, lightGrid2d));
}

// Goes down the field tables from a record into its embedded parts and the elements of its arrays.
// It runs before the other checks, which therefore index an array by its count without testing the
// pointer.
void CheckArraysPresent(const uint8_t* native, const DBStoredType* t)
{
    for (int i = 0; i < t->fieldCount; ++i)
    {
        // One row may stand for several members in succession, embedded records or pointers, which
        // is why both cases below loop up to f->count.
        const DBField* f = &t->fields[i];
        const uint8_t* p = native + f->nativeOffset;
        // The surface geometry is left out because its pools may be missing in a streamed surface;
        // CheckSurfaceGeometry deals with it, knowing which surfaces stream. A type without
        // DBT_WALK is not entered.
        if (f->kind == DBF_EMBED && f->type != &db_type_GfxWiiSurface && (f->type->flags & DBT_WALK))
            for (int k = 0; k < f->count; ++k)
                CheckArraysPresent(p + k * f->type->nativeSize, f->type);
        if (f->kind != DBF_PTR)
            continue;
        // The count is worked out from the record that holds the field, so a custom rule gets the
        // part it expects. It holds for all pointers of the row: the three smodelVisData arrays
        // have one length.
        const int64_t count = DB_FieldCount(f, native);
        // A null array's count is never read by the load, but the renderer takes any count but 0 as
        // entries to walk.
        if (count < 0)
            Refuse("element count out of range");
        for (int k = 0; k < f->count; ++k)
        {
            const uint8_t* array;
            // The pointers have different declared types, so the address is copied as bytes and
            // not read through a cast.
            memcpy(&array, p + k * sizeof(void*), sizeof(array));
            if (!array)
            {
                // A null array with a count of 0 is simply empty and passes.
                if (count > 0 && !NullAllowed(t, f))
                    Refuse("array missing for its count");
                continue;
            }
            // Elements lie nativeSize apart in memory, not at their stored size. This is how a
            // world reaches the portals of its cells, and their vertices in turn.
            if (f->type->flags & DBT_WALK)
                for (int64_t e = 0; e < count; ++e)
                    CheckArraysPresent(array + e * f->type->nativeSize, f->type);
        }
    }
}

// What the renderer's reads of the cell tree follow: a node's first word, for a split node its second
// word, its plane and its two children, each child after the node and of no other split. Only the words
// a walk from the root can reach are read.
void CheckNodeStream(const GfxWorld* world)
{
    // A word up to cellCount ends a branch; a larger one is a split on plane word - (cellCount +
    // 1), with the front child two words on and the back child as far on as the second word says.
    // With 3 cells the stream 4, 3, 1, 2 is a split on plane 0 whose front child is word 2 (value
    // 1) and whose back child is word 0 + 3 = 3 (value 2).
    const int cellCount = world->dpvsPlanes.cellCount;
    const int nodeCount = world->nodeCount;
    const uint16_t* nodes = world->dpvsPlanes.nodes;
    if (nodeCount < 1 || !nodes)
        Refuse("world without its cell tree");
    // Marks the words where a node begins. A split's second word is a distance, so reading it as a
    // node would refuse good streams.
    std::vector<bool> reached((size_t)nodeCount);
    reached[0] = true;
    // One pass forward is enough, because a child always lies after its split: by the time a word
    // is reached, any split that could name it has been seen.
    for (int i = 0; i < nodeCount; ++i)
    {
        if (!reached[(size_t)i] || nodes[i] < cellCount + 1)
            continue;
        // Tested only for a split; the subtraction cannot go below 0 here, as smaller words were
        // skipped above.
        if (nodes[i] - (cellCount + 1) >= world->planeCount)
            Refuse("cell tree plane past the planes");
        const int64_t front = (int64_t)i + 2;
        // The second word is read only if there is one. For a split in the last word the 0 is a
        // filler, and the next test refuses the stream anyway.
        const int64_t back = (int64_t)i + (i + 1 < nodeCount ? nodes[i + 1] : 0);
        if (i + 1 >= nodeCount || front >= nodeCount || back >= nodeCount)
            Refuse("cell tree child past the tree");
        // A distance of 0 would make the split its own child, and a walk would never end.
        if (back <= i)
            Refuse("cell tree child before its node");
        // A node that two splits share would be walked once for each path to it: a box's walk down a
        // stream of such nodes could take time exponential in its length.
        if (back == front || reached[(size_t)front] || reached[(size_t)back])
            Refuse("cell tree node of two splits");
        reached[(size_t)front] = true;
        reached[(size_t)back] = true;
    }
}

// The cell tree's box test reads a plane whose sign bits are above 7 as an axial one, its type the axis.
void CheckPlanes(const GfxWorld* world)
{
    // Planes with sign bits of 0 to 7 pass whatever their type; for the others the type has to be
    // 0, 1 or 2 to be usable as an axis.
    for (int i = 0; i < world->planeCount; ++i)
        if (world->dpvsPlanes.planes[i].signbits > 7 && world->dpvsPlanes.planes[i].type > 2)
            Refuse("cell tree plane of no axis");
}

// For runs through sortedSurfIndex, not through the surfaces. The entries themselves are compared
// with the surface count in CheckStatic, and both tests together keep such a run on real surfaces.
// The caller passes the reason so that the refusal names the list at fault.
void CheckSortedRun(const GfxWorldDpvsStatic& dpvs, int64_t first, int64_t count, const char* reason)
{
    if (!RunInside(first, count, dpvs.sortedSurfIndexCount))
        Refuse(reason);
}

// A cell's box tree: each node's children a later run of its own tree, its lists inside their arrays.
void CheckCellTree(const GfxWorld* world, GfxCell* cell)
{
    // Besides checking, this turns childIndex from the stored distance into an index, in place. It
    // must run exactly once on a loaded tree: a second run would take the indices for distances.
    const GfxWorldDpvsStatic& dpvs = world->dpvs;
    if (!cell->aabbTree)
        return;
    // A tree that is present must have node 0, where a walk begins.
    if (cell->aabbTreeCount < 1)
        Refuse("box tree without its root");
    // A node that two runs of children share would be walked once for each path to it.
    std::vector<bool> child((size_t)cell->aabbTreeCount);
    for (int n = 0; n < cell->aabbTreeCount; ++n)
    {
        GfxAabbTree& node = cell->aabbTree[n];
        // Kept in a local, because the node's field is overwritten further down.
        const int32_t offset = node.childIndex;
        if (node.childCount)
        {
            // A distance above 0 puts the children after their node, so following them cannot
            // loop. It must also be a whole number of stored nodes: 96 is two nodes on, 100 falls
            // inside one.
            if (offset <= 0 || offset % STORED_TREE_NODE)
                Refuse("box tree children not after their node");
            // For node 2 and distance 96 the children start at node 4; with 3 children the tree
            // needs at least 7 nodes.
            const int first = n + offset / STORED_TREE_NODE;
            if (!RunInside(first, node.childCount, cell->aabbTreeCount))
                Refuse("box tree children past their tree");
            for (int i = first; i < first + node.childCount; ++i)
            {
                // Together with the order of the nodes this makes the structure a real tree: a
                // walk from the root meets a node once at most.
                if (child[(size_t)i])
                    Refuse("box tree node of two parents");
                child[(size_t)i] = true;
            }
        }
        // Done for leaves as well, whose distance was not tested; ChildIndexOf copes with any
        // value.
        node.childIndex = ChildIndexOf(n, offset);
        // Inner nodes are held to the same rule as leaves, for their surfaces and for the two
        // index lists that follow.
        CheckSortedRun(dpvs, node.startSurfIndex, node.surfaceCount,
                       "box tree surfaces past the sorted surfaces");
        for (int i = 0; i < node.smodelIndexCount; ++i)
            if (node.smodelIndexes[i] >= dpvs.smodelCount)
                Refuse("box tree static model past the static models");
        for (int i = 0; i < node.simpleWaterIndexCount; ++i)
            if (node.simpleWaterIndices[i] >= world->simpleWaterData.numCells)
                Refuse("box tree water cell past the water cells");
    }
}

// Checks the cells and turns each portal's stored index into a pointer. The world is const here,
// but the cells it points to are not, and they are written.
void CheckCells(const GfxWorld* world)
{
    const int cellCount = world->dpvsPlanes.cellCount;
    // The limit comes first, so the loops and the later users of cellCount, such as
    // CheckNodeStream and CheckLightGrid, work with a small, non-negative number.
    if (cellCount < 0 || cellCount > DPVS_MAX_CELLS)
        Refuse("world of more than 1024 cells");
    for (int c = 0; c < cellCount; ++c)
    {
        GfxCell* cell = &world->cells[c];
        CheckCellTree(world, cell);
        // The sign is tested before the cast, which would turn a negative index into a large
        // unsigned one.
        for (int i = 0; i < cell->cullGroupCount; ++i)
            if (cell->cullGroups[i] < 0 || (unsigned int)cell->cullGroups[i] >= world->dpvs.cullGroupCount)
                Refuse("cell cull group past the cull groups");
        for (int p = 0; p < cell->portalCount; ++p)
        {
            GfxPortal& portal = cell->portals[p];
            // Up to this point the slot holds an index and must not be followed as a pointer. The
            // store below makes it one, so like the box trees the portals can be converted once
            // only.
            const int32_t index = PortalCellIndex(portal);
            if (index < 0 || index >= cellCount)
                Refuse("portal cell past the cells");
            portal.cell = &world->cells[index];
        }
    }
}

void CheckStatic(const GfxWorld* world)
{
    const GfxWorldDpvsStatic& dpvs = world->dpvs;
    // Widened to 64 bits, so that comparing them with signed indices and smaller integers does not
    // turn a negative value into a large one.
    const int64_t surfaces = dpvs.surfaceCount;
    const int64_t smodels = dpvs.smodelCount;
    // Makes the entries of the sorted list good indices; the runs that box trees and cull groups
    // take through the list are checked apart from this.
    for (unsigned int i = 0; i < dpvs.sortedSurfIndexCount; ++i)
        if (dpvs.sortedSurfIndex[i] >= surfaces)
            Refuse("sorted surface past the surfaces");
    for (unsigned int i = 0; i < dpvs.cullGroupCount; ++i)
        CheckSortedRun(dpvs, dpvs.cullGroups[i].startSurfIndex, dpvs.cullGroups[i].surfaceCount,
                       "cull group surfaces past the sorted surfaces");
    // Each pair is a half-open range, begin included and end not, so begin equal to end is empty.
    // The ends are compared with the surface count. The three runs may overlap or leave gaps; this
    // is not tested.
    const unsigned int runs[3][2] = {{dpvs.litSurfsBegin, dpvs.litSurfsEnd},
                                     {dpvs.decalSurfsBegin, dpvs.decalSurfsEnd},
                                     {dpvs.emissiveSurfsBegin, dpvs.emissiveSurfsEnd}};
    for (const auto& run : runs)
        if (run[0] > run[1] || run[1] > surfaces)
            Refuse("surface run past the surfaces");
    for (int64_t s = 0; s < surfaces; ++s)
    {
        // The surface sort takes every surface's template key from its material.
        if (!dpvs.surfaces[s].material)
            Refuse("surface without its material");
        // With 2 lightmaps the values 0, 1 and 31 pass.
        const uint8_t lightmap = dpvs.surfaces[s].lightmapIndex;
        if (lightmap != NO_LIGHTMAP && lightmap >= world->lightmapCount)
            Refuse("surface lightmap past the lightmaps");
    }
    // These are signed 4-byte indices into the surfaces directly, not into the sorted list.
    for (int i = 0; i < world->skySurfCount; ++i)
        if (world->skyStartSurfs[i] < 0 || world->skyStartSurfs[i] >= surfaces)
            Refuse("sky surface past the surfaces");
    // The sun takes a primary light's place, whose type indexes the tables of lit techniques.
    if (world->sunLight && world->sunLight->type > GFX_LIGHT_TYPE_OMNI)
        Refuse("sun light of an unknown type");
    for (int64_t m = 0; m < smodels; ++m)
    {
        // The marker is tested before the range, as 0xFFFF would otherwise fail it in nearly every
        // world.
        const uint16_t setting = dpvs.smodelDrawInsts[m].cachedLightSettingIndex;
        if (setting != NO_CACHED_LIGHTING && setting >= dpvs.cachedLightSettingCount)
            Refuse("static model lighting past the cached lighting");
    }
    for (unsigned int i = 0; i < dpvs.cachedLightSettingCount; ++i)
        if (!RunInside(dpvs.cachedLightSettings[i].firstIndex, dpvs.cachedLightSettings[i].count,
                       dpvs.cachedLightEffectCount))
            Refuse("cached lighting run past its lights");
    // Without a light grid there are no lights to name, so a world that still has cached light
    // entries is refused.
    const unsigned int gridLights = world->lightGrid2d ? world->lightGrid2d->numLights : 0;
    for (unsigned int i = 0; i < dpvs.cachedLightEffectCount; ++i)
        if (dpvs.cachedLightEffects[i].lightIndex >= gridLights)
            Refuse("cached light past the grid's lights");
}

// The rows and visibility arrays hold a byte, bit or word for every entry of their counts.
void CheckRows(const GfxWorld* world)
{
    // These arrays are sized by counts of their own in the file, while the renderer uses them by
    // surface, model or entity number. The check ties the two together; a larger array than needed
    // passes.
    const GfxWorldDpvsStatic& dpvs = world->dpvs;
    const GfxWorldDpvsDynamic& dyn = world->dpvsDyn;
    // A word holds 32 entities: 33 of them need 2 words. The ull keeps the product from wrapping
    // for a large word count.
    for (int t = 0; t < DYNENT_DRAW_TYPES; ++t)
        if (dyn.dynEntClientCount[t] > dyn.dynEntClientWordCount[t] * 32ull)
            Refuse("dynamic entity rows smaller than their count");
    // One byte a static model, so the count itself is the minimum.
    if (dpvs.smodelVisDataCount < dpvs.smodelCount)
        Refuse("static model visibility smaller than the static models");
    // Two entries share a byte in the light effects, eight in the shadow bits, both rounded up: 9
    // surfaces need 5 bytes and 2 bytes.
    if (dpvs.dlightSurfaceEffectCount < (dpvs.surfaceCount + 1ull) / 2 ||
        dpvs.dlightSModelEffectCount < (dpvs.smodelCount + 1ull) / 2 ||
        dpvs.shadowedSurfByteCount < (dpvs.surfaceCount + 7ull) / 8)
        Refuse("light bits smaller than their surfaces or static models");
}

void CheckLights(const GfxWorld* world)
{
    if (world->primaryLightCount > MAX_PRIMARY_LIGHTS)
        Refuse("world of more than 255 primary lights");
    // An index of 0 is accepted even in a world without primary lights; any other must name one
    // that exists.
    if (world->sunPrimaryLightIndex && world->sunPrimaryLightIndex >= world->primaryLightCount)
        Refuse("sun light past the primary lights");
}

void CheckModels(const GfxWorld* world)
{
    // Model 0 has to exist even if the world has no other brush models.
    if (world->modelCount < 1 || !world->models)
        Refuse("world without its world model");
    // Brush models name their surfaces directly, so the run is measured against the surfaces and
    // not the sorted list.
    for (unsigned int m = 0; m < world->modelCount; ++m)
        if (!RunInside(world->models[m].startSurfIndex, world->models[m].surfaceCount,
                       world->dpvs.surfaceCount))
            Refuse("brush model surfaces past the surfaces");
}

void CheckWater(const GfxWorld* world)
{
    const GfxSimpleWaterData& water = world->simpleWaterData;
    // The cells and the generators are counted by signed fields; a negative number of either is
    // refused with the same reason as too many generators.
    if (water.numCells < 0 || water.numWaveGens < 0 || water.numWaveGens > MAX_WAVE_GENS)
        Refuse("water of more than 2 wave generators");
    // Both differences divide: the palette's colour ramp and the depth-to-opacity line.
    const bool flat = water.maxAlpha == water.minAlpha || water.maxAlphaDepth == water.minAlphaDepth;
    // Equal values matter only if there is water to draw: a world without cells may leave all of
    // these settings at 0.
    if (water.numCells > 0 && flat)
        Refuse("water of equal alphas or alpha depths");
}

void CheckLightGrid(const GfxWorld* world)
{
    const GfxLightGrid2d* grid = world->lightGrid2d;
    // A world may come without a light grid; CheckStatic then allows no cached lights either.
    if (!grid)
        return;
    // The two cell arrays must have the same length, so that a cell number of the world is good in
    // the grid too. CheckCells has already refused a negative cell count, so the cast keeps its
    // value.
    if (grid->numCells != (unsigned int)world->dpvsPlanes.cellCount)
        Refuse("light grid cells other than the world's cells");
    // The first ambient is the fallback of a position the grid has no samples for.
    if (!grid->numAmbients)
        Refuse("light grid without an ambient");
    for (unsigned int i = 0; i < grid->numCells; ++i)
    {
        const GfxLightGrid2dCell& cell = grid->cells[i];
        // First link of the path from cell to light; the loops below test the others over the
        // whole arrays, whether or not a cell leads there.
        if (!RunInside(cell.firstRow, cell.numRows, grid->numRows))
            Refuse("light grid rows past the grid");
        // A cell with rows divides by both spacings to find a position's row and point.
        if (cell.numRows && (cell.rowDelta == 0.0f || cell.columnDelta == 0.0f))
            Refuse("light grid spacing of 0");
    }
    for (unsigned int i = 0; i < grid->numRows; ++i)
        if (!RunInside(grid->rows[i].firstGridPoint, grid->rows[i].numGridPoints, grid->numPoints))
            Refuse("light grid points past the grid");
    for (unsigned int i = 0; i < grid->numPoints; ++i)
    {
        // A point without lights passes with a count of 0, but its ambient index must be good all
        // the same.
        if (!RunInside(grid->points[i].first, grid->points[i].count, grid->numIndices))
            Refuse("light grid lights of a point past the grid");
        if (grid->points[i].ambientIndex >= grid->numAmbients)
            Refuse("light grid ambient past the grid");
    }
    for (unsigned int i = 0; i < grid->numIndices; ++i)
        if (grid->indices[i].index >= grid->numLights)
            Refuse("light grid light past the grid");
}

// Follows the links chain, level and surface list. The last one ends in the sorted surface list,
// so its entries are compared with sortedSurfIndexCount and not with surfaceCount.
void CheckLods(const GfxWorld* world)
{
    for (int i = 0; i < world->worldLodChainCount; ++i)
        if (!RunInside(world->worldLodChains[i].firstLodInfo, world->worldLodChains[i].lodInfoCount,
                       world->worldLodInfoCount))
            Refuse("level of detail chain past its levels");
    for (unsigned int i = 0; i < world->worldLodInfoCount; ++i)
        if (!RunInside(world->worldLodInfos[i].firstSurf, world->worldLodInfos[i].surfCount,
                       world->worldLodSurfaceCount))
            Refuse("level of detail surfaces past their list");
    for (unsigned int i = 0; i < world->worldLodSurfaceCount; ++i)
        if (world->worldLodSurfaces[i] >= world->dpvs.sortedSurfIndexCount)
            Refuse("level of detail surface past the sorted surfaces");
}

// The streamers' tree walks recurse once a level.
constexpr int MAX_STREAM_TREE_DEPTH = 64;

// A streaming tree: each node's children a later run of the tree, its items a run of their list, and no
// deeper than the walks may recurse.
void CheckStreamTree(const GfxStreamingAabbTree* trees, int count, int64_t items)
{
    // Sized from the node count with a guard for none; an empty tree passes, as the loop never
    // runs.
    std::vector<bool> child(count > 0 ? (size_t)count : 0);
    // A node's parent comes before it, so its level is known when it is reached.
    std::vector<int> depth(count > 0 ? (size_t)count : 0, 1);
    for (int i = 0; i < count; ++i)
    {
        const GfxStreamingAabbTree& node = trees[i];
        // Children must start after their node, which rules out loops and lets the single forward
        // pass below settle their depth. A leaf's firstChild is not tested, so it may hold
        // anything.
        if (node.childCount && (node.firstChild <= i || !RunInside(node.firstChild, node.childCount, count)))
            Refuse("stream tree children past the tree");
        // The childCount test keeps a leaf's unchecked firstChild from being used as an index.
        for (int k = node.firstChild; node.childCount && k < node.firstChild + node.childCount; ++k)
        {
            if (child[(size_t)k])
                Refuse("stream tree node of two parents");
            child[(size_t)k] = true;
            // The root counts as level 1, so a chain of 64 nodes passes and the 65th is refused.
            // The value is final once set, because a second parent has just been ruled out.
            depth[(size_t)k] = depth[(size_t)i] + 1;
            if (depth[(size_t)k] > MAX_STREAM_TREE_DEPTH)
                Refuse("stream tree deeper than 64 levels");
        }
        // Inner nodes need a good item run as much as leaves. The items themselves are checked by
        // the caller, who knows what they index.
        if (!RunInside(node.firstItem, node.itemCount, items))
            Refuse("stream tree items past their list");
    }
}

// Checks the three streaming trees, each against its own item list, and then the entries of that
// list. CheckSurfaceGeometry relies on the group surfaces being tested here.
void CheckStreams(const GfxWorld* world)
{
    const int64_t surfaces = world->dpvs.surfaceCount;
    const GfxWorldGeomStreamInfo& geom = world->geomStreamInfo;
    if (geom.groupCount < 0 || geom.groupCount > MAX_GEOM_STREAM_GROUPS)
        Refuse("world of more than 512 geometry stream groups");
    CheckStreamTree(geom.aabbTrees, geom.aabbTreeCount, geom.groupIndexCount);
    // The geometry tree leads to groups in two steps: its items are entries of groupIndices, and
    // those name the groups.
    for (int i = 0; i < geom.groupIndexCount; ++i)
        if (geom.groupIndices[i] >= geom.groupCount)
            Refuse("stream group index past the groups");
    for (int g = 0; g < geom.groupCount; ++g)
    {
        const GfxWorldGeomStreamGroup& group = geom.groups[g];
        if (!RunInside(group.firstVolume, group.numVolumes, geom.volumeCount))
            Refuse("stream group volumes past the volumes");
        // These numbers are later used as indices into a table of one flag a surface.
        for (int s = 0; s < group.surfCount; ++s)
            if (group.surfs[s] >= surfaces)
                Refuse("stream group surface past the surfaces");
    }
    const GfxWorldXModelStreamInfo& xmodel = world->xmodelStreamInfo;
    CheckStreamTree(xmodel.aabbTrees, xmodel.aabbTreeCount, xmodel.smodelIndexCount);
    for (int i = 0; i < xmodel.smodelIndexCount; ++i)
        if (xmodel.smodelIndices[i] >= world->dpvs.smodelCount)
            Refuse("model stream static model past the static models");
    const GfxWorldStreamInfo& stream = world->streamInfo;
    CheckStreamTree(stream.aabbTrees, stream.aabbTreeCount, stream.leafRefCount);
    for (int i = 0; i < stream.leafRefCount; ++i)
    {
        const int ref = stream.leafRefs[i];
        // A reference of 0 or more is a surface, a negative one the complement of a static model's
        // number: -1 is model 0, -5 is model 4. The complement is used and not a minus sign, so
        // model 0 can be told from surface 0 and the smallest int does not overflow.
        if (ref >= 0 ? ref >= surfaces : ~ref >= (int64_t)world->dpvs.smodelCount)
            Refuse("texture stream item past the surfaces or static models");
    }
}

// Once the stream groups are known to name surfaces the world has: the pipe reads a world surface's
// display list as it does a model's (no bone moves it), and only a surface of a stream group may come
// without its geometry.
void CheckSurfaceGeometry(const GfxWorld* world)
{
    const GfxWorldDpvsStatic& dpvs = world->dpvs;
    const GfxWorldGeomStreamInfo& geom = world->geomStreamInfo;
    // One flag a surface, set if some group streams it; a surface in several groups is just marked
    // again.
    std::vector<bool> streams(dpvs.surfaceCount);
    for (int g = 0; g < geom.groupCount; ++g)
        for (int s = 0; s < geom.groups[g].surfCount; ++s)
            streams[geom.groups[g].surfs[s]] = true;
    // With 0 bones, a skin stream that names a bone is out of range for a world surface.
    for (unsigned int s = 0; s < dpvs.surfaceCount; ++s)
        DB_CheckSurfaceGeometry(dpvs.surfaces[s].wiiSurf, 0, streams[s]);
}

// The order matters. CheckArraysPresent comes first, since the others index arrays without a null
// test; CheckCells bounds the cell count that later checks use; CheckStreams precedes
// CheckSurfaceGeometry. It must run once for a loaded world, because CheckCells converts the
// portals and the box trees in place.
void DB_GfxWorldLoaded(uint8_t* native)
{
    GfxWorld* world = reinterpret_cast<GfxWorld*>(native);
    // Both bools are brought to 0 or 1 before anything reads them; a file may hold any byte there.
    LoadedBool(&world->sun.hasValidData);
    LoadedBool(&world->sunParse.diffuseColorHasBeenSet);
    // The sun settings' name is text the light tweaks show: it ends inside its 64 bytes.
    if (!memchr(world->sunParse.name, 0, sizeof(world->sunParse.name)))
        Refuse("text without its terminating 0");
    if (world->planeCount < 0)
        Refuse("element count out of range");
    CheckArraysPresent(native, &db_type_GfxWorld);
    CheckCells(world);
    CheckPlanes(world);
    CheckNodeStream(world);
    CheckStatic(world);
    CheckRows(world);
    CheckLights(world);
    CheckModels(world);
    CheckWater(world);
    CheckLightGrid(world);
    CheckLods(world);
    CheckStreams(world);
    CheckSurfaceGeometry(world);
}
} // namespace
