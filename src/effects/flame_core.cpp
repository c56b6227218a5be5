// The flames' pools, lists, render records, console variables, shared utilities, start-up and the two
// copies' ageing entry points.
#include "effects/flame_local.h"

#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/pmem.h"
#include "effects/effects.h"
#include "effects/fx_cgame.h"
#include "effects/fx_server.h"

#include <climits>
#include <cmath>
#include <cstring>

// Keeps flame objects in fixed pools, one set for the client and one for the server, with smoke
// and fire in single pools of their own. Flame_StaticInit supplies the storage; Flame_Init then
// zeroes it and chains the records into free lists, so it has to come second. An alloc moves a
// record from its pool's free list to the used list and a free moves it back, after chunks, fire
// and drips have been unhooked from their stream or render record. Each record carries two link
// pairs for this: listGlobal for the pool's lists and listLocal for the owner's. The ageing entry
// points run one side's classes in a fixed order.
flameSide_t g_flameClient;
flameSide_t g_flameServer;
flamePool_t<flameSmoke_t> g_flameSmoke;
flamePool_t<flameFire_t> g_flameFire;
// Entries 0 to numFlameVars - 1 are in use. The array never moves, so a pointer from
// Flame_Get_FlameRender stays good while later names are added.
flameRender_s flameVarList[FLAME_RENDER_MAX];
int numFlameVars;
uint32_t flame_spawn_id;
// Fire and smoke whose id is below this lose their horizontal velocity when they are aged.
uint32_t flame_freeze_id;
uint32_t flame_randomseed = 12345;

namespace
{
// Chunks and drips live in the image; streams, smoke and fire take physical memory at start-up.
flameChunk_s s_flameChunks[FLAME_CHUNK_COUNT];
flameChunk_s s_svFlameChunks[FLAME_CHUNK_COUNT];
flameDrips_t s_flameDrips[FLAME_DRIPS_COUNT];
flameDrips_t s_svFlameDrips[FLAME_DRIPS_COUNT];

// Nothing is constructed or cleared here: the block is raw storage until Flame_Pool_Reset zeroes
// and chains it.
template <typename T> T* Flame_PoolBlock(const char* name, int count, EMemTrack track)
{
    return static_cast<T*>(PMem_AllocNamed(static_cast<unsigned>(sizeof(T)) * static_cast<unsigned>(count),
                                           32, 0, 1, name, track));
}

// Zeroes a pool's records, chains them all into its free list and empties its used list. A pool whose
// block was never taken (no static initialisers ran) stays empty: every alloc then finds nothing.
template <typename T> void Flame_Pool_Reset(flamePool_t<T>& pool)
{
    pool.freeList = nullptr;
    pool.usedList = nullptr;
    if (!pool.items || pool.count <= 0)
        return;
    std::memset(static_cast<void*>(pool.items), 0, sizeof(T) * static_cast<size_t>(pool.count));
    // The free list runs in array order after a reset; once records are given back, the latest one
    // returned is the first reused.
    Flame_List_Init(&pool.items[0].g, static_cast<int>(sizeof(T)), pool.count);
    pool.freeList = &pool.items[0].g;
}

// Returns null when the pool is used up, so callers must check. The record comes back zeroed apart
// from its links, because the reset or Flame_Pool_Give cleared it; streams are the exception, as
// their free skips that clearing.
template <typename T> T* Flame_Pool_Take(flamePool_t<T>& pool)
{
    flameGeneric_s* item = pool.freeList;
    if (!item)
        return nullptr;
    Flame_List_Move_Global(item, &pool.freeList, &pool.usedList);
    return reinterpret_cast<T*>(item);
}

// The item must be on this pool's used list and already off its owner's local list. The wipe keeps
// both link pairs, so a local link left in place would survive into the free list.
template <typename T> void Flame_Pool_Give(flamePool_t<T>& pool, T* item)
{
    Flame_List_Move_Global(&item->g, &pool.usedList, &pool.freeList);
    Flame_Item_Init(&item->g, static_cast<int>(sizeof(T)));
}

// The class records start with their header, so a list head of the class is a list head of headers.
template <typename T> flameGeneric_s* Flame_Head(T* item)
{
    return item ? &item->g : nullptr;
}

template <typename T> void Flame_Sub_Local_Typed(flameGeneric_s* item, T** head)
{
    // A T** cannot be passed as a flameGeneric_s**, so the head goes through a local copy and is
    // written back, which matters when the item removed was the head itself.
    flameGeneric_s* generic = Flame_Head(*head);
    Flame_List_Sub_Local(item, &generic);
    *head = reinterpret_cast<T*>(generic);
}
} // namespace

int Flame_SaturatedInt(float value)
{
    // A NaN fails both range comparisons below and would reach the cast, which is undefined for
    // it.
    if (std::isnan(value))
        return 0;
    // The limit is 2^31 because a float cannot hold INT_MAX exactly. Converting a float outside
    // the int range is undefined, so both ends are cut off first: 3e9 gives INT_MAX.
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// For sums and differences of times made in 64 bits, which can pass the int range before they are
// stored.
int Flame_ClampToInt(int64_t value)
{
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

int Flame_MsecFromSeconds(float seconds)
{
    // The fraction of a millisecond is dropped towards zero: 0.25 s gives 250, and 0.0019 s gives
    // 1.
    return Flame_SaturatedInt(1000.0f * seconds);
}

void Flame_StaticInit()
{
    for (flameSide_t* side : {&g_flameClient, &g_flameServer})
    {
        for (flameSource_t& source : side->sources)
        {
            source.soundLerp.value = 0.0f;
            source.soundLerp.goal = 0.0f;
            source.soundLerp.rate = 0.0f;
        }
        // Each queue's slot array is the buffer inside the same side, so a side must not be copied
        // bytewise: the copy would still point at the first one's buffer.
        side->queue.m_slot_array = side->queue.m_buffer;
        side->queue.m_alloc_count = 0;
    }

    // Items and counts are set here, but the free lists are still empty. No alloc succeeds until
    // Flame_Init_Classes has reset the pools.
    g_flameClient.streams.items =
        Flame_PoolBlock<flameStream_s>("flameStreams", FLAME_STREAM_COUNT, TRACK_FLAME);
    g_flameClient.streams.count = FLAME_STREAM_COUNT;
    g_flameServer.streams.items =
        Flame_PoolBlock<flameStream_s>("sv_flameStreams", FLAME_STREAM_COUNT, TRACK_FLAME);
    g_flameServer.streams.count = FLAME_STREAM_COUNT;
    g_flameSmoke.items = Flame_PoolBlock<flameSmoke_t>("flameSmoke", FLAME_SMOKE_COUNT, TRACK_FLAME);
    g_flameSmoke.count = FLAME_SMOKE_COUNT;
    g_flameFire.items = Flame_PoolBlock<flameFire_t>("flameFire", FLAME_FIRE_COUNT, TRACK_MISC);
    g_flameFire.count = FLAME_FIRE_COUNT;

    g_flameClient.chunks.items = s_flameChunks;
    g_flameClient.chunks.count = FLAME_CHUNK_COUNT;
    g_flameServer.chunks.items = s_svFlameChunks;
    g_flameServer.chunks.count = FLAME_CHUNK_COUNT;
    g_flameClient.drips.items = s_flameDrips;
    g_flameClient.drips.count = FLAME_DRIPS_COUNT;
    g_flameServer.drips.items = s_svFlameDrips;
    g_flameServer.drips.count = FLAME_DRIPS_COUNT;
}

void Flame_Init_Classes()
{
    // Ids are unsigned, so with the freeze mark at 0 none can be below it and nothing is frozen.
    flame_freeze_id = 0;
    flame_spawn_id = 0;
    Flame_Class_Chunk_Init();
    Flame_Class_Fire_Init();
    Flame_Class_Smoke_Init();
    Flame_Class_Stream_Init();
    Flame_Class_Drips_Init();
}

// Finds the record of that name or adds one, so callers with the same name share it. The lock
// covers both the search and the append; otherwise two threads could add the same name twice or
// take the same slot. Returns null for a null name, a full table or a name too long to store.
flameRender_s* Flame_Get_FlameRender(const char* name)
{
    CriticalSectionLock lock(CRITSECT_FLAME_RENDER);
    if (!name)
        return nullptr;
    for (int i = 0; i < numFlameVars; ++i)
    {
        if (std::strcmp(flameVarList[i].name, name) == 0)
            return &flameVarList[i];
    }
    // The record keeps the name whole, so a longer one could never be found again.
    if (numFlameVars >= FLAME_RENDER_MAX || std::strlen(name) >= static_cast<size_t>(FLAME_RENDER_NAME_SIZE))
    {
        Com_DPrintf(CON_CHANNEL_FX,
                    "flame table '%.64s' gets no render record (%d records, names below %d)\n", name,
                    FLAME_RENDER_MAX, FLAME_RENDER_NAME_SIZE);
        return nullptr;
    }
    // The length was checked above with room for the terminator, which is what lets strcpy run
    // unbounded here.
    flameRender_s* rend = &flameVarList[numFlameVars++];
    std::strcpy(rend->name, name);
    rend->fireList = nullptr;
    rend->dripsList = nullptr;
    return rend;
}

// ---- lists ---------------------------------------------------------------------------------------------

void Flame_List_Init(flameGeneric_s* array, int itemSize, int count)
{
    char* base = reinterpret_cast<char*>(array);
    flameGeneric_s* prev = nullptr;
    for (int i = 0; i < count; ++i)
    {
        // The step is itemSize, not sizeof(flameGeneric_s), because each header sits at the start
        // of a larger record. With an itemSize of 200, item 2 starts at byte 400.
        flameGeneric_s* item = reinterpret_cast<flameGeneric_s*>(base + static_cast<ptrdiff_t>(i) * itemSize);
        item->listGlobal.prev = prev;
        item->listGlobal.next = nullptr;
        if (prev)
            prev->listGlobal.next = item;
        prev = item;
    }
}

// Unlinks the item and pushes it on the front of the other list, in constant time. The item must
// really be on the from list: nothing checks this except that an empty from list makes the call do
// nothing.
void Flame_List_Move_Global(flameGeneric_s* item, flameGeneric_s** from, flameGeneric_s** to)
{
    if (!*from)
        return;
    if (item->listGlobal.prev)
        item->listGlobal.prev->listGlobal.next = item->listGlobal.next;
    if (item->listGlobal.next)
        item->listGlobal.next->listGlobal.prev = item->listGlobal.prev;
    // The item's own next is still intact here; it is overwritten only after the old list has been
    // mended.
    if (*from == item)
        *from = item->listGlobal.next;
    item->listGlobal.prev = nullptr;
    item->listGlobal.next = *to;
    if (*to)
        (*to)->listGlobal.prev = item;
    *to = item;
}

// The item's old local links are overwritten, so it must not be on another local list when it is
// added.
void Flame_List_Add_Local(flameGeneric_s* item, flameGeneric_s** head)
{
    item->listLocal.prev = nullptr;
    item->listLocal.next = *head;
    if (*head)
        (*head)->listLocal.prev = item;
    *head = item;
}

// Clearing the links at the end matters because Flame_Item_Init carries them over into the freed
// record.
void Flame_List_Sub_Local(flameGeneric_s* item, flameGeneric_s** head)
{
    if (item->listLocal.prev)
        item->listLocal.prev->listLocal.next = item->listLocal.next;
    if (item->listLocal.next)
        item->listLocal.next->listLocal.prev = item->listLocal.prev;
    if (*head == item)
        *head = item->listLocal.next;
    item->listLocal.prev = nullptr;
    item->listLocal.next = nullptr;
}

// Wipes a whole record but keeps its place in its lists. The size is that of the full class
// record, not the header; a smaller one would leave old class fields behind.
void Flame_Item_Init(flameGeneric_s* item, int size)
{
    const flameList_t global = item->listGlobal;
    const flameList_t local = item->listLocal;
    std::memset(static_cast<void*>(item), 0, static_cast<size_t>(size));
    item->listGlobal = global;
    item->listLocal = local;
}

// ---- utilities -----------------------------------------------------------------------------------------

float Flame_Random()
{
    // The multiplication wraps at 32 bits, as unsigned arithmetic allows. Bits 16 to 30 become a
    // value in 0..1, never 1 itself. From the seed 12345 the first step gives 2644521496, whose
    // bits are 7584, so the result is about 0.231.
    flame_randomseed = flame_randomseed * 214013u + 2531011u;
    return static_cast<float>((flame_randomseed >> 16) & 0x7FFF) / 32768.0f;
}

float Flame_CRandom()
{
    // Ranges from -1 up to, but not including, 1.
    return 2.0f * Flame_Random() - 1.0f;
}

// A repeatable wave in -1..1 that depends on nothing but its arguments; a and b are cycles per
// unit of time. With a = 0.001, b = 0 and time 250 the sine is at a quarter turn, so the result is
// about 1. The angles are brought within one turn before the sine and cosine are taken.
float Flame_SwayRand(float a, float b, int time)
{
    const float twoPi = 2.0f * 3.1415927f;
    const float t = static_cast<float>(time);
    const float sinArg = std::fmod(twoPi * t * a, 6.2831854820251465f);
    const float cosArg = std::fmod(twoPi * t * b, 6.2831854820251465f);
    return std::sin(sinArg) * std::cos(cosArg);
}

// The factor that turns elapsed time into a 0..1 share of the span: 1000 to 1500 gives 0.002. An
// empty or backward span gives 0 rather than a division by zero.
float Flame_CalcTimeScale(int start, int end)
{
    // The span in 64 bits: two level times far apart must not overflow.
    const long long span = static_cast<long long>(end) - static_cast<long long>(start);
    if (span <= 0)
        return 0.0f;
    return 1.0f / static_cast<float>(span);
}

// Takes an inverse speed a and a scale b, and returns the inverse of the scaled speed. With a =
// 0.01 (speed 100) and b = 0.5 the speed is 50 and the result 0.02. Zero stands for no speed, both
// going in and coming out.
float Flame_CalcInvStartSpeed(float a, float b)
{
    const float speed = a == 0.0f ? 0.0f : b * (1.0f / a);
    if (speed == 0.0f)
        return 0.0f;
    return 1.0f / speed;
}

// ---- classes -------------------------------------------------------------------------------------------

void Flame_Class_Stream_Init()
{
    Flame_Pool_Reset(g_flameClient.streams);
    Flame_Pool_Reset(g_flameServer.streams);
}

flameStream_s* Flame_Class_Stream_Alloc(bool is_server)
{
    flameStream_s* stream = Flame_Pool_Take(Flame_Side(is_server).streams);
    if (!stream)
        return nullptr;
    // Flame_Class_Stream_Free leaves old contents in place, so these pointers must be cleared or
    // the new stream would start with the last one's chunks and table.
    stream->chunkList = nullptr;
    stream->flameRend = nullptr;
    stream->flameVars = nullptr;
    return stream;
}

void Flame_Class_Stream_Free(bool is_server, flameStream_s* stream)
{
    flameSide_t& side = Flame_Side(is_server);
    const int entityNum = stream->entityNum;
    if (entityNum >= 0 && entityNum < FLAME_SOURCE_LOOKUP_COUNT)
    {
        // Lookup entries are source indices plus one, with 0 for no source. The source is cleared
        // only if it still points at this stream, since it may have moved on to a newer one.
        const int slot = side.sourceLookup[entityNum];
        if (slot && side.sources[slot - 1].currentStream == stream)
            side.sources[slot - 1].currentStream = nullptr;
    }
    // A freed stream keeps its contents: the next emission that takes it fills what it reads.
    Flame_List_Move_Global(&stream->g, &side.streams.usedList, &side.streams.freeList);
}

void Flame_Class_Chunk_Init()
{
    // Set again although Flame_StaticInit does the same, so chunks work even if that never ran.
    g_flameClient.chunks.items = s_flameChunks;
    g_flameClient.chunks.count = FLAME_CHUNK_COUNT;
    g_flameServer.chunks.items = s_svFlameChunks;
    g_flameServer.chunks.count = FLAME_CHUNK_COUNT;
    Flame_Pool_Reset(g_flameClient.chunks);
    Flame_Pool_Reset(g_flameServer.chunks);
}

flameChunk_s* Flame_Class_Chunk_Alloc(bool is_server)
{
    return Flame_Pool_Take(Flame_Side(is_server).chunks);
}

void Flame_Class_Chunk_Free(bool is_server, flameChunk_s* chunk)
{
    CriticalSectionLock lock(is_server ? CRITSECT_FLAME_CHUNK_SV : CRITSECT_FLAME_CHUNK_CL);
    // The unhooking must come before the give: the wipe clears g.stream, after which the owning
    // list could no longer be found and would still lead to a freed record.
    if (flameStream_s* stream = chunk->g.stream)
        Flame_Sub_Local_Typed(&chunk->g, &stream->chunkList);
    Flame_Pool_Give(Flame_Side(is_server).chunks, chunk);
}

void Flame_Class_Fire_Init()
{
    Flame_Pool_Reset(g_flameFire);
    // The render records outlive the pool; what they listed is gone.
    for (flameRender_s& rend : flameVarList)
        rend.fireList = nullptr;
}

flameFire_t* Flame_Class_Fire_Alloc(bool)
{
    return Flame_Pool_Take(g_flameFire);
}

// Takes no lock itself; Flame_Class_Fire_Age calls it with CRITSECT_FLAME_FIRE held.
void Flame_Class_Fire_Free(bool, flameFire_t* fire)
{
    if (flameRender_s* rend = fire->flameRend)
        Flame_Sub_Local_Typed(&fire->g, &rend->fireList);
    Flame_Pool_Give(g_flameFire, fire);
}

void Flame_Class_Smoke_Init()
{
    Flame_Pool_Reset(g_flameSmoke);
}

flameSmoke_t* Flame_Class_Smoke_Alloc()
{
    return Flame_Pool_Take(g_flameSmoke);
}

void Flame_Class_Smoke_Free(flameSmoke_t* smoke)
{
    // Flame_Class_Smoke_Age already holds this section when it calls here, so the section must let
    // its owner enter again.
    CriticalSectionLock lock(CRITSECT_FLAME_SMOKE);
    Flame_Pool_Give(g_flameSmoke, smoke);
}

void Flame_Class_Drips_Init()
{
    g_flameClient.drips.items = s_flameDrips;
    g_flameClient.drips.count = FLAME_DRIPS_COUNT;
    g_flameServer.drips.items = s_svFlameDrips;
    g_flameServer.drips.count = FLAME_DRIPS_COUNT;
    Flame_Pool_Reset(g_flameClient.drips);
    Flame_Pool_Reset(g_flameServer.drips);
    for (flameRender_s& rend : flameVarList)
        rend.dripsList = nullptr;
}

flameDrips_t* Flame_Class_Drips_Alloc(bool is_server)
{
    return Flame_Pool_Take(Flame_Side(is_server).drips);
}

void Flame_Class_Drips_Free(bool is_server, flameDrips_t* drips)
{
    // Server drips carry no render record, so for them this step is skipped.
    if (flameRender_s* rend = drips->flameRend)
        Flame_Sub_Local_Typed(&drips->g, &rend->dripsList);
    Flame_Pool_Give(Flame_Side(is_server).drips, drips);
}

// ---- start-up and ageing -------------------------------------------------------------------------------

void Flame_Init()
{
    // Drops whatever was alive in the pools. Streams, smoke and fire need the blocks from
    // Flame_StaticInit to be in place by now.
    Flame_Init_Classes();
    Flame_Init_Sources();
}

void Flame_Init_DVars()
{
    COM_TRACE_CALL();
    // flame_test doubles as the mark that the whole set is registered, so a second call leaves the
    // set alone.
    if (Dvar_FindVar("flame_test"))
        return;
    constexpr float FLT_BIG = 3.4028235e38f;
    Dvar_RegisterBool("flame_test", false, 0x4080, "Turn on/off Flamethrower testing");
    Dvar_RegisterBool("flame_use_dvars", false, 0x4080, "Turn on/off use of dvars for flamethrower behavior");
    Dvar_RegisterBool("flame_render", true, 0x4080, "Turn on/off Flamethrower rendering");
    Dvar_RegisterBool("flame_team_damage", false, 0x4080, "Turn on/off Flamethrower damage to friendlies");
    Dvar_RegisterBool("flame_config_valid", false, 0x4000, "Internal use only");
    Dvar_RegisterFloat("defaultHitDamage", 5.0f, 1.0f, 200.0f, 0,
                       "default initial damage delivered by getting hit by a flame ball");
    Dvar_RegisterFloat("defaultDamageDuration", 300.0f, 0.0f, 10000.0f, 0,
                       "default duration in milliseconds that damage should continue to get delivered");
    Dvar_RegisterFloat("defaultDamageInterval", 300.0f, 0.0f, 10000.0f, 0,
                       "default interval in milliseconds that damage should continue to get delivered");
    Dvar_RegisterString(
        "flameVar_editingFlameTable", "none", 0,
        "This is the most recent flametable that has been put up for editing, mostly included to "
        "help artists");
    Dvar_RegisterString(
        "flameVar_lastFlameTable", "none", 0,
        "This is the previous flametable that was put up for editing, mostly included to help "
        "artists");
    Dvar_RegisterVec3("flame_kick_offset", -5.0f, 0.0f, 0.0f, -FLT_BIG, FLT_BIG, 0x80,
                      "Origin offset for flamethrower view model while firing.");
    Dvar_RegisterFloat("flame_kick_speed", 1.0f, 0.0f, FLT_BIG, 0x80,
                       "Speed at which the flamethrower view model transitions to flame_kick_offset.");
    Dvar_RegisterFloat("flame_kick_recover_speed", 3.0f, 0.0f, FLT_BIG, 0x80,
                       "Speed at which the flamethrower view model transitions back from flame_kick_offset.");
}

namespace
{
void Flame_Age_All_Objects(bool is_server, int time)
{
    // The side's queue starts each run empty; the drips' ageing below hands this same queue to the
    // physics.
    Flame_Side(is_server).queue.m_alloc_count = 0;
    Flame_Class_Chunk_Age(is_server, time);
    Flame_Class_Fire_Age(is_server, time);
    Flame_Class_Smoke_Age(is_server, time);
    Flame_Class_Stream_Age(is_server, time);
    Flame_Class_Drips_Age(is_server, time);
}
} // namespace

void SV_Flame_Age_All_Objects(int time)
{
    Flame_Age_All_Objects(true, time);
}

void CG_Flame_Age_All_Objects(int serverTime)
{
    COM_TRACE_CALL();
    Flame_Age_All_Objects(false, serverTime);
}
