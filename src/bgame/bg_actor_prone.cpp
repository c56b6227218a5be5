// An AI actor's prone state: the questions the server and the client game ask of it.
#include "bgame/bg_actor_prone.h"

namespace
{
// The end of the current transition has passed (the transition ends only once time is beyond it).
// In 64 bits: the start and length come from saves and scripts, and their sum may not fit an int.
bool BG_ActorProneTransitionOver(const actor_prone_info_s* info, int time)
{
    const long long length =
        info->iProneTrans < 0 ? -static_cast<long long>(info->iProneTrans) : info->iProneTrans;
    return info->iProneTime + length < time;
}
} // namespace

int BG_ActorIsProne(actor_prone_info_s* info, int time)
{
    if (!info->prone || info->bCorpseOrientation || info->orientPitch)
        return 0;
    if (info->iProneTrans == 0)
        return 1;
    if (info->iProneTrans < 0)
    {
        if (!BG_ActorProneTransitionOver(info, time))
            return 1;
        info->prone = false;
        return 0;
    }
    if (BG_ActorProneTransitionOver(info, time))
        info->iProneTrans = 0;
    return 1;
}

int BG_ActorGoalIsProne(actor_prone_info_s* info)
{
    return info->prone && !info->bCorpseOrientation && !info->orientPitch && info->iProneTrans >= 0;
}

float BG_GetActorProneFraction(actor_prone_info_s* info, int time)
{
    if (!info->prone)
        return 0.0f;
    if (info->iProneTrans == 0)
        return 1.0f;
    const float elapsed = static_cast<float>(static_cast<long long>(time) - info->iProneTime);
    if (info->iProneTrans < 0)
    {
        if (BG_ActorProneTransitionOver(info, time))
        {
            info->prone = false;
            return 0.0f;
        }
        return 1.0f - elapsed / -static_cast<float>(info->iProneTrans);
    }
    if (BG_ActorProneTransitionOver(info, time))
    {
        info->iProneTrans = 0;
        return 1.0f;
    }
    return elapsed / static_cast<float>(info->iProneTrans);
}
