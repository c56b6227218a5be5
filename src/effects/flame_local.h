// The flame simulation's records, pools, lists and operations, shared by its server and client copies:
// every pool, list and lock is chosen by `is_server` (or a source's `is_server_alloc`).
#pragma once

#include "collision/cm_types.h" // trace_t, col_prim_t
#include "core/kx_glue.h"       // CriticalSection
#include "effects/fx_flame.h"
#include "physics/phys_memory.h"
#include "sound/snd_fader.h"

#include <cstdint>

struct cdl_proftimer;
struct cg_s;
struct centity_s;
struct flameStream_s;
struct flameRender_s;

// ---- items -------------------------------------------------------------------------------------------

struct flamePhysics_t
{
    float origin[3];
    float newPos[3]; // where the current step wants to go; the collision step moves chunks and drips there
    float velocity[3];
    float invStartSpeed; // 1 / the start speed, 0 for a start speed of 0
    float gravity;
    float rotation; // degrees
    float rotVel;   // degrees per second
};

struct flameSize_t
{
    float current;
    float rate; // per second of frame time
};

struct flameAge_t
{
    int lastUpdateTime;
    int startTime;
    int endTime;
    float invTimeScale; // 1 / (endTime - startTime), 0 when that is not positive
};

struct flameGeneric_s;
struct flameList_t
{
    flameGeneric_s* prev;
    flameGeneric_s* next;
};

enum flameItemType
{
    FLAME_TYPE_STREAM = 0,
    FLAME_TYPE_CHUNK = 1,
    FLAME_TYPE_FIRE = 2,
    FLAME_TYPE_SMOKE = 3,
    FLAME_TYPE_DRIPS = 4,
};

// The header every class record starts with.
struct flameGeneric_s
{
    flamePhysics_t phys;
    flameSize_t size;
    flameAge_t age;
    flameList_t listGlobal; // the class's free or used list
    flameList_t listLocal;  // a stream's chunk list, a render record's fire or drips list
    flameStream_s* stream;  // a stream points to itself
    uint32_t type : 3;
    uint32_t delete_chunk : 1;
    uint32_t id : 28;
};

constexpr int FLAME_STREAM_POINTS = FLAME_MAX_SEGMENTS;

struct flameChunk_s;
struct flameStream_s
{
    flameGeneric_s g;
    float fuelVerts[FLAME_STREAM_POINTS][3]; // written by the beam drawing, read by the sound
    float flameVerts[FLAME_STREAM_POINTS][3];
    flameTable* flameVars;
    flameRender_s* flameRend; // null on the server
    flameChunk_s* chunkList;  // newest first, through listLocal
    int lastSmokeChunkTime;
    int lastDripChunkTime;
    int entityNum;
    int damage;
    float damageDuration; // ms
    float damageInterval; // ms
};

struct flameChunk_s
{
    flameGeneric_s g;
    int spawnFireInterval;  // ms, 0 none
    int lastSpawnFire;      // ms
    int spawnDripsInterval; // chunk age in ms after which one drips item is spawned, 0 none
    int spawnSmokeInterval; // likewise one smoke item
};

struct flameFire_t
{
    flameGeneric_s g;
    flameRender_s* flameRend;
};

struct flameDrips_t
{
    flameGeneric_s g;
    flameRender_s* flameRend; // null for server drips
};

struct flameSmoke_t
{
    flameGeneric_s g;
    Material* material;
    float smokeFadein;
    float smokeFadeout;
    float smokeMaxAlpha;
    float smokeBrightness;
};

// The fire and drips of one table name, drawn with that table's materials.
constexpr int FLAME_RENDER_NAME_SIZE = 128;
constexpr int FLAME_RENDER_MAX = 16;
struct flameRender_s
{
    char name[FLAME_RENDER_NAME_SIZE];
    flameFire_t* fireList;   // newest first, through listLocal
    flameDrips_t* dripsList; // likewise
};

// ---- sources -----------------------------------------------------------------------------------------

constexpr int FLAME_SOURCE_COUNT = 32;
constexpr int FLAME_SOURCE_LOOKUP_COUNT = 1022; // entity numbers 0 to 1021
constexpr unsigned char FLAME_BONE_NONE = 254;

struct flameSource_t
{
    float origin[3]; // where the last emitted chunk left the muzzle
    float angle[3];  // its direction, Euler degrees
    float entityOrigin[3];
    flameStream_s* currentStream;
    int lastUsedTime; // ms
    int entityNum;
    int firstDobjHandle; // client only
    int thirdDobjHandle;
    snd_fader soundLerp; // idle and firing loops' cross-fade
    int lastSoundTime;
    float flameSoundPoint[3];
    int soundOffLoopId;
    int soundOnLoopId;
    int soundCooldownId;
    int soundIgniteId;
    bool bIsFiring;
    bool inUse;
    bool is_server_alloc;
    bool wasFiring;
    unsigned char firstBoneIndex;
    unsigned char thirdBoneIndex;
};

// The chunk spawn's parameters, filled by the stream.
struct flameChunkSpawnVars_t
{
    int time;
    int duration;
    float origin[3];
    float angle[3];
    float speed;
    float decel;
    float gravityStart;
    float gravityEnd;
    float sizeMax;
    float sizeStart;
    float sizeEnd;
    float sizeRate;
    float spawnFireIntervalStart;
    float spawnFireIntervalEnd;
};

// ---- pools, queues and shared counters ---------------------------------------------------------------

constexpr int FLAME_STREAM_COUNT = 32;
constexpr int FLAME_CHUNK_COUNT = 200;
constexpr int FLAME_DRIPS_COUNT = 60;
constexpr int FLAME_SMOKE_COUNT = 120;
constexpr int FLAME_FIRE_COUNT = 600;
constexpr int FLAME_QUEUE_SIZE = 1000;
constexpr int FLAME_MAX_FRAME_CHUNKS_TIME = 25; // ms of a frame the emission fills at most
constexpr unsigned FLAME_CONTENT_MASK = 0x02C0EC33;
constexpr float FLAME_OVERCLIP = 0.001f;
constexpr float FLAME_SWEEP_RADIUS = 5.0f;

// Critical sections of the flames; empty in this system, kept so the lock order stays visible.
constexpr CriticalSection CRITSECT_FLAME_RENDER = (CriticalSection)29;
constexpr CriticalSection CRITSECT_FLAME_STREAM_CL = (CriticalSection)30;
constexpr CriticalSection CRITSECT_FLAME_STREAM_SV = (CriticalSection)31;
constexpr CriticalSection CRITSECT_FLAME_CHUNK_CL = (CriticalSection)32;
constexpr CriticalSection CRITSECT_FLAME_CHUNK_SV = (CriticalSection)33;
constexpr CriticalSection CRITSECT_FLAME_DRIPS_CL = (CriticalSection)34;
constexpr CriticalSection CRITSECT_FLAME_DRIPS_SV = (CriticalSection)35;
constexpr CriticalSection CRITSECT_FLAME_SMOKE = (CriticalSection)36;
constexpr CriticalSection CRITSECT_FLAME_FIRE = (CriticalSection)37;

// The items waiting for the physics step: the integrators append, the step empties it.
using flameQueue_t = phys_static_array<flameGeneric_s*, FLAME_QUEUE_SIZE>;
// An item past the queue's capacity is left unqueued.
inline void Flame_QueuePush(flameQueue_t& queue, flameGeneric_s* item)
{
    if (queue.m_alloc_count < FLAME_QUEUE_SIZE)
        queue.m_slot_array[queue.m_alloc_count++] = item;
}

// One class's records and list heads on one side.
template <typename T> struct flamePool_t
{
    T* items; // the pool's records (static arrays or physical-memory blocks)
    int count;
    flameGeneric_s* freeList;
    flameGeneric_s* usedList;
};

struct flameSide_t
{
    flamePool_t<flameStream_s> streams;
    flamePool_t<flameChunk_s> chunks;
    flamePool_t<flameDrips_t> drips;
    flameQueue_t queue;
    flameSource_t sources[FLAME_SOURCE_COUNT];
    unsigned char sourceLookup[FLAME_SOURCE_LOOKUP_COUNT]; // source index + 1, 0 none
};

extern flameSide_t g_flameClient;
extern flameSide_t g_flameServer;
extern flamePool_t<flameSmoke_t> g_flameSmoke; // client only
extern flamePool_t<flameFire_t> g_flameFire;   // client only
extern flameRender_s flameVarList[FLAME_RENDER_MAX];
extern int numFlameVars;
extern uint32_t flame_spawn_id;
extern uint32_t flame_freeze_id;
extern uint32_t flame_randomseed;

inline flameSide_t& Flame_Side(bool is_server)
{
    return is_server ? g_flameServer : g_flameClient;
}

// ---- core: start-up, lists and utilities --------------------------------------------------------------

void Flame_Init_Classes();
void Flame_Init_Sources();
// Every source of both sides free again, the settings left as they are.
void Flame_Clear_Sources();
flameRender_s* Flame_Get_FlameRender(const char* name);

void Flame_List_Init(flameGeneric_s* array, int itemSize, int count);
void Flame_List_Move_Global(flameGeneric_s* item, flameGeneric_s** from, flameGeneric_s** to);
void Flame_List_Add_Local(flameGeneric_s* item, flameGeneric_s** head);
void Flame_List_Sub_Local(flameGeneric_s* item, flameGeneric_s** head);
void Flame_Item_Init(flameGeneric_s* item, int size);

float Flame_Random();
float Flame_CRandom();
float Flame_SwayRand(float a, float b, int time);
float Flame_CalcTimeScale(int start, int end);
float Flame_CalcInvStartSpeed(float a, float b);
// Seconds from a table as integer milliseconds, (int)(1000 x seconds), saturated to the int range (NaN
// gives 0): tables may hold values whose product no int can carry.
int Flame_MsecFromSeconds(float seconds);
// The whole part of a float formed from table or dvar values (a product of several, a damage), saturated
// the same way; and a sum of times formed in 64 bits, clamped to the int range.
int Flame_SaturatedInt(float value);
int Flame_ClampToInt(int64_t value);

// ---- sources ------------------------------------------------------------------------------------------

flameSource_t* Flame_Source_Get(int entityNum);
flameSource_t* SV_Flame_Source_Get(int entityNum);
flameSource_t* Flame_Source_Alloc(int entityNum, int time);
flameSource_t* SV_Flame_Source_Alloc(int entityNum, int time);
void Flame_Source_Update(flameSource_t* source, flameWeaponConfig_t* config, int time);
void SV_Flame_Update_Source_Internal(flameSource_t* source, int entityNum, flameWeaponConfig_t* config,
                                     int time);
void CG_Flame_Update_Source_Internal(flameSource_t* source, int entityNum, flameWeaponConfig_t* config,
                                     int time, flameRender_s* rend);

// ---- streams and chunks -------------------------------------------------------------------------------

void Flame_Class_Stream_Init();
void Flame_Class_Chunk_Init();
flameStream_s* Flame_Class_Stream_Alloc(bool is_server);
void Flame_Class_Stream_Free(bool is_server, flameStream_s* stream);
void Flame_Class_Stream_Fire_Chunks(flameSource_t* source, flameWeaponConfig_t* config, int time,
                                    flameRender_s* rend);
void Flame_Class_Stream_Age(bool is_server, int time);
flameChunk_s* Flame_Class_Chunk_Alloc(bool is_server);
void Flame_Class_Chunk_Free(bool is_server, flameChunk_s* chunk);
flameChunk_s* Flame_Class_Chunk_Spawn(bool is_server, flameChunkSpawnVars_t* vars, flameChunk_s** chunkList,
                                      float* velocityAdd, flameTable* table);
void Flame_Class_Chunk_Age(bool is_server, int time);
void Flame_Phys_Spawn_Items(bool is_server, int curTime, flameChunk_s* chunk);
void Flame_Cull_Stream_Chunks(bool is_server, flameStream_s* stream);
void Flame_Cull_Stream_Chunk(bool is_server, flameChunk_s* victim, flameChunk_s* keeper);

// ---- fire, smoke and drips ----------------------------------------------------------------------------

void Flame_Class_Fire_Init();
void Flame_Class_Smoke_Init();
void Flame_Class_Drips_Init();
flameFire_t* Flame_Class_Fire_Alloc(bool is_server);
flameSmoke_t* Flame_Class_Smoke_Alloc();
flameDrips_t* Flame_Class_Drips_Alloc(bool is_server);
void Flame_Class_Fire_Free(bool is_server, flameFire_t* fire);
void Flame_Class_Drips_Free(bool is_server, flameDrips_t* drips);
void Flame_Class_Smoke_Free(flameSmoke_t* smoke);
flameFire_t* Flame_Class_Fire_Spawn(bool is_server, flameChunk_s* fromChunk, int curTime, float minLifeFrac);
flameDrips_t* Flame_Class_Drips_Spawn(bool is_server, flameChunk_s* fromChunk, int curTime,
                                      float minLifeFrac);
flameSmoke_t* Flame_Class_Smoke_Spawn(flameChunk_s* fromChunk, int curTime);
void Flame_Class_Fire_Age(bool is_server, int time);
void Flame_Class_Smoke_Age(bool is_server, int time);
void Flame_Class_Drips_Age(bool is_server, int time);

// ---- physics step -------------------------------------------------------------------------------------

void Flame_Phys_Update_Item_Stream(flameGeneric_s* item, int t, flameQueue_t& queue);
void Flame_Phys_Update_Item_Chunk(flameGeneric_s* item, int t, flameQueue_t& queue);
void Flame_Phys_Update_Item_Fire(flameGeneric_s* item, int t);
void Flame_Phys_Update_Item_Smoke(flameGeneric_s* item, int t);
void Flame_Phys_Update_Item_Drip(flameGeneric_s* item, int t, flameQueue_t& queue);
void Flame_Phys_Update_Items(bool is_server);
void Flame_Phys_Update_Items_PerStream(bool is_server, int nitems, flameGeneric_s** items);
void Flame_Phys_Collision(bool is_server, trace_t* trace, flameGeneric_s* item, col_prim_t* prims, int nprims,
                          unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents,
                          int entsCount, int* close_characters, int& close_characters_count,
                          int* close_triggers, int& close_triggers_count);
void Flame_Phys_Collision_Response(bool is_server, trace_t* trace, flameGeneric_s* item);
void Flame_ClipVelocity(const float* in, const float* normal, float* out);
void trace_sphere(trace_t* trace, const float* start, const float* end, float radius, const col_prim_t* prims,
                  int nprims);
// Orders the queue by the index of its stream in its side's pool (stable: items of one stream keep their
// queue order), the same on every machine whatever the records' addresses.
void Flame_SortByStream(flameGeneric_s** items, int count);

// ---- traces, impacts and damage ----------------------------------------------------------------------

void Flame_Server_Trace(trace_t* trace, flameGeneric_s* item, const float* start, const float* mins,
                        const float* maxs, const float* end, col_prim_t* prims, int nprims,
                        unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents, int entsCount,
                        int* close_characters, int& close_characters_count, int* close_triggers,
                        int& close_triggers_count);
void Flame_Client_Trace(trace_t* trace, flameGeneric_s* item, const float* start, const float* mins,
                        const float* maxs, const float* end, col_prim_t* prims, int nprims,
                        unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents, int entsCount,
                        int* close_characters, int& close_characters_count);
void Flame_Impact_Process(bool is_server, flameGeneric_s* item, trace_t* trace, int* models,
                          int models_count);

// ---- drawing, light, kick and sound -------------------------------------------------------------------

void Flame_Class_Stream_Render_All(int localClientNum);
void Flame_Class_Stream_Render_Item(int localClientNum, flameStream_s* stream, Material* material,
                                    Material* material2, float (*verts)[3], bool isFire);
void Flame_Class_Stream_Light_Chunks(flameStream_s* stream);
void Flame_Class_Fire_Render_Local_List(int localClientNum, flameFire_t* head);
void Flame_Class_Drips_Render_Local_List(int localClientNum, flameDrips_t* head);
void Flame_Class_Smoke_Render_All(int localClientNum);
void Flame_Class_Smoke_Render_Item(int localClientNum, flameSmoke_t* smoke);
void Flame_Render_Sprite(cg_s* cgameGlob, Material* material, flameGeneric_s* item, float alpha, float frame,
                         unsigned char brightness);
void Flame_Render_Sprites(cg_s* cgameGlob, Material* material, flameGeneric_s** list, int count);
void Flame_Class_Source_Sound_Init(flameSource_t* source);
void Flame_Class_Source_Sound(int localClientNum, bool isFiring, bool isFirstPerson, int time,
                              flameTable* table, flameSource_t* source);
