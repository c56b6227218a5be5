// The server's callbacks of the player move, with the least behaviour until the server game is built:
// traces go through the server's world, no entity has a client record, and a player shows the weapon
// of his view model.
#include "game/g_pmove.h"

#include "bgame/bg_player.h"
#include "collision/sv_world.h"

void G_TraceCapsule(trace_t* results, const float* start, const float* mins, const float* maxs,
                    const float* end, int passEntityNum, int contentMask, const col_prim_t* prims, int nprims)
{
#ifdef BRANDVELL_TEST_HOOKS
    if (pm_traceHook)
    {
        pm_traceHook(results, start, mins, maxs, end, passEntityNum, contentMask, prims, nprims);
        return;
    }
#endif
    IgnoreEntParams ignore{};
    ignore.baseEntity = passEntityNum;
    ignore.parentEntity = -1;
    ignore.ignoreSelf = true;
    ignore.ignoreSiblings = true;
    ignore.ignoreChildren = true;
    SV_Trace(results, start, mins, maxs, end, &ignore, contentMask, 0, nullptr, 1, prims, nprims);
}

int G_IsEntWalkable(int localClientNum, int entityNum)
{
    return 1;
}

int G_GetPlayerWeapon(const playerState_s* ps, int localClientNum)
{
    return BG_GetViewmodelWeaponIndex(ps);
}

void G_PlayerEvent(int entityNum, int event) {}

void G_GetEntityAngles(int localClientNum, int entityNum, float* angles)
{
    angles[0] = angles[1] = angles[2] = 0.0f;
}

void G_EntityLinkFromPMove(playerState_s* ps) {}
