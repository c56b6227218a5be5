// The server game's services for world fire with the least behaviour until damage volumes and AI exist:
// damage volumes and bad places are only kept.
#include "game/g_fire.h"

#include "core/common.h"
#include "core/dvar.h"

TimedRadiusDamageRecord g_lastTimedRadiusDamage;
int g_timedRadiusDamageCount;

void TimedRadiusDamage(const float* origin, float radius, int damage, float interval, float duration,
                       int meansOfDeath, int attacker)
{
    if (!com_sv_running || !com_sv_running->current.enabled)
        return;
    g_lastTimedRadiusDamage = {
        {origin[0], origin[1], origin[2]}, radius, damage, interval, duration, meansOfDeath, attacker};
    ++g_timedRadiusDamageCount;
}

badplace_arc_t g_lastBadPlace;
int g_badPlaceCount;

void Path_MakeReallyBadPlace(int name, int duration, int teamflags, const badplace_arc_t* arc)
{
    g_lastBadPlace = *arc;
    ++g_badPlaceCount;
}
