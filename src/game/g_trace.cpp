// The server game's trace wrappers and its row of the player move's callbacks.
#include "game/g_trace.h"

#include "game/g_link.h"
#include "game/g_local.h"
#include "game_script/scr_const.h"
#include "vehicle/veh_link.h"

#include "collision/sv_world.h"
#include "core/q_math.h"

// Wraps the collision world's traces for game code, each function fixing the arguments its kind of
// trace does not use. The capsule forms sweep a box given by mins and maxs without a priority map;
// the locational forms trace a point, with zero extents, and hand on the caller's map. Forms that
// fill a trace_t first build the ignore parameters from passEntityNum, while the passed forms
// return only whether the way is clear. The last three functions answer the player move by entity
// number, straight from g_entities.
void G_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                    const float* end, int passEntityNum, int contentmask, const col_prim_t* prims, int nprims)
{
#ifdef BRANDVELL_TEST_HOOKS
    // A hook that is set replaces the trace; without the return, SV_Trace would overwrite its
    // results.
    if (pm_traceHook)
    {
        pm_traceHook(results, start, mins, maxs, end, passEntityNum, contentmask, prims, nprims);
        return;
    }
#endif
    IgnoreEntParams ignore;
    SV_SetupIgnoreEntParams(&ignore, passEntityNum);
    SV_Trace(results, start, mins, maxs, end, &ignore, contentmask, 0, nullptr, 0, prims, nprims);
}

int G_TraceCapsuleComplete(const float* start, const float* mins, const float* maxs, const float* end,
                           int passEntityNum, int contentmask)
{
    // This call takes two entities to ignore; ENTITYNUM_NONE fills the second place.
    return SV_TracePassed(start, mins, maxs, end, passEntityNum, ENTITYNUM_NONE, contentmask, 0, nullptr, 0);
}

void G_LocationalTrace(trace_t* results, const float* start, const float* end, int passEntityNum,
                       int contentmask, const uint8_t* priorityMap)
{
    IgnoreEntParams ignore;
    SV_SetupIgnoreEntParams(&ignore, passEntityNum);
    SV_Trace(results, start, vec3_origin, vec3_origin, end, &ignore, contentmask, 1, priorityMap, 1, nullptr,
             0);
}

void G_LocationalTraceAllowChildren(trace_t* results, const float* start, const float* end, int passEntityNum,
                                    int contentmask, const uint8_t* priorityMap)
{
    IgnoreEntParams ignore;
    SV_SetupIgnoreEntParams(&ignore, passEntityNum);
    // Has to follow the setup call, which fills the structure.
    ignore.ignoreChildren = false;
    SV_Trace(results, start, vec3_origin, vec3_origin, end, &ignore, contentmask, 1, priorityMap, 1, nullptr,
             0);
}

// Ignores two entities, where G_LocationalTrace ignores one.
int G_LocationalTracePassed(const float* start, const float* end, int passEntityNum, int passEntityNum1,
                            int contentmask, const uint8_t* priorityMap)
{
    return SV_TracePassed(start, vec3_origin, vec3_origin, end, passEntityNum, passEntityNum1, contentmask, 1,
                          priorityMap, 1);
}

void G_SightTrace(int* hitNum, const float* start, const float* end, int passEntityNum, int contentmask)
{
    SV_SightTracePoint(hitNum, start, end, passEntityNum, ENTITYNUM_NONE, contentmask, nullptr, 0);
}

int G_GetEntityAngles(int localClientNum, int entNum, float* angles)
{
    const gentity_s* ent = &g_entities[entNum];
    // A slot not in use gives 0 and leaves the caller's angles untouched.
    if (!ent->r.inuse)
        return 0;
    for (int i = 0; i < 3; ++i)
        angles[i] = ent->r.currentAngles[i];
    return 1;
}

int G_IsEntWalkable(int localClientNum, int entNum)
{
    // Everything but a client counts as walkable; whether the slot is in use is not tested.
    return g_entities[entNum].client == nullptr;
}

void G_EntityLinkFromPMove(int playerEntNum, int entNum, unsigned int tagName)
{
    gentity_s* player = &g_entities[playerEntNum];
    gentity_s* target = &g_entities[entNum];
    // Vehicles have their own link, which uses the position already stored in the player state;
    // any other entity is linked at the tag with zero offsets.
    if (target->classname == scr_const.script_vehicle)
    {
        playerState_s* ps = &player->client->ps;
        VEH_LinkPlayer(target, player, ps->vehiclePos, false);
        ps->eFlags |= EF_VEHICLE_TRANSITION;
        // Only stage 0 is moved on, so an animation already at a later stage is not started over.
        if (ps->vehicleAnimStage == 0)
            ps->vehicleAnimStage = 1;
        return;
    }
    G_EntLinkToWithOffset(player, target, tagName, vec3_origin, vec3_origin);
}
