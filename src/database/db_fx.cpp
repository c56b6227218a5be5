// The stored layout of effect definitions with their element definitions, samples, visuals and trails,
// and the loader's checks on what the effects system takes on trust: element types and the visuals
// their type reads, sample and visual counts against their arrays, element counts, atlas sizes, trail
// vertices and indices, finite values and positive spacings of loops, emission and trail points.
#include "database/db_fields.h"

#include "core/com_print.h"
#include "database/db_local.h"
#include "effects/fx_system.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#define FX_FIELD(T, member, kind_, so, count_, type_, flags_, rule_, asset_)                                 \
    DBField                                                                                                  \
    {                                                                                                        \
#member, kind_, so, (uint16_t)offsetof(T, member), count_, type_, flags_, -1, rule_, asset_          \
    }
#define X_INT8N(T, member, so, n) FX_FIELD(T, member, DBF_INT8, so, n, nullptr, 0, {}, 0)
#define X_INT16(T, member, so) FX_FIELD(T, member, DBF_INT16, so, 1, nullptr, 0, {}, 0)
#define X_INT32(T, member, so) FX_FIELD(T, member, DBF_INT32, so, 1, nullptr, 0, {}, 0)
#define X_INT32N(T, member, so, n) FX_FIELD(T, member, DBF_INT32, so, n, nullptr, 0, {}, 0)
#define X_BYTES(T, member, so, n) FX_FIELD(T, member, DBF_BYTES, so, n, nullptr, 0, {}, 0)
#define X_STRING(T, member, so) FX_FIELD(T, member, DBF_STRING, so, 1, nullptr, 0, {}, 0)
#define X_ASSET(T, member, so, n, assetType_)                                                                \
    FX_FIELD(T, member, DBF_ASSET, so, n, nullptr, 0, {}, assetType_)
// An FxEffectDefRef: stored as the effect's name, loaded as the definition of that name.
#define X_EFFECT_REF(T, member, so)                                                                          \
    FX_FIELD(T, member, DBF_STRING, so, 1, nullptr, DBF_ASSET_NAME, {}, ASSET_TYPE_FX)
// An owned array whose count a function gives.
#define X_OWNED_COUNTED(T, member, so, type_, countFn)                                                       \
    FX_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED, (DBCountRule{0, -1, -1, 0, 0, 0, 0, 0, countFn}), \
             0)
// An owned array of an unsigned byte count of the record, plus add.
#define X_OWNED_BYTE_COUNT(T, member, so, type_, countMember, add_)                                          \
    FX_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED,                                                   \
             (DBCountRule{0, (int16_t)offsetof(T, countMember), -1, add_, 1, 0}), 0)
#define X_OWNED_ONE(T, member, so, type_)                                                                    \
    FX_FIELD(T, member, DBF_PTR, so, 1, &type_, DBF_OWNED, (DBCountRule{1, -1, -1, 0, 0, 0}), 0)

#define FX_TYPE(name_, storedSize_, T, fields_, push_, read_, loaded_)                                       \
    DBStoredType                                                                                             \
    {                                                                                                        \
        name_, storedSize_, 4, sizeof(T), alignof(T), fields_, (uint16_t)std::size(fields_), push_, 0,       \
            read_, loaded_, nullptr                                                                          \
    }

namespace
{
// Element definitions past this index cannot be named by a live element, which keeps its index in a byte;
// trails keep theirs in a signed byte.
constexpr int FX_ELEM_DEF_LIMIT = 256;
constexpr int FX_TRAIL_DEF_INDEX_LIMIT = 128;
// The atlas has 1 << colIndexBits columns and 1 << rowIndexBits rows, and the signed 16-bit entryCount
// counts its frames.
constexpr int FX_ATLAS_INDEX_BITS_LIMIT = 15;

// What a load is walking, so that a refusal can name the effect and the field. Each definition's read
// hook starts it over.
struct DBFxLoadState
{
    const FxEffectDef* def;
    int elemIndex; // the element definition being walked, -1 before the first
};
DBFxLoadState s_fxLoad;

[[noreturn]] __attribute__((format(printf, 1, 2))) void DB_RefuseEffectField(const char* format, ...)
{
    char field[96];
    va_list args;
    va_start(args, format);
    vsnprintf(field, sizeof(field), format, args);
    va_end(args);
    DB_RefuseAssetField("effect", s_fxLoad.def && s_fxLoad.def->name ? s_fxLoad.def->name : "", field);
}

float DB_StoredFloat(const uint8_t* at)
{
    uint32_t bits = DB_StoredU32(at);
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

bool DB_IsFiniteBits(uint32_t bits)
{
    return (bits & 0x7F800000u) != 0x7F800000u;
}

bool DB_AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        uint32_t bits;
        memcpy(&bits, &values[i], sizeof(bits));
        if (!DB_IsFiniteBits(bits))
            return false;
    }
    return true;
}

// ---- samples, visuals, trails ----------------------------------------------------------------------------

// A velocity sample is 24 floats, read and checked as such.
static_assert(sizeof(FxElemVelStateSample) == 24 * sizeof(float));

const DBField s_velStateSampleFields[] = {X_INT32N(FxElemVelStateSample, local, 0, 24)};

const DBField s_visualStateFields[] = {
    X_BYTES(FxElemVisualState, color, 0, 4),      X_INT32(FxElemVisualState, rotationDelta, 4),
    X_INT32(FxElemVisualState, rotationTotal, 8), X_INT32N(FxElemVisualState, size, 12, 2),
    X_INT32(FxElemVisualState, scale, 20),
};
} // namespace

DBStoredType db_type_FxElemVelStateSample =
    FX_TYPE("FxElemVelStateSample", 96, FxElemVelStateSample, s_velStateSampleFields, -1, nullptr, nullptr);
DBStoredType db_type_FxElemVisualState =
    FX_TYPE("FxElemVisualState", 24, FxElemVisualState, s_visualStateFields, -1, nullptr, nullptr);

namespace
{
const DBField s_visStateSampleFields[] = {
    FX_FIELD(FxElemVisStateSample, base, DBF_EMBED, 0, 1, &db_type_FxElemVisualState, 0, {}, 0),
    FX_FIELD(FxElemVisStateSample, amplitude, DBF_EMBED, 24, 1, &db_type_FxElemVisualState, 0, {}, 0),
};

const DBField s_markVisualsFields[] = {X_ASSET(FxElemMarkVisuals, materials, 0, 2, ASSET_TYPE_MATERIAL)};

// One FxElemVisuals, by the member its element's type chooses.
const DBField s_visualsMaterialFields[] = {X_ASSET(FxElemVisuals, material, 0, 1, ASSET_TYPE_MATERIAL)};
const DBField s_visualsModelFields[] = {X_ASSET(FxElemVisuals, model, 0, 1, ASSET_TYPE_XMODEL)};
const DBField s_visualsEffectFields[] = {X_EFFECT_REF(FxElemVisuals, effectDef.name, 0)};
const DBField s_visualsSoundFields[] = {X_STRING(FxElemVisuals, soundName, 0)};
} // namespace

DBStoredType db_type_FxElemVisStateSample =
    FX_TYPE("FxElemVisStateSample", 48, FxElemVisStateSample, s_visStateSampleFields, -1, nullptr, nullptr);
DBStoredType db_type_FxElemMarkVisuals =
    FX_TYPE("FxElemMarkVisuals", 8, FxElemMarkVisuals, s_markVisualsFields, -1, nullptr, nullptr);

namespace
{
DBStoredType s_visualsMaterial =
    FX_TYPE("FxElemVisuals", 4, FxElemVisuals, s_visualsMaterialFields, -1, nullptr, nullptr);
DBStoredType s_visualsModel =
    FX_TYPE("FxElemVisuals", 4, FxElemVisuals, s_visualsModelFields, -1, nullptr, nullptr);
DBStoredType s_visualsEffect =
    FX_TYPE("FxElemVisuals", 4, FxElemVisuals, s_visualsEffectFields, -1, nullptr, nullptr);
DBStoredType s_visualsSound =
    FX_TYPE("FxElemVisuals", 4, FxElemVisuals, s_visualsSoundFields, -1, nullptr, nullptr);
// Lights show nothing of their own: the stored word is not read.
DBStoredType s_visualsNone = {"FxElemVisuals",
                              4,
                              4,
                              sizeof(FxElemVisuals),
                              alignof(FxElemVisuals),
                              s_visualsSoundFields,
                              0,
                              -1,
                              0,
                              nullptr,
                              nullptr,
                              nullptr};

// Negative counts are refused before the counts size anything.
void DB_FxTrailDefRead(uint8_t* native)
{
    const FxTrailDef* trail = (const FxTrailDef*)native;
    if (trail->vertCount < 0)
        DB_RefuseEffectField("elemDefs[%d].trailDef.vertCount", s_fxLoad.elemIndex);
    if (trail->indCount < 0)
        DB_RefuseEffectField("elemDefs[%d].trailDef.indCount", s_fxLoad.elemIndex);
    // The number of points laid along a trail divides by the split distance.
    if (trail->splitDist <= 0)
        DB_RefuseEffectField("elemDefs[%d].trailDef.splitDist", s_fxLoad.elemIndex);
}

void DB_FxTrailDefLoaded(uint8_t* native)
{
    const FxTrailDef* trail = (const FxTrailDef*)native;
    if (trail->vertCount > 0 && !trail->verts)
        DB_RefuseEffectField("elemDefs[%d].trailDef.verts", s_fxLoad.elemIndex);
    if (trail->indCount > 0 && !trail->inds)
        DB_RefuseEffectField("elemDefs[%d].trailDef.inds", s_fxLoad.elemIndex);
    for (int i = 0; i < trail->vertCount; ++i)
    {
        const FxTrailVertex& v = trail->verts[i];
        if (!DB_AllFinite(v.pos, 2) || !DB_AllFinite(v.normal, 2) || !DB_AllFinite(&v.texCoord, 1))
            DB_RefuseEffectField("elemDefs[%d].trailDef.verts[%d]", s_fxLoad.elemIndex, i);
    }
    // The trail's drawing indexes its vertices by these.
    for (int i = 0; i < trail->indCount; ++i)
        if (trail->inds[i] >= trail->vertCount)
            DB_RefuseEffectField("elemDefs[%d].trailDef.inds[%d]", s_fxLoad.elemIndex, i);
}

const DBField s_trailVertexFields[] = {
    X_INT32N(FxTrailVertex, pos, 0, 2),
    X_INT32N(FxTrailVertex, normal, 8, 2),
    X_INT32(FxTrailVertex, texCoord, 16),
};
} // namespace

DBStoredType db_type_FxTrailVertex =
    FX_TYPE("FxTrailVertex", 20, FxTrailVertex, s_trailVertexFields, -1, nullptr, nullptr);

namespace
{
const DBField s_trailDefFields[] = {
    X_INT32(FxTrailDef, scrollTimeMsec, 0),
    X_INT32(FxTrailDef, repeatDist, 4),
    X_INT32(FxTrailDef, splitDist, 8),
    X_INT32(FxTrailDef, vertCount, 12),
    FX_FIELD(FxTrailDef, verts, DBF_PTR, 16, 1, &db_type_FxTrailVertex, DBF_OWNED,
             (DBCountRule{0, (int16_t)offsetof(FxTrailDef, vertCount), -1, 0, 0, 0}), 0),
    X_INT32(FxTrailDef, indCount, 20),
    FX_FIELD(FxTrailDef, inds, DBF_PTR, 24, 1, &db_type_ushort, DBF_OWNED,
             (DBCountRule{0, (int16_t)offsetof(FxTrailDef, indCount), -1, 0, 0, 0}), 0),
};
} // namespace

DBStoredType db_type_FxTrailDef =
    FX_TYPE("FxTrailDef", 28, FxTrailDef, s_trailDefFields, -1, DB_FxTrailDefRead, DB_FxTrailDefLoaded);

// ---- element definitions -----------------------------------------------------------------------------

namespace
{
// Stored offsets of the element definition that the checks read before anything is converted.
constexpr int ELEM_STORED_FLAGS = 0;
constexpr int ELEM_STORED_INTERVAL = 4;
constexpr int ELEM_STORED_SPAWN_DELAY = 40;
constexpr int ELEM_STORED_LIFE_SPAN = 48;
constexpr int64_t FX_ELEM_MSEC_LIMIT = 1 << 28;
constexpr int ELEM_STORED_ATLAS_COL_BITS = 172;
constexpr int ELEM_STORED_ATLAS_ROW_BITS = 173;
constexpr int ELEM_STORED_TYPE = 180;
constexpr int ELEM_STORED_VISUAL_COUNT = 181;
constexpr int ELEM_STORED_VEL_INTERVALS = 182;
constexpr int ELEM_STORED_VEL_SAMPLES = 184;
constexpr int ELEM_STORED_VIS_SAMPLES = 188;
constexpr int ELEM_STORED_VISUALS = 192;
constexpr int ELEM_STORED_EFFECT_EMITTED = 228;
constexpr int ELEM_STORED_EMIT_DIST = 232;
constexpr int ELEM_STORED_TRAIL_DEF = 248;

// The float fields of an element definition, as stored.
struct DBFxFloatField
{
    int storedOffset;
    int count;
    const char* name;
};
const DBFxFloatField s_elemFloatFields[] = {
    {12, 2, "spawnRange"},        {20, 2, "fadeInRange"},
    {28, 2, "fadeOutRange"},      {36, 1, "spawnFrustumCullRadius"},
    {56, 6, "spawnOrigin"},       {80, 2, "spawnOffsetRadius"},
    {88, 2, "spawnOffsetHeight"}, {96, 6, "spawnAngles"},
    {120, 6, "angularVelocity"},  {144, 2, "initialRotation"},
    {152, 2, "gravity"},          {160, 2, "reflectionFactor"},
    {176, 1, "windInfluence"},    {196, 3, "collMins"},
    {208, 3, "collMaxs"},         {232, 2, "emitDist"},
    {240, 2, "emitDistVariance"},
};

// Which member of the visuals the element's type reads.
enum DBFxVisualsKind
{
    FX_VISUALS_MATERIAL,
    FX_VISUALS_MODEL,
    FX_VISUALS_EFFECT,
    FX_VISUALS_SOUND,
    FX_VISUALS_NONE,
    FX_VISUALS_KIND_COUNT,
};

DBFxVisualsKind DB_FxVisualsKind(int elemType)
{
    switch (elemType)
    {
    case FX_ELEM_TYPE_MODEL:
        return FX_VISUALS_MODEL;
    case FX_ELEM_TYPE_RUNNER:
        return FX_VISUALS_EFFECT;
    case FX_ELEM_TYPE_SOUND:
        return FX_VISUALS_SOUND;
    case FX_ELEM_TYPE_OMNI_LIGHT:
    case FX_ELEM_TYPE_SPOT_LIGHT:
        return FX_VISUALS_NONE;
    default:
        return FX_VISUALS_MATERIAL;
    }
}

void DB_FxElemDefLoaded(uint8_t* native)
{
    const FxElemDef* elem = (const FxElemDef*)native;
    const int e = s_fxLoad.elemIndex;
    for (int i = 0; elem->velSamples && i <= elem->velIntervalCount; ++i)
        if (!DB_AllFinite((const float*)&elem->velSamples[i], 24))
            DB_RefuseEffectField("elemDefs[%d].velSamples[%d]", e, i);
    for (int i = 0; elem->visSamples && i <= elem->visStateIntervalCount; ++i)
    {
        const FxElemVisualState* states[2] = {&elem->visSamples[i].base, &elem->visSamples[i].amplitude};
        for (const FxElemVisualState* s : states)
            if (!DB_AllFinite(&s->rotationDelta, 1) || !DB_AllFinite(&s->rotationTotal, 1) ||
                !DB_AllFinite(s->size, 2) || !DB_AllFinite(&s->scale, 1))
                DB_RefuseEffectField("elemDefs[%d].visSamples[%d]", e, i);
    }
    // Every visual of the count is drawn or played as it is.
    DBFxVisualsKind kind = DB_FxVisualsKind(elem->elemType);
    if (elem->elemType != FX_ELEM_TYPE_DECAL && kind != FX_VISUALS_NONE && elem->visualCount > 1)
        for (int i = 0; i < elem->visualCount; ++i)
            if (!elem->visuals.array[i].anonymous)
                DB_RefuseEffectField("elemDefs[%d].visuals[%d]", e, i);
}

// The fields of an element definition, with its visuals in the form its type and count give them.
#define ELEM_FIELDS(visualsField)                                                                            \
    X_INT32(FxElemDef, flags, 0), X_INT32N(FxElemDef, spawn.looping.intervalMsec, 4, 2),                     \
        X_INT32N(FxElemDef, spawnRange, 12, 2), X_INT32N(FxElemDef, fadeInRange, 20, 2),                     \
        X_INT32N(FxElemDef, fadeOutRange, 28, 2), X_INT32(FxElemDef, spawnFrustumCullRadius, 36),            \
        X_INT32N(FxElemDef, spawnDelayMsec, 40, 2), X_INT32N(FxElemDef, lifeSpanMsec, 48, 2),                \
        X_INT32N(FxElemDef, spawnOrigin, 56, 6), X_INT32N(FxElemDef, spawnOffsetRadius, 80, 2),              \
        X_INT32N(FxElemDef, spawnOffsetHeight, 88, 2), X_INT32N(FxElemDef, spawnAngles, 96, 6),              \
        X_INT32N(FxElemDef, angularVelocity, 120, 6), X_INT32N(FxElemDef, initialRotation, 144, 2),          \
        X_INT32N(FxElemDef, gravity, 152, 2), X_INT32N(FxElemDef, reflectionFactor, 160, 2),                 \
        X_INT8N(FxElemDef, atlas.behavior, 168, 6), X_INT16(FxElemDef, atlas.entryCount, 174),               \
        X_INT32(FxElemDef, windInfluence, 176), X_INT8N(FxElemDef, elemType, 180, 4),                        \
        X_OWNED_BYTE_COUNT(FxElemDef, velSamples, 184, db_type_FxElemVelStateSample, velIntervalCount, 1),   \
        X_OWNED_BYTE_COUNT(FxElemDef, visSamples, 188, db_type_FxElemVisStateSample, visStateIntervalCount,  \
                           1),                                                                               \
        visualsField, X_INT32N(FxElemDef, collMins, 196, 3), X_INT32N(FxElemDef, collMaxs, 208, 3),          \
        X_EFFECT_REF(FxElemDef, effectOnImpact.name, 220), X_EFFECT_REF(FxElemDef, effectOnDeath.name, 224), \
        X_EFFECT_REF(FxElemDef, effectEmitted.name, 228), X_INT32N(FxElemDef, emitDist, 232, 2),             \
        X_INT32N(FxElemDef, emitDistVariance, 240, 2),                                                       \
        X_OWNED_ONE(FxElemDef, trailDef, 248, db_type_FxTrailDef), X_INT8N(FxElemDef, sortOrder, 252, 4)

#define ELEM_ARRAY_FIELD(type_) X_OWNED_BYTE_COUNT(FxElemDef, visuals.array, 192, type_, visualCount, 0)

const DBField s_elemInlineMaterialFields[] = {
    ELEM_FIELDS(X_ASSET(FxElemDef, visuals.instance.material, 192, 1, ASSET_TYPE_MATERIAL))};
const DBField s_elemInlineModelFields[] = {
    ELEM_FIELDS(X_ASSET(FxElemDef, visuals.instance.model, 192, 1, ASSET_TYPE_XMODEL))};
const DBField s_elemInlineEffectFields[] = {
    ELEM_FIELDS(X_EFFECT_REF(FxElemDef, visuals.instance.effectDef.name, 192))};
const DBField s_elemInlineSoundFields[] = {ELEM_FIELDS(X_STRING(FxElemDef, visuals.instance.soundName, 192))};
// Lights: the stored word at 192 is not read.
const DBField s_elemInlineNoneFields[] = {ELEM_FIELDS(X_BYTES(FxElemDef, visuals, 192, 0))};
const DBField s_elemArrayMaterialFields[] = {ELEM_FIELDS(ELEM_ARRAY_FIELD(s_visualsMaterial))};
const DBField s_elemArrayModelFields[] = {ELEM_FIELDS(ELEM_ARRAY_FIELD(s_visualsModel))};
const DBField s_elemArrayEffectFields[] = {ELEM_FIELDS(ELEM_ARRAY_FIELD(s_visualsEffect))};
const DBField s_elemArraySoundFields[] = {ELEM_FIELDS(ELEM_ARRAY_FIELD(s_visualsSound))};
const DBField s_elemArrayNoneFields[] = {ELEM_FIELDS(ELEM_ARRAY_FIELD(s_visualsNone))};
const DBField s_elemMarkFields[] = {ELEM_FIELDS(
    X_OWNED_BYTE_COUNT(FxElemDef, visuals.markArray, 192, db_type_FxElemMarkVisuals, visualCount, 0))};
static_assert(std::size(s_elemInlineMaterialFields) == std::size(s_elemMarkFields));

#define ELEM_MEMBER(fields_) FX_TYPE("FxElemDef", 256, FxElemDef, fields_, -1, nullptr, DB_FxElemDefLoaded)
DBStoredType s_elemInline[FX_VISUALS_KIND_COUNT] = {
    ELEM_MEMBER(s_elemInlineMaterialFields), ELEM_MEMBER(s_elemInlineModelFields),
    ELEM_MEMBER(s_elemInlineEffectFields),   ELEM_MEMBER(s_elemInlineSoundFields),
    ELEM_MEMBER(s_elemInlineNoneFields),
};
DBStoredType s_elemArray[FX_VISUALS_KIND_COUNT] = {
    ELEM_MEMBER(s_elemArrayMaterialFields), ELEM_MEMBER(s_elemArrayModelFields),
    ELEM_MEMBER(s_elemArrayEffectFields),   ELEM_MEMBER(s_elemArraySoundFields),
    ELEM_MEMBER(s_elemArrayNoneFields),
};
DBStoredType s_elemMark = ELEM_MEMBER(s_elemMarkFields);

const DBStoredType* DB_FxElemMember(int elemType, int visualCount)
{
    if (elemType == FX_ELEM_TYPE_DECAL)
        return &s_elemMark;
    DBFxVisualsKind kind = DB_FxVisualsKind(elemType);
    return visualCount > 1 ? &s_elemArray[kind] : &s_elemInline[kind];
}

// The checks of one element definition's stored bytes, before any of its counts sizes anything.
void DB_CheckStoredElemDef(const uint8_t* record, int index)
{
    const int elemType = record[ELEM_STORED_TYPE];
    const int visualCount = record[ELEM_STORED_VISUAL_COUNT];
    const int32_t flags = (int32_t)DB_StoredU32(record + ELEM_STORED_FLAGS);
    if (elemType >= FX_ELEM_TYPE_COUNT)
        DB_RefuseEffectField("elemDefs[%d].elemType", index);
    if (elemType == FX_ELEM_TYPE_TRAIL && index >= FX_TRAIL_DEF_INDEX_LIMIT)
        DB_RefuseEffectField("elemDefs[%d].elemType", index);
    for (const DBFxFloatField& f : s_elemFloatFields)
        for (int k = 0; k < f.count; ++k)
            if (!DB_IsFiniteBits(DB_StoredU32(record + f.storedOffset + 4 * k)))
                DB_RefuseEffectField("elemDefs[%d].%s", index, f.name);
    if (visualCount > 0 && DB_FxVisualsKind(elemType) != FX_VISUALS_NONE &&
        !DB_StoredU32(record + ELEM_STORED_VISUALS))
        DB_RefuseEffectField("elemDefs[%d].visualCount", index);
    // The velocity graphs are read at two neighbouring samples.
    if (flags & (FX_ELEM_USE_VELOCITY_LOCAL | FX_ELEM_USE_VELOCITY_WORLD))
    {
        if (record[ELEM_STORED_VEL_INTERVALS] == 0)
            DB_RefuseEffectField("elemDefs[%d].velIntervalCount", index);
        if (!DB_StoredU32(record + ELEM_STORED_VEL_SAMPLES))
            DB_RefuseEffectField("elemDefs[%d].velSamples", index);
    }
    // Everything that is drawn reads its visual state.
    if (elemType <= FX_ELEM_TYPE_SPOT_LIGHT && !DB_StoredU32(record + ELEM_STORED_VIS_SAMPLES))
        DB_RefuseEffectField("elemDefs[%d].visSamples", index);
    if (record[ELEM_STORED_ATLAS_COL_BITS] > FX_ATLAS_INDEX_BITS_LIMIT)
        DB_RefuseEffectField("elemDefs[%d].atlas.colIndexBits", index);
    if (record[ELEM_STORED_ATLAS_COL_BITS] + record[ELEM_STORED_ATLAS_ROW_BITS] > FX_ATLAS_INDEX_BITS_LIMIT)
        DB_RefuseEffectField("elemDefs[%d].atlas.rowIndexBits", index);
    // The loop index divides by the interval.
    if (s_fxLoad.def && index < s_fxLoad.def->elemDefCountLooping &&
        (int32_t)DB_StoredU32(record + ELEM_STORED_INTERVAL) <= 0)
        DB_RefuseEffectField("elemDefs[%d].spawn.looping.intervalMsec", index);
    // A one-shot spawns its count at once, one after another: a count no element pool could hold would
    // only stall the spawn.
    if (s_fxLoad.def && index >= s_fxLoad.def->elemDefCountLooping)
    {
        const int32_t base = (int32_t)DB_StoredU32(record + ELEM_STORED_INTERVAL);
        const int32_t amplitude = (int32_t)DB_StoredU32(record + ELEM_STORED_INTERVAL + 4);
        if (base < 0 || amplitude < 0 || int64_t(base) + amplitude > FX_ELEM_LIMIT)
            DB_RefuseEffectField("elemDefs[%d].spawn.oneShot.count", index);
    }
    // Element times are milliseconds in an int: a delay or life past about three days would carry an
    // element's start or end out of its range.
    for (const auto& [offset, field] : {std::pair{ELEM_STORED_SPAWN_DELAY, "spawnDelayMsec"},
                                        std::pair{ELEM_STORED_LIFE_SPAN, "lifeSpanMsec"}})
    {
        const int64_t base = (int32_t)DB_StoredU32(record + offset);
        const int64_t amplitude = (int32_t)DB_StoredU32(record + offset + 4);
        if ((base < 0 ? -base : base) + (amplitude < 0 ? -amplitude : amplitude) > FX_ELEM_MSEC_LIMIT)
            DB_RefuseEffectField("elemDefs[%d].%s", index, field);
    }
    // The distance to the next emitted effect must grow.
    if (DB_StoredU32(record + ELEM_STORED_EFFECT_EMITTED) &&
        !(DB_StoredFloat(record + ELEM_STORED_EMIT_DIST) +
              DB_StoredFloat(record + ELEM_STORED_EMIT_DIST + 4) >
          0.0f))
        DB_RefuseEffectField("elemDefs[%d].emitDist", index);
    if (elemType == FX_ELEM_TYPE_TRAIL && !DB_StoredU32(record + ELEM_STORED_TRAIL_DEF))
        DB_RefuseEffectField("elemDefs[%d].trailDef", index);
}

const DBStoredType* DB_FxElemDefMember(const uint8_t* record, bool stored)
{
    if (!stored)
    {
        const FxElemDef* elem = (const FxElemDef*)record;
        return DB_FxElemMember(elem->elemType, elem->visualCount);
    }
    int index = ++s_fxLoad.elemIndex;
    DB_CheckStoredElemDef(record, index);
    return DB_FxElemMember(record[ELEM_STORED_TYPE], record[ELEM_STORED_VISUAL_COUNT]);
}

// Stored as it is; the member converts it.
const DBField s_elemDefBytes[] = {X_BYTES(FxElemDef, flags, 0, 256)};
} // namespace

DBStoredType db_type_FxElemDef = {
    "FxElemDef", 256, 4, sizeof(FxElemDef), alignof(FxElemDef), s_elemDefBytes, 1, -1, 0, nullptr, nullptr,
    nullptr,     0,   0, DB_FxElemDefMember};

// ---- effect definitions -------------------------------------------------------------------------------

namespace
{
void DB_FxEffectDefRead(uint8_t* native)
{
    s_fxLoad.def = (const FxEffectDef*)native;
    s_fxLoad.elemIndex = -1;
}

// The element array holds the three groups one after the other.
void DB_CheckElemDefCounts(const FxEffectDef* def)
{
    if (def->elemDefCountLooping < 0)
        DB_RefuseEffectField("elemDefCountLooping");
    if (def->elemDefCountOneShot < 0)
        DB_RefuseEffectField("elemDefCountOneShot");
    if (def->elemDefCountEmission < 0)
        DB_RefuseEffectField("elemDefCountEmission");
    int64_t total = (int64_t)def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
    if (total > FX_ELEM_DEF_LIMIT)
        DB_RefuseEffectField("elemDefs");
}

// Called only when the elements are stored: the name and the counts are loaded by then.
int64_t DB_FxElemDefCount(const void* base)
{
    const FxEffectDef* def = (const FxEffectDef*)base;
    if (def == s_fxLoad.def)
        DB_CheckElemDefCounts(def);
    return (int64_t)def->elemDefCountLooping + def->elemDefCountOneShot + def->elemDefCountEmission;
}

void DB_FxEffectDefLoaded(uint8_t* native)
{
    const FxEffectDef* def = (const FxEffectDef*)native;
    s_fxLoad.def = def;
    DB_CheckElemDefCounts(def);
    if (!def->elemDefs && FX_ElemDefCountTotal(def) > 0)
        DB_RefuseEffectField("elemDefs");
}

const DBField s_effectDefFields[] = {
    X_STRING(FxEffectDef, name, 0),
    X_INT32(FxEffectDef, flags, 4),
    X_INT32(FxEffectDef, totalSize, 8),
    X_INT32(FxEffectDef, msecLoopingLife, 12),
    X_INT32(FxEffectDef, elemDefCountLooping, 16),
    X_INT32(FxEffectDef, elemDefCountOneShot, 20),
    X_INT32(FxEffectDef, elemDefCountEmission, 24),
    X_INT8N(FxEffectDef, efPriority, 28, 1),
    X_OWNED_COUNTED(FxEffectDef, elemDefs, 32, db_type_FxElemDef, DB_FxElemDefCount),
};
} // namespace

DBStoredType db_type_FxEffectDef = FX_TYPE("FxEffectDef", 36, FxEffectDef, s_effectDefFields,
                                           XFILE_BLOCK_VIRTUAL, DB_FxEffectDefRead, DB_FxEffectDefLoaded);

namespace
{
DBStoredType* const s_fxTypes[] = {
    &db_type_FxElemVelStateSample,
    &db_type_FxElemVisualState,
    &db_type_FxElemVisStateSample,
    &db_type_FxElemMarkVisuals,
    &s_visualsMaterial,
    &s_visualsModel,
    &s_visualsEffect,
    &s_visualsSound,
    &s_visualsNone,
    &db_type_FxTrailVertex,
    &db_type_FxTrailDef,
    &s_elemInline[0],
    &s_elemInline[1],
    &s_elemInline[2],
    &s_elemInline[3],
    &s_elemInline[4],
    &s_elemArray[0],
    &s_elemArray[1],
    &s_elemArray[2],
    &s_elemArray[3],
    &s_elemArray[4],
    &s_elemMark,
    &db_type_FxElemDef,
    &db_type_FxEffectDef,
};
} // namespace

DBStoredType* const* DB_FxStoredTypes(int* count)
{
    *count = (int)std::size(s_fxTypes);
    return s_fxTypes;
}
