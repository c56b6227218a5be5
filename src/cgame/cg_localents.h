// Local entities: client-side temporary objects in a fixed pool per local client. The only kind is the
// moving tracer, a bullet streak flying straight until it reaches the point it was fired at.
#pragma once

#include "bgame/bg_public.h"

struct cg_s;
struct refdef_s;

enum leType_t
{
    LE_MOVING_TRACER = 0,
};

struct localEntity_s
{
    localEntity_s* prev; // null while the record is not in the active ring
    localEntity_s* next; // the active ring, or the free list (null-terminated)
    leType_t leType;
    int endTime;      // client time at which it is freed
    trajectory_t pos; // where the tracer's head is
    float color[4];
    float tracerClipDist; // distance along the flight line at which the tracer ends
};

constexpr int CG_MAX_LOCAL_ENTITIES = 128;

// The pool of each local client: the records, the head of the circular list of active ones (newest right
// after the head, oldest just before it) and the head of the free list.
extern localEntity_s cg_localEntities[1][CG_MAX_LOCAL_ENTITIES];
extern localEntity_s cg_activeLocalEntities[1];
extern localEntity_s* cg_freeLocalEntities[1];

void CG_InitLocalEntities(int localClientNum);
// A record cleared to zero and linked as the newest; when none is free the oldest active one is taken.
localEntity_s* CG_AllocLocalEntity(int localClientNum);
void CG_FreeLocalEntity(int localClientNum, localEntity_s* le);
// Frees the tracers that ended or have not started and draws the others.
void CG_AddLocalEntityTracerBeams(int localClientNum);
void CG_AddMovingTracer(const cg_s* cgameGlob, localEntity_s* le, const refdef_s* refdef);
