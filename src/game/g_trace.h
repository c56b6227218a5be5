// The server game's collision queries, each fixing the server's trace options, and the server's answers
// to the player move about entities.
#pragma once

#include "bgame/bg_public.h"

#include <cstdint>

// A box (capsule) sweep ignoring the pass entity and what its ignore parameters derive from it; hits are
// not located on animated models and static models are not tested. prims, when nprims > 0, stand in for
// the world.
void G_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                    const float* end, int passEntityNum, int contentmask, const col_prim_t* prims,
                    int nprims);
// Whether the same sweep passes unblocked.
int G_TraceCapsuleComplete(const float* start, const float* mins, const float* maxs, const float* end,
                           int passEntityNum, int contentmask);
// A point trace that locates hits on animated models through the per-part priority map and tests static
// models.
void G_LocationalTrace(trace_t* results, const float* start, const float* end, int passEntityNum,
                       int contentmask, const uint8_t* priorityMap);
// The same, but the entities the pass entity owns (its children) are hit.
void G_LocationalTraceAllowChildren(trace_t* results, const float* start, const float* end, int passEntityNum,
                                    int contentmask, const uint8_t* priorityMap);
// Whether a located point trace ignoring two entities (1023: none) passes.
int G_LocationalTracePassed(const float* start, const float* end, int passEntityNum, int passEntityNum1,
                            int contentmask, const uint8_t* priorityMap);
// A sight test between two points; *hitNum is the hint of the brush that blocked the last test on input
// and non-zero when something is in the way on output.
void G_SightTrace(int* hitNum, const float* start, const float* end, int passEntityNum, int contentmask);

// The entity's current angles into angles: 1 while it is in use, else 0 and angles untouched.
int G_GetEntityAngles(int localClientNum, int entNum, float* angles);
// Only players cannot be stood on.
int G_IsEntWalkable(int localClientNum, int entNum);
// Links the player to the entity the move asks for: the player's seat of a script vehicle, else the
// entity's tag.
void G_EntityLinkFromPMove(int playerEntNum, int entNum, unsigned int tagName);
// Hit-location priorities of located traces for rifle bullets and for other bullets.
// One entry per hit location.
extern const uint8_t riflePriorityMap[];
extern const uint8_t bulletPriorityMap[];
