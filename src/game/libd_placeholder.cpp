// What the damage builtins ask of the combat code, with the least behaviour until it is built: a blast
// reaches its target when one point trace of the mask from the centre, ignoring the inflictor, gets to
// the target's position or hits the target; a means-of-death parameter names MOD_UNKNOWN. The last
// reach test is kept for the builtins' tests.
#include "game/g_combat.h"

#include "collision/collision.h"
#include "game/g_trace.h"
#include "game/libd_placeholder.h"

LibdCombatPlaceholder g_libdCombat;

bool G_CanRadiusDamageFromPos(gentity_s* targ, const float* targetPos, gentity_s* inflictor,
                              const float* centerPos, float radius, float coneAngleCos, float* coneDirection,
                              float maxHeight, bool useEyeOffset, int contentMask)
{
    g_libdCombat.reachCount++;
    g_libdCombat.reachInflictor = inflictor;
    g_libdCombat.reachRadius = radius;
    g_libdCombat.reachMask = contentMask;
    g_libdCombat.reachUseEyeOffset = useEyeOffset;
    trace_t trace;
    G_LocationalTrace(&trace, centerPos, targetPos, inflictor ? inflictor->s.number : ENTITYNUM_NONE,
                      contentMask, nullptr);
    return trace.fraction >= 1.0f || Trace_GetEntityHitId(&trace) == targ->s.number;
}

int G_MeansOfDeathFromScriptParam(int scrParam)
{
    return MOD_UNKNOWN;
}
