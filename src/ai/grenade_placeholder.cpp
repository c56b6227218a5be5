// Least behaviour of the actors' targets and the sentient walk until they are built: the target is the
// sentient's target entity's sentient, an actor moves with its body's velocity and a player with its
// player state's, and the walk visits the in-use slots whose team is in the mask.
#include "ai/grenade_placeholder.h"

#include "ai/actor_local.h"
#include "ai/sentient_local.h"
#include "game/g_local.h"

sentient_s* Actor_GetTargetSentient(actor_s* self)
{
    gentity_s* target = self->sentient->targetEnt.ent();
    return target ? target->sentient : nullptr;
}

void Sentient_GetVelocity(const sentient_s* self, float* vVelocity)
{
    const float* v = self->ent->actor    ? self->ent->actor->Physics.vVelocity
                     : self->ent->client ? self->ent->client->ps.velocity
                                         : nullptr;
    for (int i = 0; i < 3; ++i)
        vVelocity[i] = v ? v[i] : 0.0f;
}

namespace
{
sentient_s* FindFrom(int slot, int teamFlags)
{
    for (; slot < MAX_SENTIENTS; ++slot)
    {
        sentient_s* s = &g_sentients[slot];
        if (s->inuse && static_cast<unsigned int>(s->eTeam) < 32u && (teamFlags & (1 << s->eTeam)))
            return s;
    }
    return nullptr;
}
} // namespace

sentient_s* Sentient_FirstSentient(int teamFlags)
{
    return FindFrom(0, teamFlags);
}

sentient_s* Sentient_NextSentient(sentient_s* pPrev, int teamFlags)
{
    return FindFrom(static_cast<int>(pPrev - g_sentients) + 1, teamFlags);
}
