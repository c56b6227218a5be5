// Actors lying down and getting up on script command: the blend between standing and prone is a timed
// transition in the actor's prone record, which the shared simulation and the client game read.
#include "game/g_actor_prone.h"

#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "bgame/bg_actor_prone.h"
#include "bgame/bg_public.h"

#include <cstring>

namespace
{
constexpr float ACTOR_PRONE_HEIGHT = 48.0f;
constexpr float ACTOR_PRONE_FEET_DIST = 50.0f;
} // namespace

void G_InitActorProneInfo(actor_s* actor)
{
    std::memset(&actor->ProneInfo, 0, sizeof(actor->ProneInfo));
}

void G_ActorEnterProne(actor_s* actor, int iTransTime)
{
    actor_prone_info_s* info = &actor->ProneInfo;
    if (BG_ActorIsProne(info, level.time))
    {
        if (info->iProneTrans == 0 || info->iProneTrans == iTransTime)
            return;
        const float fraction = BG_GetActorProneFraction(info, level.time);
        if (fraction < 1.0f)
            info->iProneTime = level.time - static_cast<int>(fraction * static_cast<float>(iTransTime));
        info->iProneTrans = iTransTime;
        return;
    }
    const gentity_s* ent = actor->ent;
    info->bCorpseOrientation = false;
    info->iProneTime = level.time;
    info->prone = true;
    info->iProneTrans = iTransTime;
    actor->Physics.prone = true;
    actor->bProneOK =
        BG_CheckProneValid(ent->s.number, ent->r.currentOrigin, actorMaxs[0], ACTOR_PRONE_HEIGHT,
                           ent->r.currentAngles[1], &info->fTorsoPitch, &info->fWaistPitch, false, true, true,
                           PMOVE_HANDLER_SERVER, PCT_ACTOR, ACTOR_PRONE_FEET_DIST);
}

void G_ActorExitProne(actor_s* actor, int iTransTime)
{
    actor_prone_info_s* info = &actor->ProneInfo;
    if (!BG_ActorIsProne(info, level.time))
        return;
    if (info->iProneTrans == 0)
    {
        info->iProneTime = level.time;
    }
    else
    {
        // The get-up's fraction is 1 - (time - iProneTime) / T: starting it at the current pose f puts
        // its start (1 - f) T in the past.
        const float fraction = BG_GetActorProneFraction(info, level.time);
        info->iProneTime = level.time - static_cast<int>((1.0f - fraction) * static_cast<float>(iTransTime));
    }
    info->iProneTrans = -iTransTime;
}
