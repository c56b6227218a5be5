// The flames' physics step: the ballistic integrators of every class, and the per-stream sweep of the
// queued chunks and drips against the world, the entities and the dynamic props gathered around them.
#include "effects/flame_local.h"

#include "cgame/cg_area_entities.h"
#include "cgame/cg_ik.h" // PIXBeginNamedEvent
#include "cgame/cg_local.h"
#include "client/cl_viewport.h"
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "effects/effects.h"
#include "effects/fx_dynent.h"
#include "effects/fx_server.h"
#include "game/g_random.h"
#include "game_physics/game_physics.h"
#include "game_physics/phys_colgeom.h"
#include "host/os/os.h"
#include "render/r_dpvs.h"

#include <cfloat>
#include <cmath>
#include <cstring>

// Moves the flames' items through one time step and stops chunks and drips where they hit
// something. The integrators age an item and compute its new place; stream, fire and smoke items
// move at once, while chunks and drips go into their side's queue with only newPos set.
// Flame_Phys_Update_Items then sorts that queue by stream and hands each run of one stream to the
// per-stream step, which gathers nearby geometry once, sweeps the items and passes hits on to the
// response and the impacts. The integrators must therefore run before the queue step, and queued
// records must stay valid until it has emptied the queue.
cdl_proftimer sv_flame_proftimer;
cdl_proftimer cl_flame_proftimer;

namespace
{
// Equals the half size of the box that Flame_Phys_Collision sweeps, so what the box can touch at
// the edge of a run is still gathered. Enlarging that box needs a larger margin here.
constexpr float FLAME_GATHER_MARGIN = 8.0f; // added to a run's box on each axis
// View distance from which the client sweeps every item of a run.
constexpr float FLAME_LOD_DISTANCE = 1000.0f;
// Must stay 100: the trace functions take the array by reference as [2][100], and another size
// would not bind.
constexpr int FLAME_DYNENT_GATHER = 100;
constexpr int FLAME_ENTITY_GATHER = 128;
constexpr int FLAME_STATIC_MODEL_GATHER = 256;
// This size is not passed on to the traces along with the arrays, so a change here has to agree
// with the bound they keep.
constexpr int FLAME_CLOSE_MAX = 16;
constexpr int FLAME_CONTENTS_CLOSE = 0x4000; // the contents a close character's or trigger's notice carries
constexpr int FLAME_PRIM_GATHER = 500;

// The common start of every integrator: false when the item has nothing to do this time (not due, or its
// life is over and it no longer moves). dt in seconds, l the life fraction.
bool Flame_Phys_BeginStep(flameGeneric_s* item, int t, float& dt, float& l)
{
    // Also keeps dt positive when two updates carry the same time or time runs backwards.
    if (t <= item->age.lastUpdateTime)
        return false;
    dt = (float)(t - item->age.lastUpdateTime) * 0.001f;
    // Stamped before the life test, so the time counts as used up even when the caller then skips
    // the step for an ended life or a missing table.
    item->age.lastUpdateTime = t;
    // With startTime 1000, endTime 1500 and t 1250, invTimeScale is 0.002 and l is 0.5. An
    // invTimeScale of 0 keeps l at 0, so such an item never counts as over here.
    l = (float)(t - item->age.startTime) * item->age.invTimeScale;
    return l < 1.0f;
}

const flameTable* Flame_ItemTable(const flameGeneric_s* item)
{
    return item->stream ? item->stream->flameVars : nullptr;
}

// Damping, gravity over the life, growth and spin shared by fire, smoke and drips; the new place goes to
// newPos only (the caller decides whether origin follows).
void Flame_Phys_Ballistic(flameGeneric_s* item, float dt, float l, float g, float ge, float friction)
{
    flamePhysics_t& p = item->phys;
    p.rotation += p.rotVel * dt;
    item->size.current += item->size.rate * dt;
    // Clamped at 0 so that a long step stops the item instead of reversing it: friction 4 gives
    // 0.8 for dt 0.05, but would give -0.2 for dt 0.3.
    const float damping = std::fmax(1.0f - dt * friction, 0.0f);
    for (float& v : p.velocity)
        v *= damping;
    // Gravity slides linearly from g at birth to ge at the end of life. Positive values pull down,
    // since the product is subtracted from the z velocity.
    p.gravity = g + l * (ge - g);
    p.velocity[2] -= dt * p.gravity;
    // Uses the velocity just damped and accelerated, so this step's gravity already acts on this
    // step's move.
    for (int i = 0; i < 3; ++i)
        p.newPos[i] = p.origin[i] + dt * p.velocity[i];
}

// Maps an item to its sort bucket from the stream's index in the pool, not from its address. Keys
// run from 0 to FLAME_STREAM_COUNT + 1, which holds only while the pool has no more than
// FLAME_STREAM_COUNT records.
int Flame_StreamKey(bool is_server, const flameGeneric_s* item)
{
    const flamePool_t<flameStream_s>& pool = Flame_Side(is_server).streams;
    const flameStream_s* s = item->stream;
    if (!s)
        return 0; // a missing stream sorts first, as the null address would
    if (pool.items && s >= pool.items && s < pool.items + pool.count)
        return 1 + (int)(s - pool.items);
    return 1 + FLAME_STREAM_COUNT; // not of this side's pool: after every pool stream
}

// Buckets of the counting sort: no stream, the 32 pool streams, foreign streams.
constexpr int FLAME_SORT_KEYS = FLAME_STREAM_COUNT + 2;

// Sorts through one static scratch array shared by both sides, so two calls must not overlap. A
// count above the queue size would not fit the scratch array and leaves the order untouched.
void Flame_SortByStreamOnSide(bool is_server, flameGeneric_s** items, int count)
{
    // A counting sort keeps the queue order inside each stream and needs no allocation.
    static flameGeneric_s* sorted[FLAME_QUEUE_SIZE];
    if (count <= 1 || count > FLAME_QUEUE_SIZE)
        return;
    // Counts are stored one slot above their key, so after the running sum start[k] is the first
    // output slot of key k. Keys 2, 1, 2 give start[1] = 0 and start[2] = 1, and the items land in
    // slots 1, 0 and 2. The extra element takes the count of the highest key.
    int start[FLAME_SORT_KEYS + 1] = {};
    for (int i = 0; i < count; ++i)
        ++start[Flame_StreamKey(is_server, items[i]) + 1];
    for (int k = 0; k < FLAME_SORT_KEYS; ++k)
        start[k + 1] += start[k];
    for (int i = 0; i < count; ++i)
        sorted[start[Flame_StreamKey(is_server, items[i])]++] = items[i];
    std::memcpy(items, sorted, sizeof(flameGeneric_s*) * (size_t)count);
}

float Flame_NearestViewDistance(const float* centre)
{
    // Stays FLT_MAX with no active client or no client state; the caller clamps that to full
    // distance and so sweeps every item.
    float nearest = FLT_MAX;
    const int active = CL_GetLocalClientActiveCount();
    if (!cgArray)
        return nearest;
    for (int i = 0; i < active; ++i)
    {
        const float* view = cgArray[0].refdef.vieworg;
        const float d[3] = {centre[0] - view[0], centre[1] - view[1], centre[2] - view[2]};
        nearest = std::fmin(nearest, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
    }
    return nearest;
}

// Boxes that merely touch count as overlapping.
bool Flame_BoundsOverlap(const float* amin, const float* amax, const float* bmin, const float* bmax)
{
    for (int i = 0; i < 3; ++i)
        if (amin[i] > bmax[i] || amax[i] < bmin[i])
            return false;
    return true;
}

// What a close character or trigger is handed to the impacts as: a touch of that entity at fraction 0.
trace_t Flame_CloseNotice(const trace_t& last, int entityNum)
{
    // The rest of the sweep's result, such as its normal, is kept; the fields below are replaced
    // or cleared because they described whatever the sweep itself hit.
    trace_t notice = last;
    notice.hitType = TRACE_HITTYPE_ENTITY;
    notice.hitId = (uint16_t)entityNum;
    notice.fraction = 0.0f;
    notice.contents = FLAME_CONTENTS_CLOSE;
    notice.material = nullptr;
    notice.modelIndex = 0;
    notice.partName = 0;
    notice.partGroup = 0;
    return notice;
}
} // namespace

// ---- integrators --------------------------------------------------------------------------------------

void Flame_Phys_Update_Item_Stream(flameGeneric_s* item, int t, flameQueue_t&)
{
    float dt;
    float l;
    if (!Flame_Phys_BeginStep(item, t, dt, l))
        return;
    flamePhysics_t& p = item->phys;
    p.rotation += p.rotVel * dt;
    item->size.current += item->size.rate * dt;
    // Stream items are neither damped, pulled down nor queued, so newPos is kept equal to origin
    // and no later step has to move them.
    for (int i = 0; i < 3; ++i)
    {
        p.origin[i] += p.velocity[i] * dt;
        p.newPos[i] = p.origin[i];
    }
}

void Flame_Phys_Update_Item_Chunk(flameGeneric_s* item, int t, flameQueue_t& queue)
{
    float dt;
    float l;
    if (!Flame_Phys_BeginStep(item, t, dt, l))
        return;
    // A chunk whose stream or table is missing neither grows nor moves, and is not queued.
    const flameTable* table = Flame_ItemTable(item);
    if (!table)
        return;
    flamePhysics_t& p = item->phys;
    const float a = table->flameVar_streamChunkSizeSpeedScale;
    const float b = table->flameVar_streamChunkSizeAgeScale;
    // Both factors average 1: growth leans towards old age and towards slowing down.
    const float ageFactor = (1.0f - b) + 2.0f * b * l;
    // Measured before damping, so growth depends on the speed the chunk had at the start of the
    // step.
    const float speedSq =
        p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] + p.velocity[2] * p.velocity[2];
    const float speed = speedSq != 0.0f ? std::sqrt(speedSq) : 0.0f;
    // With a = 0.5 the factor is 0.5 at the start speed and 1.5 at rest. An invStartSpeed of 0
    // makes it 1 + a at any speed.
    const float speedFactor = (1.0f - a) + 2.0f * a * (1.0f - p.invStartSpeed * speed);
    item->size.current += item->size.rate * dt * ageFactor * speedFactor;
    p.rotation += p.rotVel * dt;
    const float damping = std::fmax(1.0f - dt * table->flameVar_streamChunkDecel, 0.0f);
    for (float& v : p.velocity)
        v *= damping;
    const float gs = table->flameVar_streamChunkGravityStart;
    const float ge = table->flameVar_streamChunkGravityEnd;
    p.gravity = gs + l * (ge - gs);
    p.velocity[2] -= dt * p.gravity;
    for (int i = 0; i < 3; ++i)
        p.newPos[i] = p.origin[i] + dt * p.velocity[i];
    // Origin is still the old place here; the collision response moves it. If the queue is full,
    // the chunk stays where it is and this step's travel is lost, because the next step starts
    // from origin again.
    Flame_QueuePush(queue, item);
}

void Flame_Phys_Update_Item_Fire(flameGeneric_s* item, int t)
{
    float dt;
    float l;
    if (!Flame_Phys_BeginStep(item, t, dt, l))
        return;
    const flameTable* table = Flame_ItemTable(item);
    if (!table)
        return;
    Flame_Phys_Ballistic(item, dt, l, table->flameVar_fireGravity, table->flameVar_fireGravityEnd,
                         table->flameVar_fireFriction);
    // Fire is never swept, so it takes its new place at once and can pass through walls.
    std::memcpy(item->phys.origin, item->phys.newPos, sizeof(item->phys.origin));
}

void Flame_Phys_Update_Item_Smoke(flameGeneric_s* item, int t)
{
    float dt;
    float l;
    if (!Flame_Phys_BeginStep(item, t, dt, l))
        return;
    const flameTable* table = Flame_ItemTable(item);
    if (!table)
        return;
    Flame_Phys_Ballistic(item, dt, l, table->flameVar_smokeGravity, table->flameVar_smokeGravityEnd,
                         table->flameVar_smokeFriction);
    std::memcpy(item->phys.origin, item->phys.newPos, sizeof(item->phys.origin));
}

void Flame_Phys_Update_Item_Drip(flameGeneric_s* item, int t, flameQueue_t& queue)
{
    float dt;
    float l;
    if (!Flame_Phys_BeginStep(item, t, dt, l))
        return;
    const flameTable* table = Flame_ItemTable(item);
    if (!table)
        return;
    Flame_Phys_Ballistic(item, dt, l, table->flameVar_dripsGravity, table->flameVar_dripsGravityEnd,
                         table->flameVar_dripsFriction);
    // Like chunks, drips keep their old origin until the collision response has seen the sweep's
    // result.
    Flame_QueuePush(queue, item);
}

// ---- collision ----------------------------------------------------------------------------------------

void Flame_SortByStream(flameGeneric_s** items, int count)
{
    // Items of one queue are all of one side; a side whose pool holds the first stream decides.
    bool is_server = false;
    // The first item with a stream settles the side and ends the search. If no item has one, the
    // choice does not matter, as all share key 0.
    for (int i = 0; i < count; ++i)
    {
        const flameStream_s* s = items[i]->stream;
        const flamePool_t<flameStream_s>& sv = g_flameServer.streams;
        if (s && sv.items && s >= sv.items && s < sv.items + sv.count)
        {
            is_server = true;
            break;
        }
        if (s)
            break;
    }
    Flame_SortByStreamOnSide(is_server, items, count);
}

void Flame_Phys_Update_Items(bool is_server)
{
    flameQueue_t& queue = Flame_Side(is_server).queue;
    if (queue.m_alloc_count == 0)
        return;
    PIXBeginNamedEvent(-1, is_server ? "sv_flame_physics" : "cl_flame_physics");
    flameGeneric_s** items = queue.m_slot_array;
    const int count = queue.m_alloc_count;
    Flame_SortByStreamOnSide(is_server, items, count);
    // Each pass takes the longest run of items with the same stream pointer, so the gathering
    // below is paid once per run and not once per item.
    for (int first = 0; first < count;)
    {
        int end = first + 1;
        while (end < count && items[end]->stream == items[first]->stream)
            ++end;
        Flame_Phys_Update_Items_PerStream(is_server, end - first, items + first);
        first = end;
    }
    // Cleared only after all runs are done, and count was read before them, so an item appended
    // during the step would be dropped unswept.
    queue.m_alloc_count = 0;
}

void Flame_Phys_Update_Items_PerStream(bool is_server, int nitems, flameGeneric_s** items)
{
    // Items without a stream sort into a run of their own and are left unmoved.
    if (nitems <= 0 || !items[0]->stream)
        return;

    // The box covers both ends of each item's path, so the one gathering serves every sweep of the
    // run.
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] = std::fmin(items[0]->phys.origin[i], items[0]->phys.newPos[i]);
        maxs[i] = std::fmax(items[0]->phys.origin[i], items[0]->phys.newPos[i]);
    }
    for (int n = 1; n < nitems; ++n)
        for (int i = 0; i < 3; ++i)
        {
            mins[i] = std::fmin(mins[i], std::fmin(items[n]->phys.origin[i], items[n]->phys.newPos[i]));
            maxs[i] = std::fmax(maxs[i], std::fmax(items[n]->phys.origin[i], items[n]->phys.newPos[i]));
        }
    float centre[3];
    for (int i = 0; i < 3; ++i)
    {
        mins[i] -= FLAME_GATHER_MARGIN;
        maxs[i] += FLAME_GATHER_MARGIN;
        centre[i] = (mins[i] + maxs[i]) * 0.5f;
    }

    colgeom_visitor_inlined_t<FLAME_PRIM_GATHER> visitor;
    // An inverted box stands for an empty one: the first point merged by min and max replaces both
    // corners.
    for (int i = 0; i < 3; ++i)
    {
        visitor.m_mn[i] = 1e38f;
        visitor.m_mx[i] = -1e38f;
    }
    visitor.nprims = 0;
    // Without a loaded collision world nprims stays 0, and the sweeps get no world geometry.
    if (cm.isInUse)
    {
        const float gmin[3] = {mins[0] - 1.0f, mins[1] - 1.0f, mins[2] - 1.0f};
        const float gmax[3] = {maxs[0] + 1.0f, maxs[1] + 1.0f, maxs[2] + 1.0f};
        visitor.intersect_box(gmin, gmax, (int)FLAME_CONTENT_MASK);
    }

    unsigned short dynEnts[2][FLAME_DYNENT_GATHER];
    int dynEntsCount[2];
    for (int drawType = 0; drawType < 2; ++drawType)
        dynEntsCount[drawType] = is_server
                                     ? DynEntSv_AreaEntities((DynEntityDrawType)drawType, mins, maxs, -1,
                                                             FLAME_DYNENT_GATHER, dynEnts[drawType])
                                     : DynEntCl_AreaEntities((DynEntityDrawType)drawType, mins, maxs, -1,
                                                             FLAME_DYNENT_GATHER, dynEnts[drawType]);

    int ents[FLAME_ENTITY_GATHER];
    const int entsCount =
        is_server ? CM_AreaEntities(mins, maxs, ents, FLAME_ENTITY_GATHER, (int)FLAME_CONTENT_MASK)
                  : CG_AreaEntities(mins, maxs, ents, FLAME_ENTITY_GATHER, (int)FLAME_CONTENT_MASK);

    int models[FLAME_STATIC_MODEL_GATHER];
    int modelsCount = 0;
    R_GetStaticModels(mins, maxs, models, modelsCount, FLAME_STATIC_MODEL_GATHER);

    // The client sweeps fewer items the nearer the view is; the server sweeps them all.
    int skip = 1;
    if (!is_server)
    {
        const float lod =
            std::fmin(std::fmax(Flame_NearestViewDistance(centre) / FLAME_LOD_DISTANCE, 0.0f), 1.0f);
        // Ten items seen from 500 units give lod 0.5 and skip 5, so items 0 and 5 are swept. From
        // 1000 units on, k is 0 and skip becomes 1, which sweeps all.
        const int k = (int)((float)nitems * (1.0f - lod));
        skip = k > 1 ? k : 1;
    }

    // These lists are filled by the sweeps and not reset between items, so an entity noted by one
    // sweep is reported for the later items of the run too, swept or not. On the client the
    // trigger list stays empty, as its trace is not given it.
    int closeCharacters[FLAME_CLOSE_MAX];
    int closeCharactersCount = 0;
    int closeTriggers[FLAME_CLOSE_MAX];
    int closeTriggersCount = 0;
    trace_t trace{};
    trace_t lastSweep{};
    int countdown = skip;
    for (int i = 0; i < nitems; ++i)
    {
        flameGeneric_s* item = items[i];
        --countdown;
        // The first item is always swept, so lastSweep holds a real result before any notice is
        // built from it.
        if (i == 0 || countdown == 0)
        {
            Flame_Phys_Collision(is_server, &trace, item, visitor.prims, visitor.nprims, dynEnts,
                                 dynEntsCount, ents, entsCount, closeCharacters, closeCharactersCount,
                                 closeTriggers, closeTriggersCount);
            // Copied before the response runs, because that may overwrite the normal in trace.
            lastSweep = trace;
            countdown = skip;
        }
        else
        {
            // An unswept item counts as having hit nothing, so the response moves it all the way
            // to newPos.
            trace.fraction = 1.0f;
        }
        Flame_Phys_Collision_Response(is_server, &trace, item);
        // A sweep that started inside something has fraction 0 and makes no impact here; only the
        // response deals with it.
        if (trace.fraction > 0.0f && trace.fraction < 1.0f)
            Flame_Impact_Process(is_server, item, &trace, models, modelsCount);
        for (int c = 0; c < closeCharactersCount; ++c)
        {
            trace_t notice = Flame_CloseNotice(lastSweep, closeCharacters[c]);
            Flame_Impact_Process(is_server, item, &notice, models, modelsCount);
        }
        for (int c = 0; c < closeTriggersCount; ++c)
        {
            trace_t notice = Flame_CloseNotice(lastSweep, closeTriggers[c]);
            Flame_Impact_Process(is_server, item, &notice, models, modelsCount);
        }
    }
}

// Sweeps one item from origin to newPos with its side's trace and adds the elapsed time to that
// side's timer. The item itself is moved afterwards, by Flame_Phys_Collision_Response.
void Flame_Phys_Collision(bool is_server, trace_t* trace, flameGeneric_s* item, col_prim_t* prims, int nprims,
                          unsigned short (&dynEnts)[2][100], const int* dynEntsCount, int* ents,
                          int entsCount, int* close_characters, int& close_characters_count,
                          int* close_triggers, int& close_triggers_count)
{
    static const float mins[3] = {-8.0f, -8.0f, -8.0f};
    static const float maxs[3] = {8.0f, 8.0f, 8.0f};
    cdl_proftimer& timer = is_server ? sv_flame_proftimer : cl_flame_proftimer;
    timer.stamp = (uint64_t)OSGetTime();
    ++timer.calls;
    if (is_server)
        Flame_Server_Trace(trace, item, item->phys.origin, mins, maxs, item->phys.newPos, prims, nprims,
                           dynEnts, dynEntsCount, ents, entsCount, close_characters, close_characters_count,
                           close_triggers, close_triggers_count);
    else
        Flame_Client_Trace(trace, item, item->phys.origin, mins, maxs, item->phys.newPos, prims, nprims,
                           dynEnts, dynEntsCount, ents, entsCount, close_characters, close_characters_count);
    timer.value += (uint64_t)OSGetTime() - timer.stamp;
}

void Flame_Phys_Collision_Response(bool, trace_t* trace, flameGeneric_s* item)
{
    flamePhysics_t& p = item->phys;
    // Exact comparison is intended to match the 1.0 set for unswept items and by trace_sphere on a
    // miss.
    if (trace->fraction == 1.0f)
    {
        std::memcpy(p.origin, p.newPos, sizeof(p.origin));
        return;
    }
    const float d[3] = {p.newPos[0] - p.origin[0], p.newPos[1] - p.origin[1], p.newPos[2] - p.origin[2]};
    if (trace->fraction == 0.0f)
    {
        // Started inside something: push back the way it came, unless it did not move at all.
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // Without a direction there is no normal to form, and the division below would be by
        // nearly zero. The item keeps its place and velocity.
        if (len <= 0.0001f)
            return;
        for (int i = 0; i < 3; ++i)
            trace->normal[i] = -d[i] / len;
    }
    // Written as a negated range so that a NaN fraction leaves here as well.
    if (!(trace->fraction >= 0.0f && trace->fraction < 1.0f))
        return;
    // Keeps the highest id of any item that has hit something; both sides raise the same counter.
    if (item->id > flame_freeze_id)
        flame_freeze_id = item->id;
    // A draw below 0.7 only marks the item and leaves it at its old origin; nothing is unlinked
    // here, so the run's pointers stay valid.
    if (G_random() < 0.7f)
    {
        item->delete_chunk = 1;
        return;
    }
    const flameTable* table = Flame_ItemTable(item);
    // Without a table the item loses all its speed at the contact.
    const float scale = table ? table->flameVar_collisionSpeedScale : 0.0f;
    float clipped[3];
    Flame_ClipVelocity(p.velocity, trace->normal.xyz(), clipped);
    for (int i = 0; i < 3; ++i)
    {
        p.velocity[i] = clipped[i] * scale;
        // Stops at the contact, lifted slightly along the normal so the next sweep does not start
        // on the surface. Falling from z 10 towards 0 onto a floor at fraction 0.6 gives 10 - 6 +
        // 0.001 = 4.001. The rest of the step's travel is dropped.
        p.origin[i] = p.origin[i] + trace->fraction * d[i] + FLAME_OVERCLIP * trace->normal[i];
    }
}

void Flame_ClipVelocity(const float* in, const float* normal, float* out)
{
    const float p = in[0] * normal[0] + in[1] * normal[1] + in[2] * normal[2];
    // Leaves a small part of the speed pointing out of the surface: velocity z -100 against normal
    // z 1 gives back = -100.1 and a result of 0.1. The normal must have unit length.
    const float back = p - FLAME_OVERCLIP * std::fabs(p);
    for (int i = 0; i < 3; ++i)
        out[i] = in[i] - back * normal[i];
}

// Sweeps a sphere against the gathered world prims and reports a hit as the world entity. It does
// not itself reset the trace's normal and surfaceFlags, so they mean something only after a hit.
void trace_sphere(trace_t* trace, const float* start, const float* end, float radius, const col_prim_t* prims,
                  int nprims)
{
    float bmin[3];
    float bmax[3];
    float dir[3];
    for (int i = 0; i < 3; ++i)
    {
        bmin[i] = std::fmin(start[i], end[i]) - radius;
        bmax[i] = std::fmax(start[i], end[i]) + radius;
        // Not normalised: it is the whole path, so fractions measure the way from start to end.
        dir[i] = end[i] - start[i];
    }
    // One fraction runs through all the prims' tests, so a later prim is tested against what
    // earlier ones have left.
    float fraction = 1.0f;
    for (int n = 0; n < nprims; ++n)
    {
        const col_prim_t& prim = prims[n];
        // Type 0 holds a tree stored as centre and half size, so its corners are computed first;
        // other types are read as brushes, which carry their corners.
        if (prim.type == 0)
        {
            const CollisionAabbTree* tree = prim.tree;
            float tmin[3];
            float tmax[3];
            for (int i = 0; i < 3; ++i)
            {
                tmin[i] = tree->origin[i] - tree->halfSize[i];
                tmax[i] = tree->origin[i] + tree->halfSize[i];
            }
            if (Flame_BoundsOverlap(tmin, tmax, bmin, bmax))
                trace_sphere_through_partition(start, dir, fraction, radius, tree, trace->normal.xyz(),
                                               trace->surfaceFlags);
        }
        else if (Flame_BoundsOverlap(prim.brush->mins, prim.brush->maxs, bmin, bmax))
        {
            trace_sphere_through_brush(start, dir, fraction, radius, prim.brush, trace->normal.xyz(),
                                       trace->surfaceFlags);
        }
    }
    // Tested before the clamp, so a negative fraction still counts as a hit and ends up as 0,
    // which the response treats as a start inside something.
    if (fraction != 1.0f)
    {
        trace->hitType = TRACE_HITTYPE_ENTITY;
        trace->hitId = ENTITYNUM_WORLD;
    }
    else
    {
        trace->hitType = TRACE_HITTYPE_NONE;
        trace->hitId = 0;
    }
    trace->fraction = std::fmin(std::fmax(fraction, 0.0f), 1.0f);
}
