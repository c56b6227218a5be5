// The field tables of the stored record types, and their check against the stored sizes.
#include "database/db_fields.h"

#include "anim/xanim_parts.h"

#include "database/db_gfx.h"
#include "platform/sys_services.h"
#include "render/r_db.h"
#include "render_back/rb_db.h"

#include <iterator>

// Field-table rows. T is the native record; so the stored offset.
#define DB_FIELD(T, member, kind_, so, count_, type_, flags_, push_, rule_, asset_)                          \
    DBField                                                                                                  \
    {                                                                                                        \
#member, kind_, so, (uint16_t)offsetof(T, member), count_, type_, flags_, push_, rule_, asset_       \
    }
#define F_INT32(T, member, so) DB_FIELD(T, member, DBF_INT32, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT32N(T, member, so, n) DB_FIELD(T, member, DBF_INT32, so, n, nullptr, 0, -1, DBCountRule(), 0)
#define F_STRING(T, member, so) DB_FIELD(T, member, DBF_STRING, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_EMBED(T, member, so, type_) DB_FIELD(T, member, DBF_EMBED, so, 1, &type_, 0, -1, DBCountRule(), 0)
#define F_OWNED(T, member, so, type_, rule_)                                                                 \
    DB_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED, -1, rule_, 0)
#define F_ASSETN(T, member, so, n, assetType_)                                                               \
    DB_FIELD(T, member, DBF_ASSET, so, n, nullptr, 0, -1, {}, assetType_)

// Count rules.
constexpr DBCountRule DB_CountRule(int32_t constant, int fieldA, int fieldB, int add)
{
    return DBCountRule{constant, (int16_t)fieldA, (int16_t)fieldB, (int16_t)add, 0, 0};
}
constexpr DBCountRule DB_CountRuleSized(int32_t factor, int fieldA, int sizeA, int fieldB, int sizeB)
{
    return DBCountRule{factor, (int16_t)fieldA, (int16_t)fieldB, 0, (uint8_t)sizeA, (uint8_t)sizeB};
}
#define COUNT_CONST(n) DB_CountRule(n, -1, -1, 0)
#define COUNT_FIELD(T, a, add_) DB_CountRule(0, offsetof(T, a), -1, add_)
#define COUNT_PRODUCT(T, a, b) DB_CountRule(0, offsetof(T, a), offsetof(T, b), 0)
// factor x an unsigned count field of its own size.
#define COUNT_UFIELD(T, a, factor) DB_CountRuleSized(factor, offsetof(T, a), sizeof(T::a), -1, 0)

#define DB_TYPE(name_, storedSize_, storedAlign_, T, fields_, push_)                                         \
    DBStoredType                                                                                             \
    {                                                                                                        \
        name_, storedSize_, storedAlign_, sizeof(T), alignof(T), fields_, (uint16_t)std::size(fields_),      \
            push_, 0, nullptr, nullptr, nullptr                                                              \
    }
#define DB_LEAF(name_, storedSize_, storedAlign_, nativeSize_, nativeAlign_, fields_)                        \
    DBStoredType                                                                                             \
    {                                                                                                        \
        name_, storedSize_, storedAlign_, nativeSize_, nativeAlign_, fields_, (uint16_t)std::size(fields_),  \
            -1, 0, nullptr, nullptr, nullptr                                                                 \
    }

namespace
{
struct OneInt
{
    int32_t value;
};
struct OneShort
{
    int16_t value;
};
struct OneString
{
    const char* value;
};
struct OnePointer
{
    void* value;
};

const DBField s_noFields[1] = {};
const DBField s_intFields[] = {F_INT32(OneInt, value, 0)};
const DBField s_shortFields[] = {
    DB_FIELD(OneShort, value, DBF_INT16, 0, 1, nullptr, 0, -1, DBCountRule(), 0)};
const DBField s_stringFields[] = {F_STRING(OneString, value, 0)};
const DBField s_aliasFields[] = {
    DB_FIELD(OnePointer, value, DBF_PTR, 0, 1, nullptr, 0, -1, DBCountRule(), 0)};
const DBField s_scriptStringFields[] = {F_INT32(OneInt, value, 0)};

const DBField s_xassetFields[] = {
    F_INT32(XAsset, type, 0),
    DB_FIELD(XAsset, header, DBF_PTR, 4, 1, nullptr, 0, -1, DBCountRule(), 0),
};
} // namespace

DBStoredType db_type_char = {"ConstChar", 1, 1, 1, 1, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_raw_byte = {"raw_byte", 1, 1, 1, 1, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_byte4 = {"byte4", 1, 4, 1, 4, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_byte32 = {"byte32", 1, 32, 1, 32, s_noFields, 0, -1, 0, nullptr, nullptr, nullptr};
DBStoredType db_type_int = DB_LEAF("int", 4, 4, 4, 4, s_intFields);
DBStoredType db_type_short = DB_LEAF("short", 2, 2, 2, 2, s_shortFields);
DBStoredType db_type_XString = DB_LEAF("XString", 4, 4, sizeof(void*), alignof(void*), s_stringFields);
DBStoredType db_type_alias = DB_LEAF("alias", 4, 4, sizeof(void*), alignof(void*), s_aliasFields);
DBStoredType db_type_ScriptString = DB_LEAF("ScriptString", 4, 4, 4, 4, s_scriptStringFields);
DBStoredType db_type_XAsset = DB_TYPE("XAsset", 8, 4, XAsset, s_xassetFields, -1);

namespace
{
const DBField s_rawFileFields[] = {
    F_STRING(RawFile, name, 0),
    F_INT32(RawFile, len, 4),
    F_OWNED(RawFile, buffer, 8, db_type_char, COUNT_FIELD(RawFile, len, 1)),
};

const DBField s_stringTableFields[] = {
    F_STRING(StringTable, name, 0),
    F_INT32(StringTable, columnCount, 4),
    F_INT32(StringTable, rowCount, 8),
    F_OWNED(StringTable, values, 12, db_type_XString, COUNT_PRODUCT(StringTable, columnCount, rowCount)),
};

const DBField s_localizeEntryFields[] = {
    F_STRING(LocalizeEntry, value, 0),
    F_STRING(LocalizeEntry, name, 4),
};

const DBField s_mapEntsFields[] = {
    F_STRING(MapEnts, name, 0),
    F_OWNED(MapEnts, entityString, 4, db_type_char, COUNT_FIELD(MapEnts, numEntityChars, 0)),
    F_INT32(MapEnts, numEntityChars, 8),
};

const DBField s_packIndexHeaderFields[] = {
    F_INT32(PackIndexHeader, magic, 0),       F_INT32(PackIndexHeader, timestamp, 4),
    F_INT32(PackIndexHeader, count, 8),       F_INT32(PackIndexHeader, alignment, 12),
    F_INT32(PackIndexHeader, data_start, 16),
};

const DBField s_packIndexEntryFields[] = {
    F_INT32(PackIndexEntry, hash, 0),
    F_INT32(PackIndexEntry, offset, 4),
    F_INT32(PackIndexEntry, size, 8),
};
} // namespace

DBStoredType db_type_PackIndexHeader =
    DB_TYPE("PackIndexHeader", 20, 4, PackIndexHeader, s_packIndexHeaderFields, -1);
DBStoredType db_type_PackIndexEntry =
    DB_TYPE("PackIndexEntry", 12, 4, PackIndexEntry, s_packIndexEntryFields, -1);

namespace
{
const DBField s_packIndexFields[] = {
    F_STRING(PackIndex, name, 0),
    F_EMBED(PackIndex, header, 4, db_type_PackIndexHeader),
    F_OWNED(PackIndex, entries, 24, db_type_PackIndexEntry, COUNT_FIELD(PackIndex, header.count, 0)),
};

const DBField s_physPresetFields[] = {
    F_STRING(PhysPreset, name, 0),
    F_INT32(PhysPreset, type, 4),
    F_INT32(PhysPreset, mass, 8),
    F_INT32(PhysPreset, bounce, 12),
    F_INT32(PhysPreset, friction, 16),
    F_INT32(PhysPreset, bulletForceScale, 20),
    F_INT32(PhysPreset, explosiveForceScale, 24),
    F_STRING(PhysPreset, sndAliasPrefix, 28),
    F_INT32(PhysPreset, piecesSpreadFraction, 32),
    F_INT32(PhysPreset, piecesUpwardVelocity, 36),
    F_INT32(PhysPreset, canFloat, 40),
    F_INT32(PhysPreset, gravityScale, 44),
};

const DBField s_fxImpactEntryFields[] = {
    F_ASSETN(FxImpactEntry, nonflesh, 0, FX_IMPACT_SURFACE_COUNT, ASSET_TYPE_FX),
    F_ASSETN(FxImpactEntry, flesh, 124, FX_IMPACT_FLESH_COUNT, ASSET_TYPE_FX),
};
} // namespace

DBStoredType db_type_RawFile = DB_TYPE("RawFile", 12, 4, RawFile, s_rawFileFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_StringTable = DB_TYPE("StringTable", 16, 4, StringTable, s_stringTableFields, -1);
DBStoredType db_type_LocalizeEntry =
    DB_TYPE("LocalizeEntry", 8, 4, LocalizeEntry, s_localizeEntryFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_MapEnts = DB_TYPE("MapEnts", 12, 4, MapEnts, s_mapEntsFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_PackIndex =
    DB_TYPE("PackIndex", 28, 4, PackIndex, s_packIndexFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_PhysPreset =
    DB_TYPE("PhysPreset", 48, 4, PhysPreset, s_physPresetFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_FxImpactEntry =
    DB_TYPE("FxImpactEntry", 140, 4, FxImpactEntry, s_fxImpactEntryFields, -1);

namespace
{
const DBField s_fxImpactTableFields[] = {
    F_STRING(FxImpactTable, name, 0),
    F_OWNED(FxImpactTable, table, 4, db_type_FxImpactEntry, COUNT_CONST(FX_IMPACT_KIND_COUNT)),
};
} // namespace

DBStoredType db_type_FxImpactTable =
    DB_TYPE("FxImpactTable", 8, 4, FxImpactTable, s_fxImpactTableFields, XFILE_BLOCK_VIRTUAL);

DBStoredType db_type_ushort = DB_LEAF("ushort", 2, 2, 2, 2, s_shortFields);

namespace
{
#define F_INT8(T, member, so) DB_FIELD(T, member, DBF_INT8, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT16(T, member, so) DB_FIELD(T, member, DBF_INT16, so, 1, nullptr, 0, -1, DBCountRule(), 0)
#define F_INT16N(T, member, so, n) DB_FIELD(T, member, DBF_INT16, so, n, nullptr, 0, -1, DBCountRule(), 0)
#define F_SHARED(T, member, so, type_, rule_, flags_)                                                        \
    DB_FIELD(T, member, DBF_PTR, so, 1, type_, flags_, -1, rule_, 0)

// The palette's lookup-table object (stored bytes 0 to 11) is pipe state that vrxInitPalette rebuilds.
const DBField s_vrxPaletteFields[] = {
    F_SHARED(vrxPalette, PaletteData, 20, &db_type_raw_byte, COUNT_UFIELD(vrxPalette, PaletteSize, 0), 0),
    F_INT32(vrxPalette, PaletteFormat, 12),
    F_INT32(vrxPalette, PaletteSize, 16),
    F_INT8(vrxPalette, InPlace, 24),
    F_INT8(vrxPalette, Dirty, 25),
};
} // namespace

DBStoredType db_type_vrxPalette = DB_TYPE("vrxPalette", 28, 4, vrxPalette, s_vrxPaletteFields, -1);

namespace
{
// The data pointer is the image's pixels (Load_Texture) and the texture object (stored bytes 16 to 47)
// is rebuilt by Load_InitGfxTexture, so neither is taken from the file.
const DBField s_gfxTextureFields[] = {
    F_OWNED(gpuTexture, Palette, 12, db_type_vrxPalette, COUNT_CONST(1)),
    F_INT16(gpuTexture, Width, 0),
    F_INT16(gpuTexture, Height, 2),
    F_INT8(gpuTexture, TexelFormat, 4),
    F_INT8(gpuTexture, Levels, 5),
    F_INT16(gpuTexture, Dummy, 6),
};
} // namespace

DBStoredType db_type_GfxTexture = DB_TYPE("GfxTexture", 48, 4, gpuTexture, s_gfxTextureFields, -1);

namespace
{
// Walk order: the name, the pixels (in block 6), then the texture record.
const DBField s_gfxImageFields[] = {
    F_STRING(GfxImage, name, 80),
    DB_FIELD(GfxImage, pixels, DBF_PTR, 68, 1, &db_type_byte32, DBF_OWNED, XFILE_BLOCK_PHYSICAL,
             COUNT_FIELD(GfxImage, cardMemory.platform, 0), 0),
    F_EMBED(GfxImage, texture, 4, db_type_GfxTexture),
    F_INT32(GfxImage, mapType, 0),
    F_INT8(GfxImage, semantic, 52),
    F_INT32(GfxImage, cardMemory.platform, 56),
    F_INT16(GfxImage, width, 60),
    F_INT16(GfxImage, height, 62),
    F_INT16(GfxImage, depth, 64),
    F_INT8(GfxImage, category, 66),
    F_INT8(GfxImage, delayLoadPixels, 67),
    F_INT32(GfxImage, baseSize, 72),
    F_INT16(GfxImage, streamSlot, 76),
    F_INT16(GfxImage, streaming, 78),
};

// The set-up slots (stored bytes 8 to 15) are bound by the load hooks, whatever the file holds.
const DBField s_materialTechniqueFields[] = {
    F_STRING(MaterialTechnique, name, 0),
    F_INT16(MaterialTechnique, flags, 4),
    F_INT16(MaterialTechnique, passCount, 6),
};
} // namespace

DBStoredType db_type_GfxImage = {"GfxImage",
                                 84,
                                 4,
                                 sizeof(GfxImage),
                                 alignof(GfxImage),
                                 s_gfxImageFields,
                                 (uint16_t)std::size(s_gfxImageFields),
                                 XFILE_BLOCK_VIRTUAL,
                                 0,
                                 nullptr,
                                 DB_GfxImageLoaded,
                                 nullptr};
// The passes' own fields are not known to this build.
DBStoredType db_type_MaterialPass = {"MaterialPass", 20,      4,      40, 8, nullptr, 0, -1, 0,
                                     nullptr,        nullptr, nullptr};
DBStoredType db_type_MaterialTechnique = {"MaterialTechnique",
                                          16,
                                          4,
                                          sizeof(MaterialTechnique),
                                          alignof(MaterialTechnique),
                                          s_materialTechniqueFields,
                                          (uint16_t)std::size(s_materialTechniqueFields),
                                          -1,
                                          0,
                                          DB_MaterialTechniqueRead,
                                          DB_MaterialTechniqueLoaded,
                                          nullptr};

namespace
{
// Stored bytes 4 to 11 hold fields this build does not read; the cinematic mark is set on registration.
const DBField s_materialTechniqueSetFields[] = {
    F_STRING(MaterialTechniqueSet, name, 0),
    DB_FIELD(MaterialTechniqueSet, techniques, DBF_PTR, 12, TECHNIQUE_COUNT, &db_type_MaterialTechnique, 0,
             -1, COUNT_CONST(1), 0),
};

// Where the vertex pool's names and data come from is not known to this build.
const DBField s_gfxVertexPoolFields[] = {
    F_INT16(GfxVertexPool, Type, 0),
    F_INT16(GfxVertexPool, NVerts, 2),
    F_INT16(GfxVertexPool, Ofs, 4),
    F_INT8(GfxVertexPool, Stride, 6),
    F_INT8(GfxVertexPool, NComps, 7),
    F_INT16N(GfxVertexPool, Comps, 8, 8),
    F_SHARED(GfxVertexPool, CompNames, 24, nullptr, COUNT_CONST(0), DBF_UNKNOWN),
    F_SHARED(GfxVertexPool, Base, 28, nullptr, COUNT_CONST(0), DBF_UNKNOWN),
};

// The source vertices' stride is not known to this build, so they load only by reference.
const DBField s_gfxSkinPoolFields[] = {
    F_SHARED(GfxSkinPool, PosNorm, 4, &db_type_byte32, COUNT_CONST(0), DBF_UNKNOWN),
    F_SHARED(GfxSkinPool, Weights, 8, &db_type_raw_byte, COUNT_UFIELD(GfxSkinPool, NWeights, 2), 0),
    F_SHARED(GfxSkinPool, CmdList, 12, &db_type_ushort, COUNT_UFIELD(GfxSkinPool, DstPool, 32), 0),
    F_INT16(GfxSkinPool, Type, 0),
    F_INT16(GfxSkinPool, NVerts, 2),
    F_INT32(GfxSkinPool, PosGQR, 16),
    F_INT32(GfxSkinPool, WgtGQR, 20),
    F_INT16(GfxSkinPool, NWeights, 24),
    F_INT8(GfxSkinPool, DstPool, 26),
    F_INT32(GfxSkinPool, TotalVerts, 28),
};

const DBField s_gfxPoolFields[] = {
    DB_FIELD(GfxPool, Type, DBF_BYTES, 0, 32, nullptr, 0, -1, DBCountRule(), 0),
};
} // namespace

DBStoredType db_type_MaterialTechniqueSet = DB_TYPE("MaterialTechniqueSet", 216, 4, MaterialTechniqueSet,
                                                    s_materialTechniqueSetFields, XFILE_BLOCK_VIRTUAL);
DBStoredType db_type_GfxVertexPool =
    DB_TYPE("GfxVertexPool", 32, 4, GfxVertexPool, s_gfxVertexPoolFields, -1);
DBStoredType db_type_GfxSkinPool = {"GfxSkinPool",
                                    32,
                                    4,
                                    sizeof(GfxSkinPool),
                                    alignof(GfxSkinPool),
                                    s_gfxSkinPoolFields,
                                    (uint16_t)std::size(s_gfxSkinPoolFields),
                                    -1,
                                    0,
                                    nullptr,
                                    DB_GfxSkinPoolLoaded,
                                    nullptr};
DBStoredType db_type_GfxPool = {"GfxPool",
                                32,
                                4,
                                sizeof(GfxPool),
                                alignof(GfxPool),
                                s_gfxPoolFields,
                                (uint16_t)std::size(s_gfxPoolFields),
                                -1,
                                0,
                                nullptr,
                                nullptr,
                                DB_GfxPoolMember};

namespace
{
// Animations: the bone names and notetrack names are script strings of the zone; the streams follow in
// the order the decoder reads them. The root-motion part's layout is not known to this build.
const DBField s_boneNameFields[] = {
    DB_FIELD(OneShort, value, DBF_SCRIPT_STRING, 0, 1, nullptr, 0, -1, DBCountRule(), 0)};

const DBField s_xanimNotifyInfoFields[] = {
    DB_FIELD(XAnimNotifyInfo, name, DBF_SCRIPT_STRING, 0, 1, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(XAnimNotifyInfo, time, 4),
};
} // namespace

DBStoredType db_type_XAnimBoneName = DB_LEAF("XAnimBoneName", 2, 2, 2, 2, s_boneNameFields);
DBStoredType db_type_XAnimNotifyInfo =
    DB_TYPE("XAnimNotifyInfo", 8, 4, XAnimNotifyInfo, s_xanimNotifyInfoFields, -1);

namespace
{
#define F_UCOUNTED(T, member, so, type_, countMember)                                                        \
    F_OWNED(T, member, so, type_, COUNT_UFIELD(T, countMember, 0))
const DBField s_xanimPartsFields[] = {
    F_STRING(XAnimParts, name, 0),
    F_INT16(XAnimParts, dataByteCount, 4),
    F_INT16(XAnimParts, dataShortCount, 6),
    F_INT16(XAnimParts, dataIntCount, 8),
    F_INT16(XAnimParts, numframes, 10),
    F_INT32(XAnimParts, randomDataByteCount, 12),
    F_INT32(XAnimParts, randomDataShortCount, 16),
    F_INT32(XAnimParts, randomDataIntCount, 20),
    F_INT32(XAnimParts, indexCount, 24),
    F_INT8(XAnimParts, bLoop, 28),
    F_INT8(XAnimParts, bDelta, 29),
    F_INT8(XAnimParts, notifyCount, 30),
    F_INT8(XAnimParts, assetType, 31),
    DB_FIELD(XAnimParts, boneCount, DBF_BYTES, 32, XANIM_TRACK_KIND_COUNT, nullptr, 0, -1, DBCountRule(), 0),
    F_INT32(XAnimParts, framerate, 44),
    F_INT32(XAnimParts, frequency, 48),
    F_OWNED(XAnimParts, names, 52, db_type_XAnimBoneName,
            DB_CountRuleSized(0, offsetof(XAnimParts, boneCount) + XANIM_BONE_TOTAL, 1, -1, 0)),
    F_UCOUNTED(XAnimParts, dataByte, 56, db_type_raw_byte, dataByteCount),
    F_UCOUNTED(XAnimParts, dataShort, 60, db_type_short, dataShortCount),
    F_UCOUNTED(XAnimParts, dataInt, 64, db_type_int, dataIntCount),
    F_OWNED(XAnimParts, randomDataShort, 68, db_type_short, COUNT_FIELD(XAnimParts, randomDataShortCount, 0)),
    F_OWNED(XAnimParts, randomDataByte, 72, db_type_raw_byte,
            COUNT_FIELD(XAnimParts, randomDataByteCount, 0)),
    F_OWNED(XAnimParts, randomDataInt, 76, db_type_int, COUNT_FIELD(XAnimParts, randomDataIntCount, 0)),
    F_OWNED(XAnimParts, indices, 80, db_type_ushort, COUNT_FIELD(XAnimParts, indexCount, 0)),
    F_UCOUNTED(XAnimParts, notify, 84, db_type_XAnimNotifyInfo, notifyCount),
    DB_FIELD(XAnimParts, deltaPart, DBF_PTR, 88, 1, nullptr, DBF_UNKNOWN, -1, DBCountRule(), 0),
};

// Tracks whose counts or frame tables do not fit their streams are refused before anything decodes them.
void DB_XAnimPartsLoaded(uint8_t* native)
{
    XAnimCheckParts((const XAnimParts*)native);
}
} // namespace

DBStoredType db_type_XAnimParts = {"XAnimParts",
                                   92,
                                   4,
                                   sizeof(XAnimParts),
                                   alignof(XAnimParts),
                                   s_xanimPartsFields,
                                   (uint16_t)std::size(s_xanimPartsFields),
                                   XFILE_BLOCK_VIRTUAL,
                                   0,
                                   nullptr,
                                   DB_XAnimPartsLoaded,
                                   nullptr};

namespace
{
DBStoredType* const s_allTypes[] = {
    &db_type_char,
    &db_type_raw_byte,
    &db_type_byte4,
    &db_type_byte32,
    &db_type_int,
    &db_type_short,
    &db_type_XString,
    &db_type_alias,
    &db_type_ScriptString,
    &db_type_XAsset,
    &db_type_RawFile,
    &db_type_StringTable,
    &db_type_LocalizeEntry,
    &db_type_MapEnts,
    &db_type_PackIndexHeader,
    &db_type_PackIndexEntry,
    &db_type_PackIndex,
    &db_type_PhysPreset,
    &db_type_FxImpactEntry,
    &db_type_FxImpactTable,
    &db_type_ushort,
    &db_type_vrxPalette,
    &db_type_GfxTexture,
    &db_type_GfxImage,
    &db_type_MaterialPass,
    &db_type_MaterialTechnique,
    &db_type_MaterialTechniqueSet,
    &db_type_GfxVertexPool,
    &db_type_GfxSkinPool,
    &db_type_GfxPool,
    &db_type_XAnimBoneName,
    &db_type_XAnimNotifyInfo,
    &db_type_XAnimParts,
};

struct DBAssetStoredType
{
    XAssetType type;
    const DBStoredType* stored;
};

const DBAssetStoredType s_assetStoredTypes[] = {
    {ASSET_TYPE_PHYSPRESET, &db_type_PhysPreset},
    {ASSET_TYPE_TECHNIQUE_SET, &db_type_MaterialTechniqueSet},
    {ASSET_TYPE_IMAGE, &db_type_GfxImage},
    {ASSET_TYPE_MAP_ENTS, &db_type_MapEnts},
    {ASSET_TYPE_LOCALIZE_ENTRY, &db_type_LocalizeEntry},
    {ASSET_TYPE_IMPACT_FX, &db_type_FxImpactTable},
    {ASSET_TYPE_RAWFILE, &db_type_RawFile},
    {ASSET_TYPE_STRINGTABLE, &db_type_StringTable},
    {ASSET_TYPE_PACK_INDEX, &db_type_PackIndex},
    {ASSET_TYPE_XANIMPARTS, &db_type_XAnimParts},
};

bool s_typesInited;

// Stored and native bytes of one field.
void DB_FieldExtent(const DBField* f, uint32_t* stored, uint32_t* native, uint32_t* storedAlign)
{
    switch (f->kind)
    {
    case DBF_INT8:
    case DBF_BYTES:
        *stored = *native = f->count;
        *storedAlign = 1;
        return;
    case DBF_INT16:
    case DBF_SCRIPT_STRING:
        *stored = *native = 2u * f->count;
        *storedAlign = 2;
        return;
    case DBF_INT32:
        *stored = *native = 4u * f->count;
        *storedAlign = 4;
        return;
    case DBF_STRING:
    case DBF_PTR:
    case DBF_ASSET:
        *stored = 4u * f->count;
        *native = (uint32_t)sizeof(void*) * f->count;
        *storedAlign = 4;
        return;
    case DBF_EMBED:
        *stored = f->type->storedSize * f->count;
        *native = f->type->nativeSize * f->count;
        *storedAlign = f->type->storedAlign;
        return;
    }
    *stored = *native = *storedAlign = 0;
}

bool DB_CheckStoredType(DBStoredType* t)
{
    if (!t->fields)
    {
        t->flags = DBT_UNKNOWN;
        return t->storedAlign && t->nativeAlign;
    }
    uint8_t flags = 0;
    // A hook or a union member needs the walk to run.
    if (t->readHook || t->loadHook || t->unionMember)
        flags |= DBT_WALK;
    bool sameLayout = t->storedSize == t->nativeSize;
    bool noSwap = true;
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        uint32_t stored, native, align;
        DB_FieldExtent(f, &stored, &native, &align);
        if (f->storedOffset + stored > t->storedSize || f->nativeOffset + native > t->nativeSize)
            return false;
        if (align > 4)
            align = 4;
        if (f->storedOffset % align)
            return false;
        for (int j = 0; j < i; ++j)
        {
            uint32_t s2, n2, a2;
            DB_FieldExtent(&t->fields[j], &s2, &n2, &a2);
            uint32_t lo = t->fields[j].storedOffset;
            if (f->storedOffset < lo + s2 && lo < f->storedOffset + stored)
                return false;
        }
        switch (f->kind)
        {
        case DBF_INT8:
        case DBF_BYTES:
            break;
        case DBF_INT16:
        case DBF_INT32:
            noSwap = false;
            break;
        case DBF_EMBED:
            if (!(f->type->flags & DBT_SAME_LAYOUT))
                sameLayout = false;
            if (!(f->type->flags & DBT_NO_SWAP))
                noSwap = false;
            if (f->type->flags & DBT_WALK)
                flags |= DBT_WALK;
            break;
        case DBF_SCRIPT_STRING:
            noSwap = false;
            flags |= DBT_WALK;
            break;
        case DBF_STRING:
        case DBF_PTR:
        case DBF_ASSET:
            sameLayout = false;
            flags |= DBT_WALK;
            break;
        }
        if (f->storedOffset != f->nativeOffset)
            sameLayout = false;
    }
    if (sameLayout)
        flags |= DBT_SAME_LAYOUT;
    if (sameLayout && noSwap)
        flags |= DBT_NO_SWAP;
    if (t == &db_type_char)
        flags |= DBT_STRING;
    // A native record must not need more than twice its stored bytes, or the native blocks overflow.
    if (t->nativeSize > 2 * t->storedSize || t->storedAlign == 0 || t->nativeAlign == 0)
        return false;
    t->flags = flags;
    return true;
}
} // namespace

const DBStoredType* DB_GetAssetStoredType(int type)
{
    for (const DBAssetStoredType& a : s_assetStoredTypes)
        if (a.type == type)
            return a.stored;
    return nullptr;
}

void DB_InitStoredTypes()
{
    if (s_typesInited)
        return;
    // The list is in dependency order: an embedded type comes before the types that embed it.
    for (DBStoredType* t : s_allTypes)
    {
        if (!DB_CheckStoredType(t))
            Sys_Error("Stored layout of '%s' does not fit its size of %u bytes", t->name, t->storedSize);
    }
    s_typesInited = true;
}

namespace
{
int64_t DB_CountValue(const uint8_t* at, uint8_t size)
{
    if (size == 1)
        return *at;
    if (size == 2)
    {
        uint16_t v;
        __builtin_memcpy(&v, at, 2);
        return v;
    }
    int32_t v;
    __builtin_memcpy(&v, at, 4);
    return v;
}
} // namespace

int64_t DB_FieldCount(const DBField* field, const void* base)
{
    const DBCountRule& rule = field->countRule;
    if (rule.fieldA < 0)
        return rule.constant;
    const uint8_t* bytes = (const uint8_t*)base;
    int64_t a = DB_CountValue(bytes + rule.fieldA, rule.sizeA), b = 1;
    if (rule.fieldB >= 0)
        b = DB_CountValue(bytes + rule.fieldB, rule.sizeB);
    if (a < 0 || b < 0)
        return -1;
    // A file's counts can multiply past 64 bits: anything beyond what a block can hold reads as just
    // too large, which the callers refuse.
    __int128 count = (__int128)a * b * (rule.constant ? rule.constant : 1) + rule.add;
    if (count < 0)
        return -1;
    return count > (__int128)0x100000000ll ? 0x100000000ll : (int64_t)count;
}

void DB_ConvertStoredRecord(const uint8_t* s, uint8_t* n, const DBStoredType* t)
{
    for (int i = 0; i < t->fieldCount; ++i)
    {
        const DBField* f = &t->fields[i];
        const uint8_t* sp = s + f->storedOffset;
        uint8_t* np = n + f->nativeOffset;
        for (int k = 0; k < f->count; ++k)
        {
            switch (f->kind)
            {
            case DBF_INT8:
            case DBF_BYTES:
                if (k == 0)
                    __builtin_memcpy(np, sp, f->count);
                break;
            case DBF_INT16:
            case DBF_SCRIPT_STRING:
            {
                uint16_t v = (uint16_t)(sp[2 * k] << 8 | sp[2 * k + 1]);
                __builtin_memcpy(np + 2 * k, &v, 2);
                break;
            }
            case DBF_INT32:
            {
                const uint8_t* p = sp + 4 * k;
                uint32_t v = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
                __builtin_memcpy(np + 4 * k, &v, 4);
                break;
            }
            case DBF_STRING:
            case DBF_PTR:
            case DBF_ASSET:
            {
                const uint8_t* p = sp + 4 * k;
                uintptr_t code = (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
                __builtin_memcpy(np + sizeof(void*) * k, &code, sizeof(code));
                break;
            }
            case DBF_EMBED:
                DB_ConvertStoredRecord(sp + k * f->type->storedSize, np + k * f->type->nativeSize, f->type);
                break;
            }
        }
    }
}
