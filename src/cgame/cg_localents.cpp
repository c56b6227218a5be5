// Local entities: the fixed pool of moving tracers of each local client, their flight and drawing.
#include "cgame/cg_localents.h"

#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "hud/cg_tracer.h"

#include <cmath>
#include <cstring>

// Keeps bullet tracers in a fixed pool whose records move between a null-terminated free list and
// a circular active ring. CG_InitLocalEntities must run before the first spawn. CG_SpawnTracer
// then takes a record and stores a straight flight with its end time, and
// CG_AddLocalEntityTracerBeams walks the ring to free or draw each tracer. Positions are not
// stored between frames but worked out from the client time.
localEntity_s cg_localEntities[1][CG_MAX_LOCAL_ENTITIES];
localEntity_s cg_activeLocalEntities[1];
localEntity_s* cg_freeLocalEntities[1];
// The arrays above are sized with a literal 1, so raising the client count stops the build here
// instead of indexing past them.
static_assert(CG_MAX_LOCAL_CLIENTS == 1, "one pool per local client");

void CG_InitLocalEntities(int localClientNum)
{
    localEntity_s* pool = cg_localEntities[localClientNum];
    std::memset(static_cast<void*>(pool), 0, sizeof(cg_localEntities[0]));
    localEntity_s& active = cg_activeLocalEntities[localClientNum];
    // An empty ring is the head linked to itself, so linking and unlinking need no null checks.
    active.prev = &active;
    active.next = &active;
    cg_freeLocalEntities[localClientNum] = pool;
    for (int i = 0; i < CG_MAX_LOCAL_ENTITIES - 1; ++i)
        pool[i].next = &pool[i + 1];
    pool[CG_MAX_LOCAL_ENTITIES - 1].next = nullptr;
}

void CG_FreeLocalEntity(int localClientNum, localEntity_s* le)
{
    // A null prev marks a record outside the ring, so a second free of the same record ends here.
    if (!le->prev)
    {
        Com_Error(ERR_DROP, "\x15"
                            "CG_FreeLocalEntity: not active");
        Com_ErrorAbort();
    }
    le->prev->next = le->next;
    le->next->prev = le->prev;
    le->prev = nullptr;
    le->next = cg_freeLocalEntities[localClientNum];
    cg_freeLocalEntities[localClientNum] = le;
}

localEntity_s* CG_AllocLocalEntity(int localClientNum)
{
    localEntity_s& active = cg_activeLocalEntities[localClientNum];
    // With all 128 records in flight the oldest, just before the head, is recycled, so the free
    // list has an entry below.
    if (!cg_freeLocalEntities[localClientNum])
        CG_FreeLocalEntity(localClientNum, active.prev);
    localEntity_s* le = cg_freeLocalEntities[localClientNum];
    // The free list must move on before the clear below wipes le->next.
    cg_freeLocalEntities[localClientNum] = le->next;
    std::memset(static_cast<void*>(le), 0, sizeof(*le));
    le->next = active.next;
    le->next->prev = le;
    le->prev = &active;
    active.next = le;
    return le;
}

void CG_AddMovingTracer(const cg_s* cgameGlob, localEntity_s* le, const refdef_s* refdef)
{
    float head[3];
    BG_EvaluateTrajectory(&le->pos, cgameGlob->time, head);
    const float* delta = le->pos.trDelta;
    const float speed = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
    // A zero velocity keeps a zero direction instead of dividing by zero.
    const float scale = speed != 0.0f ? 1.0f / speed : 1.0f;
    const float dir[3] = {delta[0] * scale, delta[1] * scale, delta[2] * scale};
    const float travelled = (head[0] - le->pos.trBase[0]) * dir[0] + (head[1] - le->pos.trBase[1]) * dir[1] +
                            (head[2] - le->pos.trBase[2]) * dir[2];
    // The streak reaches forward from the head and shrinks near the target: with a clip distance
    // of 1500 and 1425 travelled, 75 remain, so 75 is drawn instead of the default 160.
    float length = le->tracerClipDist - travelled;
    const float tracerLength = cg_tracerlength ? cg_tracerlength->current.value : 160.0f;
    if (tracerLength < length)
        length = tracerLength;
    const float end[3] = {head[0] + length * dir[0], head[1] + length * dir[1], head[2] + length * dir[2]};
    CG_DrawTracer(head, end, refdef);
}

void CG_AddLocalEntityTracerBeams(int localClientNum)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    localEntity_s& active = cg_activeLocalEntities[localClientNum];
    if (!active.prev)
        return; // the pool has not been started
    // Oldest first; the one before is taken before the current one may be freed.
    for (localEntity_s* le = active.prev; le != &active;)
    {
        localEntity_s* newer = le->prev;
        // The second test drops a tracer whose start time lies ahead of the client clock.
        if (cgameGlob->time >= le->endTime || cgameGlob->time < le->pos.trTime)
            CG_FreeLocalEntity(localClientNum, le);
        else
            CG_AddMovingTracer(cgameGlob, le, &cgameGlob->refdef);
        le = newer;
    }
}

void CG_SpawnTracer(int localClientNum, const float* start, const float* end)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    // Tracers fired in one frame are spread over the past half frame.
    const int startTime =
        cgameGlob->frametime ? cgameGlob->time - (Q_rand() % cgameGlob->frametime) / 2 : cgameGlob->time;
    float dir[3] = {end[0] - start[0], end[1] - start[1], end[2] - start[2]};
    const float dist = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
    const float scale = dist != 0.0f ? 1.0f / dist : 1.0f;
    const float speed = cg_tracerSpeed ? cg_tracerSpeed->current.value : 7500.0f;
    localEntity_s* le = CG_AllocLocalEntity(localClientNum);
    le->leType = LE_MOVING_TRACER;
    le->tracerClipDist = dist;
    // A tracer that cannot fly (speed 0) ends at once; a flight time is held below the clock's range.
    const float flightMs = speed > 0.0f ? 1000.0f * dist / speed : 0.0f;
    // At the default speed a distance of 1500 gives 200 ms. The comparison comes before the cast
    // because converting a float beyond int's range is undefined.
    le->endTime = startTime + (flightMs < 1.0e9f ? static_cast<int>(flightMs) : 1000000000);
    le->pos.trType = TR_LINEAR;
    le->pos.trTime = startTime;
    for (int i = 0; i < 3; ++i)
    {
        dir[i] *= scale;
        le->pos.trBase[i] = start[i];
        // The speed is fixed at spawn, so a later dvar change affects new tracers only.
        le->pos.trDelta[i] = speed * dir[i];
    }
}
