// Least behaviour of what the AI events ask of knowledge, suppression, grenades, turrets and bad places
// until those are built: an actor always cares and remembers where the sentient stands, no line
// suppresses, no grenade is reacted to, bad places are not felt, an actor stands
// inside an arc when its position (radius 15) does, and knowledge is copied when the sender's is newer.
#include "ai/events_placeholder.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_local.h"

bool Actor_CaresAboutInfo(actor_s* self, sentient_s* pOther)
{
    return true;
}

void Actor_UpdateLastKnownPos(actor_s* self, sentient_s* pOther)
{
    sentient_info_t& info = self->sentientInfo[pOther - g_sentients];
    info.lastKnownPosTime = level.time;
    for (int i = 0; i < 3; ++i)
        info.vLastKnownPos[i] = pOther->ent->r.currentOrigin[i];
    info.pLastKnownNode = pOther->pNearestNode;
}

void Actor_AddSuppressionLine(actor_s* self, sentient_s* pSuppressor, const float* vStart, const float* vEnd)
{
}

void Actor_GrenadePing(actor_s* self, gentity_s* pGrenade) {}

void Actor_Badplace_Ping(actor_s* self, float awareness, int type) {}

bool Actor_IsInsideArc(actor_s* self, const float* origin, float radius, float angle0, float angle1,
                       float halfHeight)
{
    return IsPosInsideArc(self->ent->r.currentOrigin, 15.0f, origin, radius, angle0, angle1, halfHeight);
}

void SentientInfo_Copy(actor_s* pTo, const actor_s* pFrom, int sentientIndex)
{
    if (!(pFrom->talkToSpecies & (1 << pTo->species)))
        return;
    const sentient_info_t& from = pFrom->sentientInfo[sentientIndex];
    sentient_info_t& to = pTo->sentientInfo[sentientIndex];
    if (from.lastKnownPosTime <= to.lastKnownPosTime)
        return;
    to.iLastAttackMeTime = 0;
    to.attackTime = 0;
    to.lastKnownPosTime = from.lastKnownPosTime;
    for (int i = 0; i < 3; ++i)
        to.vLastKnownPos[i] = from.vLastKnownPos[i];
    to.pLastKnownNode = from.pLastKnownNode;
}
