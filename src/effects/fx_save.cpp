// The effects system in the client save: the definition table, the system and buffer images in the
// stored layout of a 32-bit big-endian machine, and the physics bodies of the effects' model elements.
// A restore reads the whole stream into a scratch system, checks every handle, list and position the
// effects code indexes with, and only then replaces the live system.
#include "effects/fx_system.h"

#include "core/com_print.h"
#include "core/memfile.h"
#include "database/database.h"
#include "database/xasset.h"
#include "game_physics/phys_geom.h"
#include "game_physics/phys_object.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace
{
// ---- stored sizes and the fixed values of the pointer members ----

constexpr int FX_STORED_CAMERA_BYTES = 176;
constexpr int FX_STORED_SYSTEM_BYTES = 2608;
constexpr int FX_STORED_EFFECT_BYTES = 180;
constexpr int FX_STORED_ELEM_BYTES = 40;
constexpr int FX_STORED_TRAIL_BYTES = 8;
constexpr int FX_STORED_TRAILELEM_BYTES = 32;
constexpr int FX_STORED_BLOCKER_BYTES = 16;
constexpr int FX_STORED_VISSTATE_BYTES = 2064;

constexpr int FX_STORED_EFFECTS_AT = 0;
constexpr int FX_STORED_ELEMS_AT = FX_STORED_EFFECTS_AT + FX_EFFECT_LIMIT * FX_STORED_EFFECT_BYTES;
constexpr int FX_STORED_TRAILS_AT = FX_STORED_ELEMS_AT + FX_ELEM_LIMIT * FX_STORED_ELEM_BYTES;
constexpr int FX_STORED_TRAILELEMS_AT = FX_STORED_TRAILS_AT + FX_TRAIL_LIMIT * FX_STORED_TRAIL_BYTES;
constexpr int FX_STORED_VISSTATE_AT =
    FX_STORED_TRAILELEMS_AT + FX_TRAILELEM_LIMIT * FX_STORED_TRAILELEM_BYTES;
constexpr int FX_STORED_DEFERRED_AT = FX_STORED_VISSTATE_AT + 2 * FX_STORED_VISSTATE_BYTES;
constexpr int FX_STORED_PADBUFFER_AT = FX_STORED_DEFERRED_AT + FX_DEFERRED_ELEM_LIMIT * 2;
constexpr int FX_STORED_BUFFERS_BYTES = FX_STORED_PADBUFFER_AT + 96;
static_assert(FX_STORED_BUFFERS_BYTES == 156032, "the buffer image of the client save");

// A save holds no address of this run. The buffer block is stored as if it lay at address 0 and the
// system record right after it, so the vis-state pair reads as its offset in the block and the next
// buffer 2,064 bytes on; every other pointer member is 0.
constexpr uint32_t FX_STORED_VISSTATE_ADDRESS = FX_STORED_VISSTATE_AT;
constexpr uint32_t FX_STORED_SYSTEM_BASE = FX_STORED_BUFFERS_BYTES;

// The effect asset pool holds 400 definitions; a table longer than this was not written by a save.
constexpr int FX_EFFECT_DEF_TABLE_LIMIT = 512;

// ---- big-endian values ----

void PutBE(uint8_t* at, uint32_t value, int width)
{
    for (int b = 0; b < width; ++b)
        at[b] = uint8_t(value >> (8 * (width - 1 - b)));
}

uint32_t GetBE(const uint8_t* at, int width)
{
    uint32_t value = 0;
    for (int b = 0; b < width; ++b)
        value = (value << 8) | at[b];
    return value;
}

[[noreturn]] void FX_BadSave(const char* why)
{
    Com_DPrintf(CON_CHANNEL_FX, "effects save refused: %s\n", why);
    Com_Error(ERR_DROP, "Invalid save file");
    Com_ErrorAbort();
}

// ---- field tables: each row a run of count values of width bytes, at its stored and native offsets ----

enum FxStoredKind : uint8_t
{
    FXS_BYTES, // no byte order
    FXS_BE,    // integers and floats, big-endian
};

struct FxStoredMember
{
    int stored;
    int native;
    uint8_t width;
    uint16_t count;
    FxStoredKind kind;
};

#define FXS_ROW(T, m, storedOfs, width, count, kind)                                                         \
    {                                                                                                        \
        storedOfs, int(offsetof(T, m)), width, count, kind                                                   \
    }
#define FXS_INTS(T, m, storedOfs, width, count) FXS_ROW(T, m, storedOfs, width, count, FXS_BE)
#define FXS_BYTES(T, m, storedOfs, count) FXS_ROW(T, m, storedOfs, 1, count, FXS_BYTES)

void EncodeMembers(const FxStoredMember* rows, int rowCount, const void* native, uint8_t* stored)
{
    const auto* in = static_cast<const uint8_t*>(native);
    for (int r = 0; r < rowCount; ++r)
    {
        const FxStoredMember& m = rows[r];
        for (int e = 0; e < m.count; ++e)
        {
            const uint8_t* from = in + m.native + e * m.width;
            uint8_t* to = stored + m.stored + e * m.width;
            if (m.kind == FXS_BYTES)
            {
                *to = *from;
                continue;
            }
            uint32_t value = 0;
            if (m.width == 2)
            {
                uint16_t v16;
                std::memcpy(&v16, from, 2);
                value = v16;
            }
            else
                std::memcpy(&value, from, 4);
            PutBE(to, value, m.width);
        }
    }
}

void DecodeMembers(const FxStoredMember* rows, int rowCount, const uint8_t* stored, void* native)
{
    auto* out = static_cast<uint8_t*>(native);
    for (int r = 0; r < rowCount; ++r)
    {
        const FxStoredMember& m = rows[r];
        for (int e = 0; e < m.count; ++e)
        {
            const uint8_t* from = stored + m.stored + e * m.width;
            uint8_t* to = out + m.native + e * m.width;
            if (m.kind == FXS_BYTES)
            {
                *to = *from;
                continue;
            }
            const uint32_t value = GetBE(from, m.width);
            if (m.width == 2)
            {
                const uint16_t v16 = uint16_t(value);
                std::memcpy(to, &v16, 2);
            }
            else
                std::memcpy(to, &value, 4);
        }
    }
}

template <size_t N> void Encode(const FxStoredMember (&rows)[N], const void* native, uint8_t* stored)
{
    EncodeMembers(rows, int(N), native, stored);
}
template <size_t N> void Decode(const FxStoredMember (&rows)[N], const uint8_t* stored, void* native)
{
    DecodeMembers(rows, int(N), stored, native);
}

// FxCamera: every member a 4-byte value in order, then three words of padding.
static_assert(sizeof(FxCamera) == 164, "a camera of 41 four-byte values");
const FxStoredMember cameraMembers[] = {FXS_INTS(FxCamera, origin, 0, 4, 41)};

// FxSystem, without its camera records and pointer members.
const FxStoredMember systemMembers[] = {
    FXS_INTS(FxSystem, sprite.indexCount, 356, 4, 1),
    FXS_INTS(FxSystem, firstFreeElem, 388, 4, 8), // to gfxCloudCount
    FXS_INTS(FxSystem, firstActiveEffect, 432, 4, 3),
    FXS_INTS(FxSystem, allEffectHandles, 444, 2, FX_EFFECT_LIMIT),
    FXS_INTS(FxSystem, activeSpotLightEffectCount, 1468, 4, 2),
    FXS_INTS(FxSystem, activeSpotLightEffectHandle, 1476, 2, 3), // to activeSpotLightBoltDobj
    FXS_INTS(FxSystem, iteratorCount, 1484, 4, 4),               // to frameCount
    FXS_BYTES(FxSystem, isInitialized, 1500, 4),                 // to localClientNum
    FXS_INTS(FxSystem, restartList, 1504, 4, 16),
    FXS_INTS(FxSystem, priorityList.list, 1568, 2, FX_EFFECT_LIMIT),
    FXS_INTS(FxSystem, priorityList.endOfSorted, 2592, 4, 2),
    FXS_BYTES(FxSystem, priorityList.haveUnsorted, 2600, 8), // and its padding
};
constexpr int SYSTEM_CAMERA_AT = 0;
constexpr int SYSTEM_CAMERA_PREV_AT = 176;
constexpr int SYSTEM_VISSTATE_AT = 420;
constexpr int SYSTEM_VISSTATE_READ_AT = 424;
constexpr int SYSTEM_VISSTATE_WRITE_AT = 428;
constexpr int SYSTEM_FLAGS_AT = 1500;

// Member runs the rows below take whole.
static_assert(offsetof(FxSystem, gfxCloudCount) == offsetof(FxSystem, firstFreeElem) + 7 * 4);
static_assert(offsetof(FxSystem, firstFreeEffect) == offsetof(FxSystem, firstActiveEffect) + 2 * 4);
static_assert(offsetof(FxSystem, activeSpotLightBoltDobj) ==
              offsetof(FxSystem, activeSpotLightEffectHandle) + 4);
static_assert(offsetof(FxSystem, frameCount) == offsetof(FxSystem, iteratorCount) + 3 * 4);
static_assert(offsetof(FxSystem, localClientNum) == offsetof(FxSystem, isInitialized) + 3);
static_assert(offsetof(FxEffectPriorityList, firstUnsorted) ==
              offsetof(FxEffectPriorityList, endOfSorted) + 4);
static_assert(offsetof(FxEffectPriorityList, pad) == offsetof(FxEffectPriorityList, haveUnsorted) + 1);

// FxEffect, without its definition (stored as the definition's key at 0).
const FxStoredMember effectMembers[] = {
    FXS_INTS(FxEffect, status, 4, 4, 1),
    FXS_INTS(FxEffect, firstElemHandle, 8, 2, 8), // to packedLighting
    FXS_INTS(FxEffect, boltAndSortOrder, 24, 4, 1),
    FXS_INTS(FxEffect, frameCount, 28, 4, 3),           // to msecLastUpdate
    FXS_INTS(FxEffect, frameAtSpawn, 40, 4, 3 * 7 + 1), // the three frames and distanceTraveled
    FXS_INTS(FxEffect, boneOffset, 128, 4, 12),
    FXS_INTS(FxEffect, uniqueHandle, 176, 4, 1),
};
// uniqueHandle (at 176) is stored as it is; a restore ignores it and gives new handles.
static_assert(offsetof(FxEffect, packedLighting) == offsetof(FxEffect, firstElemHandle) + 7 * 2);
static_assert(offsetof(FxEffect, msecLastUpdate) == offsetof(FxEffect, frameCount) + 2 * 4);
static_assert(offsetof(FxEffect, distanceTraveled) ==
              offsetof(FxEffect, frameAtSpawn) + 3 * sizeof(FxSpatialFrame));
static_assert(sizeof(FxSpatialFrame) == 28 && sizeof(orientation_t) == 48);

// A live element; its last word is written by elemLightingMembers for a model, elemTexCoordMembers else.
const FxStoredMember elemMembers[] = {
    FXS_BYTES(FxElem, defIndex, 0, 4), // to emitResidual
    FXS_INTS(FxElem, nextElemHandleInEffect, 4, 2, 2), FXS_INTS(FxElem, msecBegin, 8, 4, 1),
    FXS_INTS(FxElem, baseVel, 12, 4, 6), // and origin, or physObjId
};
const FxStoredMember elemTexCoordMembers[] = {FXS_INTS(FxElem, u.trailTexCoord, 36, 4, 1)};
const FxStoredMember elemLightingMembers[] = {
    FXS_INTS(FxElem, u.s.lightingHandle, 36, 2, 1),
    FXS_BYTES(FxElem, u.s.fade, 38, 2),
};
static_assert(offsetof(FxElem, origin) == offsetof(FxElem, baseVel) + 3 * 4);

const FxStoredMember trailMembers[] = {
    FXS_INTS(FxTrail, nextTrailHandle, 0, 2, 3), FXS_BYTES(FxTrail, defIndex, 6, 2), // and sequence
};
const FxStoredMember trailElemMembers[] = {
    FXS_INTS(FxTrailElem, origin, 0, 4, 5), // and spawnDist, msecBegin
    FXS_INTS(FxTrailElem, nextTrailElemHandle, 20, 2, 2),
    FXS_BYTES(FxTrailElem, basis, 24, 8), // and sequence, unused
};
static_assert(offsetof(FxTrailElem, msecBegin) == offsetof(FxTrailElem, origin) + 4 * 4);
static_assert(offsetof(FxTrailElem, unused) == offsetof(FxTrailElem, basis) + 7);
static_assert(offsetof(FxTrail, sequence) == offsetof(FxTrail, defIndex) + 1);

const FxStoredMember blockerMembers[] = {
    FXS_INTS(FxVisBlocker, origin, 0, 4, 3),
    FXS_INTS(FxVisBlocker, radius, 12, 2, 2),
};

// ---- the definition table ----

struct FxEffectDefTableEntry
{
    unsigned int key;
    const FxEffectDef* effectDef;
};

struct FxEffectDefTable
{
    int count;
    FxEffectDefTableEntry entries[FX_EFFECT_DEF_TABLE_LIMIT];
};

// The table of the save being written: every loaded definition in the database's order. A key stands for
// the definition's address, which is 64 bits on this host and differs from run to run: it is the
// definition's place in the table plus 1, so that the same run saves the same bytes in every process and
// 0 stays the key of no definition.
FxEffectDefTable s_saveTable;

void FX_AddEffectDefTableEntry(FxEffectDefTable* table, unsigned int key, const FxEffectDef* def)
{
    if (table->count >= FX_EFFECT_DEF_TABLE_LIMIT)
        FX_BadSave("more effect definitions than a table holds");
    table->entries[table->count].key = key;
    table->entries[table->count].effectDef = def;
    ++table->count;
}

const FxEffectDef* FX_FindEffectDefInTable(const FxEffectDefTable* table, unsigned int key)
{
    for (int i = 0; i < table->count; ++i)
    {
        if (table->entries[i].key == key)
            return table->entries[i].effectDef;
    }
    return nullptr;
}

unsigned int FX_KeyOfEffectDef(const FxEffectDefTable* table, const FxEffectDef* def)
{
    if (!def)
        return 0;
    for (int i = 0; i < table->count; ++i)
    {
        if (table->entries[i].effectDef == def)
            return table->entries[i].key;
    }
    return 0;
}

// Takes one loaded definition into the table. The entries are written once the enumeration is over: a
// write that overflows the save unwinds, and must not do so past the database's read lock.
void FX_SaveEffectDefTableEntry_FastFile(XAssetHeader header, void* data)
{
    auto* table = static_cast<FxEffectDefTable*>(data);
    // The pool holds fewer definitions than a table; one past it would be a database fault.
    if (table->count >= FX_EFFECT_DEF_TABLE_LIMIT)
        return;
    FX_AddEffectDefTableEntry(table, unsigned(table->count + 1), header.fx);
}

void FX_SaveEffectDefTable(FxSystem*, MemoryFile* memFile)
{
    s_saveTable.count = 0;
    DB_EnumXAssets_FastFile(ASSET_TYPE_FX, FX_SaveEffectDefTableEntry_FastFile, &s_saveTable, false);
    for (int i = 0; i < s_saveTable.count; ++i)
    {
        const FxEffectDefTableEntry& entry = s_saveTable.entries[i];
        MemFile_WriteData(memFile, int(std::strlen(entry.effectDef->name)) + 1, entry.effectDef->name);
        uint8_t stored[4];
        PutBE(stored, entry.key, 4);
        MemFile_WriteData(memFile, 4, stored);
    }
    const char end = 0;
    MemFile_WriteData(memFile, 1, &end);
}

void FX_RestoreEffectDefTable(MemoryFile* memFile, FxEffectDefTable* table)
{
    table->count = 0;
    for (;;)
    {
        const char* name = MemFile_ReadCString(memFile);
        if (!name[0])
            return;
        // The name lives in the memory file's buffer only until the next read.
        char held[256];
        if (std::strlen(name) >= sizeof(held))
            FX_BadSave("effect name too long");
        std::strcpy(held, name);
        uint8_t stored[4];
        MemFile_ReadData(memFile, 4, stored);
        const unsigned int key = GetBE(stored, 4);
        if (table->count >= FX_EFFECT_DEF_TABLE_LIMIT)
            FX_BadSave("more effect definitions than a table holds");
        FX_AddEffectDefTableEntry(table, key, FX_Register(held));
    }
}

// ---- the images ----

alignas(16) uint8_t s_systemImage[FX_STORED_SYSTEM_BYTES];
alignas(16) uint8_t s_buffersImage[FX_STORED_BUFFERS_BYTES];

// The restore's scratch copy, in place of the live system until every check has passed.
FxSystem s_scratchSystem;
FxSystemBuffers s_scratchBuffers;

// Per-slot marks of the buffer walks.
uint8_t s_elemMark[FX_ELEM_LIMIT];
uint8_t s_trailMark[FX_TRAIL_LIMIT];
uint8_t s_trailElemMark[FX_TRAILELEM_LIMIT];
constexpr uint8_t MARK_NONE = 0, MARK_FREE = 1, MARK_LIVE = 2, MARK_MODEL = 3;

int RingIndex(int position)
{
    return position & (FX_EFFECT_LIMIT - 1);
}

// The definition of an element of a live effect, or null when its index is past the definition's.
const FxElemDef* ElemDefOf(const FxEffect* effect, int defIndex)
{
    if (!effect->def || defIndex < 0 || defIndex >= FX_ElemDefCountTotal(effect->def))
        return nullptr;
    return &effect->def->elemDefs[defIndex];
}

bool IsPhysicsModel(const FxElemDef* elemDef)
{
    return elemDef && elemDef->elemType == FX_ELEM_TYPE_MODEL && (elemDef->flags & FX_ELEM_USE_MODEL_PHYSICS);
}

// Marks the slots of a free list, following nextFree words as stored (first word of each slot).
template <typename Next> int WalkFreeList(int head, int limit, uint8_t* marks, Next next, const char* what)
{
    int length = 0;
    for (int slot = head; slot != -1; slot = next(slot))
    {
        if (slot < 0 || slot >= limit || marks[slot] != MARK_NONE)
            FX_BadSave(what);
        marks[slot] = MARK_FREE;
        ++length;
    }
    return length;
}

void EncodeCamera(const FxCamera* camera, uint8_t* stored)
{
    Encode(cameraMembers, camera, stored);
}

void EncodeSystem(const FxSystem* system, uint8_t* image)
{
    std::memset(image, 0, FX_STORED_SYSTEM_BYTES);
    EncodeCamera(&system->camera, image + SYSTEM_CAMERA_AT);
    EncodeCamera(&system->cameraPrev, image + SYSTEM_CAMERA_PREV_AT);
    Encode(systemMembers, system, image);
    PutBE(image + SYSTEM_VISSTATE_AT, FX_STORED_VISSTATE_ADDRESS, 4);
    const auto visAddress = [system](const FxVisState* buffer)
    { return FX_STORED_VISSTATE_ADDRESS + uint32_t(buffer - system->visState) * FX_STORED_VISSTATE_BYTES; };
    PutBE(image + SYSTEM_VISSTATE_READ_AT, visAddress(system->visStateBufferRead), 4);
    PutBE(image + SYSTEM_VISSTATE_WRITE_AT, visAddress(system->visStateBufferWrite), 4);
}

// Marks each element slot as free, live or a live model (whose last word is the lighting handle).
void MarkElemSlotsForSave(FxSystem* system)
{
    std::memset(s_elemMark, MARK_LIVE, sizeof(s_elemMark));
    int slot = system->firstFreeElem;
    for (int n = 0; n < FX_ELEM_LIMIT && slot >= 0 && slot < FX_ELEM_LIMIT; ++n)
    {
        s_elemMark[slot] = MARK_FREE;
        slot = system->elems[slot].nextFree;
    }
    for (int pos = system->firstActiveEffect; pos < system->firstFreeEffect; ++pos)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[RingIndex(pos)]);
        uint16_t handle = effect->firstElemHandle[1];
        for (int n = 0; n < FX_ELEM_LIMIT && handle != FX_HANDLE_NONE; ++n)
        {
            const FxElem* elem = FX_ElemFromHandle(system, handle);
            const FxElemDef* elemDef = ElemDefOf(effect, elem->defIndex);
            if (elemDef && elemDef->elemType == FX_ELEM_TYPE_MODEL)
                s_elemMark[handle / FX_ELEM_HANDLE_SCALE] = MARK_MODEL;
            handle = elem->nextElemHandleInEffect;
        }
    }
}

void EncodeBuffers(FxSystem* system, uint8_t* image)
{
    std::memset(image, 0, FX_STORED_BUFFERS_BYTES);
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
    {
        const FxEffect* effect = &system->effects[i];
        uint8_t* stored = image + FX_STORED_EFFECTS_AT + i * FX_STORED_EFFECT_BYTES;
        PutBE(stored, FX_KeyOfEffectDef(&s_saveTable, effect->def), 4);
        Encode(effectMembers, effect, stored);
    }
    MarkElemSlotsForSave(system);
    for (int i = 0; i < FX_ELEM_LIMIT; ++i)
    {
        uint8_t* stored = image + FX_STORED_ELEMS_AT + i * FX_STORED_ELEM_BYTES;
        const FxPool<FxElem>& slot = system->elems[i];
        if (s_elemMark[i] == MARK_FREE)
        {
            PutBE(stored, uint32_t(slot.nextFree), 4);
            continue;
        }
        Encode(elemMembers, &slot.item, stored);
        if (s_elemMark[i] == MARK_MODEL)
            Encode(elemLightingMembers, &slot.item, stored);
        else
            Encode(elemTexCoordMembers, &slot.item, stored);
    }
    std::memset(s_trailMark, MARK_LIVE, sizeof(s_trailMark));
    for (int slot = system->firstFreeTrail, n = 0; n < FX_TRAIL_LIMIT && slot >= 0 && slot < FX_TRAIL_LIMIT;
         ++n)
    {
        s_trailMark[slot] = MARK_FREE;
        slot = system->trails[slot].nextFree;
    }
    for (int i = 0; i < FX_TRAIL_LIMIT; ++i)
    {
        uint8_t* stored = image + FX_STORED_TRAILS_AT + i * FX_STORED_TRAIL_BYTES;
        if (s_trailMark[i] == MARK_FREE)
            PutBE(stored, uint32_t(system->trails[i].nextFree), 4);
        else
            Encode(trailMembers, &system->trails[i].item, stored);
    }
    std::memset(s_trailElemMark, MARK_LIVE, sizeof(s_trailElemMark));
    for (int slot = system->firstFreeTrailElem, n = 0;
         n < FX_TRAILELEM_LIMIT && slot >= 0 && slot < FX_TRAILELEM_LIMIT; ++n)
    {
        s_trailElemMark[slot] = MARK_FREE;
        slot = system->trailElems[slot].nextFree;
    }
    for (int i = 0; i < FX_TRAILELEM_LIMIT; ++i)
    {
        uint8_t* stored = image + FX_STORED_TRAILELEMS_AT + i * FX_STORED_TRAILELEM_BYTES;
        if (s_trailElemMark[i] == MARK_FREE)
            PutBE(stored, uint32_t(system->trailElems[i].nextFree), 4);
        else
            Encode(trailElemMembers, &system->trailElems[i].item, stored);
    }
    for (int v = 0; v < 2; ++v)
    {
        const FxVisState& vis = system->visState[v];
        uint8_t* stored = image + FX_STORED_VISSTATE_AT + v * FX_STORED_VISSTATE_BYTES;
        for (int b = 0; b < FX_VIS_BLOCKER_LIMIT; ++b)
            Encode(blockerMembers, &vis.blocker[b], stored + b * FX_STORED_BLOCKER_BYTES);
        PutBE(stored + FX_VIS_BLOCKER_LIMIT * FX_STORED_BLOCKER_BYTES, uint32_t(vis.blockerCount), 4);
    }
    for (int i = 0; i < FX_DEFERRED_ELEM_LIMIT; ++i)
        PutBE(image + FX_STORED_DEFERRED_AT + 2 * i, system->deferredElems[i], 2);
}

// ---- decoding and the checks of a restore ----

void DecodeSystem(const uint8_t* image, FxSystem* system)
{
    // The three flags are bools: any byte but 0 or 1 is no value of theirs.
    for (int at = SYSTEM_FLAGS_AT; at < SYSTEM_FLAGS_AT + 3; ++at)
    {
        if (image[at] > 1)
            FX_BadSave("flag");
    }
    std::memset(static_cast<void*>(system), 0, sizeof(*system));
    Decode(cameraMembers, image + SYSTEM_CAMERA_AT, &system->camera);
    Decode(cameraMembers, image + SYSTEM_CAMERA_PREV_AT, &system->cameraPrev);
    Decode(systemMembers, image, system);
}

uint32_t StoredWord(const uint8_t* image, int at)
{
    return GetBE(image + at, 4);
}

bool EffectHandleOk(uint16_t handle)
{
    return handle % FX_EFFECT_HANDLE_SCALE == 0 && handle / FX_EFFECT_HANDLE_SCALE < FX_EFFECT_LIMIT;
}
bool ElemHandleOk(uint16_t handle)
{
    return handle % FX_ELEM_HANDLE_SCALE == 0 && handle / FX_ELEM_HANDLE_SCALE < FX_ELEM_LIMIT;
}
bool TrailHandleOk(uint16_t handle)
{
    return handle % FX_TRAIL_HANDLE_SCALE == 0 && handle / FX_TRAIL_HANDLE_SCALE < FX_TRAIL_LIMIT;
}
bool TrailElemHandleOk(uint16_t handle)
{
    return handle % FX_TRAILELEM_HANDLE_SCALE == 0 && handle / FX_TRAILELEM_HANDLE_SCALE < FX_TRAILELEM_LIMIT;
}

// The list an element type lives on; -1 for the spot light and the types that are never elements.
int ElemListForType(int elemType)
{
    if (elemType <= FX_ELEM_TYPE_LINE)
        return 0;
    if (elemType == FX_ELEM_TYPE_MODEL || elemType == FX_ELEM_TYPE_OMNI_LIGHT)
        return 1;
    if (elemType == FX_ELEM_TYPE_CLOUD)
        return 2;
    return -1;
}

// The ring, the system's counts and the positions the effects code indexes with.
void CheckSystem(const FxSystem* system, int clientIndex)
{
    if (system->iteratorCount != 0)
        FX_BadSave("saved while iterating");
    const long long active = system->firstActiveEffect;
    const long long fresh = system->firstNewEffect;
    const long long freeAt = system->firstFreeEffect;
    if (active < 0 || active > fresh || fresh > freeAt || freeAt - active > FX_EFFECT_LIMIT)
        FX_BadSave("ring positions");
    bool seen[FX_EFFECT_LIMIT] = {};
    for (uint16_t handle : system->allEffectHandles)
    {
        if (!EffectHandleOk(handle) || seen[handle / FX_EFFECT_HANDLE_SCALE])
            FX_BadSave("ring entries");
        seen[handle / FX_EFFECT_HANDLE_SCALE] = true;
    }
    if (system->localClientNum != clientIndex)
        FX_BadSave("local client");
    const FxEffectPriorityList& priority = system->priorityList;
    if (priority.endOfSorted < 0 || priority.endOfSorted > priority.firstUnsorted ||
        priority.firstUnsorted > FX_EFFECT_LIMIT || priority.haveUnsorted > 1)
        FX_BadSave("priority list positions");
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
    {
        if ((i < priority.endOfSorted || i >= priority.firstUnsorted) && !EffectHandleOk(priority.list[i]))
            FX_BadSave("priority list entry");
    }
    if (system->camera.frustumPlaneCount > 6 || system->cameraPrev.frustumPlaneCount > 6)
        FX_BadSave("frustum planes");
    if (system->deferredElemCount < 0 || system->deferredElemCount > FX_DEFERRED_ELEM_LIMIT)
        FX_BadSave("deferred elements");
    if (system->activeElemCount < 0 || system->activeElemCount > FX_ELEM_LIMIT ||
        system->activeTrailCount < 0 || system->activeTrailCount > FX_TRAIL_LIMIT ||
        system->activeTrailElemCount < 0 || system->activeTrailElemCount > FX_TRAILELEM_LIMIT)
        FX_BadSave("pool counts");
    if (system->activeSpotLightEffectCount < 0 || system->activeSpotLightEffectCount > 1 ||
        system->activeSpotLightElemCount < 0 ||
        system->activeSpotLightElemCount > system->activeSpotLightEffectCount)
        FX_BadSave("spot light counts");
}

// Decodes the buffer image into the scratch buffers of system and checks every list of the live
// effects against the pools: each live slot reached exactly once, each free slot on its free list.
void DecodeBuffers(const uint8_t* image, FxSystem* system, const FxEffectDefTable* table)
{
    FxSystemBuffers* buffers = &s_scratchBuffers;
    std::memset(static_cast<void*>(buffers), 0, sizeof(*buffers));

    bool live[FX_EFFECT_LIMIT] = {};
    for (int pos = system->firstActiveEffect; pos < system->firstFreeEffect; ++pos)
        live[system->allEffectHandles[RingIndex(pos)] / FX_EFFECT_HANDLE_SCALE] = true;
    for (int i = 0; i < FX_EFFECT_LIMIT; ++i)
    {
        FxEffect* effect = &buffers->effects[i];
        const uint8_t* stored = image + FX_STORED_EFFECTS_AT + i * FX_STORED_EFFECT_BYTES;
        Decode(effectMembers, stored, effect);
        effect->uniqueHandle = 0;
        effect->def = nullptr;
        if (!live[i])
            continue;
        effect->def = FX_FindEffectDefInTable(table, StoredWord(stored, 0));
        if (!effect->def)
            FX_BadSave("an effect's definition is not in the table");
        if (effect->randomSeed >= 479 || !EffectHandleOk(effect->owner))
            FX_BadSave("effect seed or owner");
    }

    // The free lists, as their first words are stored.
    std::memset(s_elemMark, MARK_NONE, sizeof(s_elemMark));
    std::memset(s_trailMark, MARK_NONE, sizeof(s_trailMark));
    std::memset(s_trailElemMark, MARK_NONE, sizeof(s_trailElemMark));
    const auto nextAt = [image](int base, int stride)
    { return [image, base, stride](int slot) { return int(StoredWord(image, base + slot * stride)); }; };
    const int freeElems = WalkFreeList(system->firstFreeElem, FX_ELEM_LIMIT, s_elemMark,
                                       nextAt(FX_STORED_ELEMS_AT, FX_STORED_ELEM_BYTES), "element free list");
    const int freeTrails =
        WalkFreeList(system->firstFreeTrail, FX_TRAIL_LIMIT, s_trailMark,
                     nextAt(FX_STORED_TRAILS_AT, FX_STORED_TRAIL_BYTES), "trail free list");
    const int freeTrailElems =
        WalkFreeList(system->firstFreeTrailElem, FX_TRAILELEM_LIMIT, s_trailElemMark,
                     nextAt(FX_STORED_TRAILELEMS_AT, FX_STORED_TRAILELEM_BYTES), "trail point free list");
    if (freeElems != FX_ELEM_LIMIT - system->activeElemCount ||
        freeTrails != FX_TRAIL_LIMIT - system->activeTrailCount ||
        freeTrailElems != FX_TRAILELEM_LIMIT - system->activeTrailElemCount)
        FX_BadSave("free list lengths");

    for (int i = 0; i < FX_ELEM_LIMIT; ++i)
    {
        const uint8_t* stored = image + FX_STORED_ELEMS_AT + i * FX_STORED_ELEM_BYTES;
        if (s_elemMark[i] == MARK_FREE)
            buffers->elems[i].nextFree = int(StoredWord(stored, 0));
        else
            Decode(elemMembers, stored, &buffers->elems[i].item);
    }
    for (int i = 0; i < FX_TRAIL_LIMIT; ++i)
    {
        const uint8_t* stored = image + FX_STORED_TRAILS_AT + i * FX_STORED_TRAIL_BYTES;
        if (s_trailMark[i] == MARK_FREE)
            buffers->trails[i].nextFree = int(StoredWord(stored, 0));
        else
            Decode(trailMembers, stored, &buffers->trails[i].item);
    }
    for (int i = 0; i < FX_TRAILELEM_LIMIT; ++i)
    {
        const uint8_t* stored = image + FX_STORED_TRAILELEMS_AT + i * FX_STORED_TRAILELEM_BYTES;
        if (s_trailElemMark[i] == MARK_FREE)
            buffers->trailElems[i].nextFree = int(StoredWord(stored, 0));
        else
            Decode(trailElemMembers, stored, &buffers->trailElems[i].item);
    }

    // The lists of the live effects; a slot reached twice is a cycle or a shared slot.
    FX_LinkSystemBuffers(system, buffers);
    int liveElems = 0, liveTrails = 0, liveTrailElems = 0;
    int ownedCount[FX_EFFECT_LIMIT] = {};
    for (int pos = system->firstActiveEffect; pos < system->firstFreeEffect; ++pos)
    {
        const uint16_t effectHandle = system->allEffectHandles[RingIndex(pos)];
        FxEffect* effect = FX_EffectFromHandle(system, effectHandle);
        for (int list = 0; list < 3; ++list)
        {
            uint16_t prev = FX_HANDLE_NONE;
            for (uint16_t handle = effect->firstElemHandle[list]; handle != FX_HANDLE_NONE;)
            {
                if (!ElemHandleOk(handle) || s_elemMark[handle / FX_ELEM_HANDLE_SCALE] != MARK_NONE)
                    FX_BadSave("element list");
                FxElem* elem = FX_ElemFromHandle(system, handle);
                const FxElemDef* elemDef = ElemDefOf(effect, elem->defIndex);
                if (!elemDef || ElemListForType(elemDef->elemType) != list ||
                    elem->prevElemHandleInEffect != prev)
                    FX_BadSave("element of a list");
                const bool model = elemDef->elemType == FX_ELEM_TYPE_MODEL;
                s_elemMark[handle / FX_ELEM_HANDLE_SCALE] = model ? MARK_MODEL : MARK_LIVE;
                ++liveElems;
                prev = handle;
                handle = elem->nextElemHandleInEffect;
            }
        }
        const uint16_t sorted = effect->firstSortedElemHandle;
        if (sorted != FX_HANDLE_NONE)
        {
            bool onList = false;
            for (uint16_t handle = effect->firstElemHandle[0]; handle != FX_HANDLE_NONE && !onList;
                 handle = FX_ElemFromHandle(system, handle)->nextElemHandleInEffect)
                onList = handle == sorted;
            if (!onList)
                FX_BadSave("first sorted element");
        }
        for (uint16_t trailHandle = effect->firstTrailHandle; trailHandle != FX_HANDLE_NONE;)
        {
            if (!TrailHandleOk(trailHandle) || s_trailMark[trailHandle / FX_TRAIL_HANDLE_SCALE] != MARK_NONE)
                FX_BadSave("trail list");
            s_trailMark[trailHandle / FX_TRAIL_HANDLE_SCALE] = MARK_LIVE;
            ++liveTrails;
            FxTrail* trail = FX_TrailFromHandle(system, trailHandle);
            const FxElemDef* elemDef = ElemDefOf(effect, trail->defIndex);
            if (!elemDef || elemDef->elemType != FX_ELEM_TYPE_TRAIL)
                FX_BadSave("trail definition");
            uint16_t last = FX_HANDLE_NONE;
            for (uint16_t handle = trail->firstElemHandle; handle != FX_HANDLE_NONE;)
            {
                if (!TrailElemHandleOk(handle) ||
                    s_trailElemMark[handle / FX_TRAILELEM_HANDLE_SCALE] != MARK_NONE)
                    FX_BadSave("trail point chain");
                s_trailElemMark[handle / FX_TRAILELEM_HANDLE_SCALE] = MARK_LIVE;
                ++liveTrailElems;
                last = handle;
                handle = FX_TrailElemFromHandle(system, handle)->nextTrailElemHandle;
            }
            if (trail->lastElemHandle != last)
                FX_BadSave("trail's last point");
            trailHandle = trail->nextTrailHandle;
        }
        // Ownership: a child that still counts names a live owner, which counts it.
        const uint32_t status = effect->status;
        if ((status & FX_STATUS_REF_COUNT_MASK) && !(status & FX_STATUS_SELF_OWNED) &&
            effect->owner != effectHandle)
        {
            if (!live[effect->owner / FX_EFFECT_HANDLE_SCALE])
                FX_BadSave("owner not live");
            ++ownedCount[effect->owner / FX_EFFECT_HANDLE_SCALE];
        }
    }
    for (int pos = system->firstActiveEffect; pos < system->firstFreeEffect; ++pos)
    {
        const int index = system->allEffectHandles[RingIndex(pos)] / FX_EFFECT_HANDLE_SCALE;
        const uint32_t owned =
            (buffers->effects[index].status & FX_STATUS_OWNED_EFFECTS_MASK) / FX_STATUS_OWNED_EFFECTS_UNIT;
        if (int(owned) != ownedCount[index])
            FX_BadSave("owned effect count");
    }

    if (system->activeSpotLightEffectCount)
    {
        const uint16_t effectHandle = system->activeSpotLightEffectHandle;
        if (!EffectHandleOk(effectHandle) || !live[effectHandle / FX_EFFECT_HANDLE_SCALE])
            FX_BadSave("spot light effect");
        if (system->activeSpotLightElemCount)
        {
            const uint16_t handle = system->activeSpotLightElemHandle;
            if (!ElemHandleOk(handle) || s_elemMark[handle / FX_ELEM_HANDLE_SCALE] != MARK_NONE)
                FX_BadSave("spot light element");
            const FxEffect* effect = FX_EffectFromHandle(system, effectHandle);
            const FxElemDef* elemDef = ElemDefOf(effect, FX_ElemFromHandle(system, handle)->defIndex);
            if (!elemDef || elemDef->elemType != FX_ELEM_TYPE_SPOT_LIGHT)
                FX_BadSave("spot light element definition");
            s_elemMark[handle / FX_ELEM_HANDLE_SCALE] = MARK_LIVE;
            ++liveElems;
        }
    }
    if (liveElems != system->activeElemCount || liveTrails != system->activeTrailCount ||
        liveTrailElems != system->activeTrailElemCount)
        FX_BadSave("live items outside the effects' lists");

    for (int i = 0; i < FX_ELEM_LIMIT; ++i)
    {
        const uint8_t* stored = image + FX_STORED_ELEMS_AT + i * FX_STORED_ELEM_BYTES;
        if (s_elemMark[i] == MARK_MODEL)
            Decode(elemLightingMembers, stored, &buffers->elems[i].item);
        else if (s_elemMark[i] == MARK_LIVE)
            Decode(elemTexCoordMembers, stored, &buffers->elems[i].item);
    }

    for (int v = 0; v < 2; ++v)
    {
        FxVisState& vis = buffers->visState[v];
        const uint8_t* stored = image + FX_STORED_VISSTATE_AT + v * FX_STORED_VISSTATE_BYTES;
        for (int b = 0; b < FX_VIS_BLOCKER_LIMIT; ++b)
            Decode(blockerMembers, stored + b * FX_STORED_BLOCKER_BYTES, &vis.blocker[b]);
        vis.blockerCount = int(StoredWord(stored, FX_VIS_BLOCKER_LIMIT * FX_STORED_BLOCKER_BYTES));
        if (vis.blockerCount < 0 || vis.blockerCount > FX_VIS_BLOCKER_LIMIT)
            FX_BadSave("blocker count");
    }
    for (int i = 0; i < FX_DEFERRED_ELEM_LIMIT; ++i)
    {
        buffers->deferredElems[i] = uint16_t(GetBE(image + FX_STORED_DEFERRED_AT + 2 * i, 2));
        if (i < system->deferredElemCount && !ElemHandleOk(buffers->deferredElems[i]))
            FX_BadSave("deferred element");
    }
}

// The buffer of the pair that a saved pointer designated: 0 or 1, else the save is refused.
int VisBufferOf(const uint8_t* image, int at)
{
    const uint32_t distance = StoredWord(image, at) - StoredWord(image, SYSTEM_VISSTATE_AT);
    if (distance != 0 && distance != FX_STORED_VISSTATE_BYTES)
        FX_BadSave("vis-state buffer");
    return distance ? 1 : 0;
}

// The model a physics element was spawned with, picked as the spawn picked it.
const XModel* PhysicsModelOf(const FxEffect* effect, const FxElem* elem, const FxElemDef* elemDef)
{
    if (elemDef->visualCount == 1)
        return elemDef->visuals.instance.model;
    if (!elemDef->visualCount || !elemDef->visuals.array)
        return nullptr;
    const int seed = FX_ElemRandomSeed(effect->randomSeed, elem->msecBegin, elem->sequence);
    const uint32_t pick = (uint32_t(elemDef->visualCount) * FX_RandomLow16(seed + 21)) >> 16;
    return elemDef->visuals.array[pick].model;
}

// Calls fn(effect, elem, elemHandle, elemDef) for each physics model of list 1 of each active effect, in
// ring order.
template <typename Fn> void ForEachPhysicsElem(FxSystem* system, Fn fn)
{
    for (int pos = system->firstActiveEffect; pos < system->firstNewEffect; ++pos)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[RingIndex(pos)]);
        for (uint16_t handle = effect->firstElemHandle[1]; handle != FX_HANDLE_NONE;)
        {
            FxElem* elem = FX_ElemFromHandle(system, handle);
            const uint16_t next = elem->nextElemHandleInEffect;
            const FxElemDef* elemDef = ElemDefOf(effect, elem->defIndex);
            if (IsPhysicsModel(elemDef))
                fn(effect, elem, handle, elemDef);
            handle = next;
        }
    }
}

void FX_SavePhysicsData(FxSystem* system, MemoryFile* memFile)
{
    ForEachPhysicsElem(system, [memFile](FxEffect*, FxElem* elem, uint16_t, const FxElemDef*)
                       { Phys_ObjSave(elem->physObjId, memFile); });
}

// Objects made by a restore that has not finished; a failure destroys them and empties the system,
// whose images were committed before the bodies were read.
struct FxPhysicsRestore
{
    explicit FxPhysicsRestore(FxSystem* restored) : system(restored) {}
    FxPhysicsRestore(const FxPhysicsRestore&) = delete;
    FxPhysicsRestore& operator=(const FxPhysicsRestore&) = delete;
    FxSystem* system;
    int made[FX_ELEM_LIMIT];
    int madeCount = 0;
    bool done = false;
    ~FxPhysicsRestore()
    {
        if (done)
            return;
        for (int i = 0; i < madeCount; ++i)
            Phys_ObjDestroy(PHYS_WORLD_EFFECTS, made[i]);
        FX_ReleaseSystemUniqueHandles(system);
        FX_ResetSystem(system);
        std::memset(static_cast<void*>(system->effects), 0, sizeof(FxEffect) * FX_EFFECT_LIMIT);
    }
};

void FX_RestorePhysicsData(FxSystem* system, MemoryFile* memFile)
{
    // An object the stream holds no body for is never left with a number of the saving run.
    ForEachPhysicsElem(system,
                       [](FxEffect*, FxElem* elem, uint16_t, const FxElemDef*) { elem->physObjId = 0; });
    FxPhysicsRestore restore{system};
    ForEachPhysicsElem(
        system,
        [memFile, &restore](FxEffect* effect, FxElem* elem, uint16_t handle, const FxElemDef* elemDef)
        {
            // The geometry is numbered by the element's handle, not its address, so the
            // same effects give the same shapes in every run.
            gjk_base_t* geometry = create_gjk_geom(PhysicsModelOf(effect, elem, elemDef),
                                                   phys_geom_id(PHYS_GEOM_ID_EFFECT, handle), false);
            elem->physObjId = Phys_ObjLoad(PHYS_WORLD_EFFECTS, memFile, geometry);
            if (elem->physObjId)
            {
                restore.made[restore.madeCount++] = elem->physObjId;
                FX_NotePhysicsElemMade(restore.system, elem);
            }
            else // as at spawn, a model without an object does not stay
                FX_FreeElem(restore.system, handle, effect, 1);
        });
    restore.done = true;
}

} // namespace

void FX_Save(int clientIndex, MemoryFile* memFile)
{
    FxSystem* system = FX_GetSystem(clientIndex);
    // A client whose effects never started still saves an empty system, one that a restore can take:
    // its ring and free lists as a reset leaves them.
    if (!system->isInitialized && !system->effects)
    {
        FX_LinkSystemBuffers(system, FX_GetSystemBuffers(clientIndex));
        FX_ResetSystem(system);
    }
    FX_SaveEffectDefTable(system, memFile);
    EncodeSystem(system, s_systemImage);
    MemFile_WriteData(memFile, FX_STORED_SYSTEM_BYTES, s_systemImage);
    EncodeBuffers(system, s_buffersImage);
    MemFile_WriteData(memFile, FX_STORED_BUFFERS_BYTES, s_buffersImage);
    uint8_t base[4];
    PutBE(base, FX_STORED_SYSTEM_BASE, 4);
    MemFile_WriteData(memFile, 4, base);
    FX_SavePhysicsData(system, memFile);
}

void FX_Restore(int clientIndex, MemoryFile* memFile, int clampTime)
{
    FxEffectDefTable table;
    FX_RestoreEffectDefTable(memFile, &table);

    MemFile_ReadData(memFile, FX_STORED_SYSTEM_BYTES, s_systemImage);
    FxSystem* scratch = &s_scratchSystem;
    DecodeSystem(s_systemImage, scratch);
    CheckSystem(scratch, clientIndex);
    if (scratch->msecNow > clampTime)
        scratch->msecNow = clampTime;
    const int readBuffer = VisBufferOf(s_systemImage, SYSTEM_VISSTATE_READ_AT);
    const int writeBuffer = VisBufferOf(s_systemImage, SYSTEM_VISSTATE_WRITE_AT);
    if (readBuffer == writeBuffer)
        FX_BadSave("vis-state buffers");

    MemFile_ReadData(memFile, FX_STORED_BUFFERS_BYTES, s_buffersImage);
    DecodeBuffers(s_buffersImage, scratch, &table);
    uint8_t base[4];
    MemFile_ReadData(memFile, 4, base); // the saving run's address of the system; not needed

    // Every check has passed: the scratch copy replaces the live system.
    FxSystem* system = FX_GetSystem(clientIndex);
    FxSystemBuffers* buffers = FX_GetSystemBuffers(clientIndex);
    FX_ReleaseSystemUniqueHandles(system);
    *system = *scratch;
    std::memcpy(static_cast<void*>(buffers), &s_scratchBuffers, sizeof(*buffers));
    FX_LinkSystemBuffers(system, buffers);
    system->visStateBufferRead = &system->visState[readBuffer];
    system->visStateBufferWrite = &system->visState[writeBuffer];
    for (int pos = system->firstActiveEffect; pos < system->firstFreeEffect; ++pos)
    {
        FxEffect* effect = FX_EffectFromHandle(system, system->allEffectHandles[RingIndex(pos)]);
        UniqueHandleAssignHandle(effect, effect);
    }
    FX_RestorePhysicsData(system, memFile);
}

void FX_Archive(int localClientNum, MemoryFile* memFile) {}
