// Whether an entity is on the local player's side, for the side-dependent levels of a channel.
#include "sound/snd_local.h"

#include "bgame/bg_animation.h"
#include "bgame/bg_public.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"

namespace
{
int ClientTeam(const cg_s& cg, int clientNum)
{
    return clientNum >= 0 && clientNum < MAX_ANIM_CLIENTINFO ? cg.bgs.clientinfo[clientNum].team : 0;
}
} // namespace

bool Snd_IsOnSameTeam(int localClientNum, int entityNum)
{
    if (!cgArray)
        return false;
    const cg_s& cg = cgArray[0];
    const int playerTeam = ClientTeam(cg, cg.clientNum);
    const centity_s* cent = CG_EntityByNumber(localClientNum, entityNum);
    int team = 0;
    if (cent && cent->nextState.eType == ET_PLAYER)
    {
        // The player's own sounds are never a teammate's.
        if (cg.nextSnap && cent->nextState.clientNum == cg.nextSnap->ps.clientNum)
            return false;
        team = ClientTeam(cg, cent->nextState.clientNum);
    }
    else if (cent && cent->nextState.eType == ET_ACTOR)
    {
        const int actor = cent->nextState.lerp.u.actor.actorNum;
        team = actor >= 0 && actor < MAX_ANIM_ACTORINFO ? cg.bgs.actorinfo[actor].team : 0;
    }
    return team == playerTeam;
}
