// Placeholder until the actors' eyes and suppression are built: a sentient's eye is the player's view origin
// or the top of its body box above its origin, an actor looks along its yaw, and no actor is suppressed.
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"

#include "ai/actor_local.h"
#include "core/q_math.h"
#include "game/g_client.h"

#include <cmath>

void Sentient_GetEyePosition(const sentient_s* self, float* eyePos)
{
    const gentity_s* ent = self->ent;
    if (ent->client)
    {
        G_GetPlayerViewOrigin(&ent->client->ps, eyePos);
        return;
    }
    eyePos[0] = ent->r.currentOrigin[0];
    eyePos[1] = ent->r.currentOrigin[1];
    eyePos[2] = ent->r.currentOrigin[2] + ent->r.maxs[2];
}

void Actor_GetEyePosition(actor_s* self, float* eyePos)
{
    Sentient_GetEyePosition(self->sentient, eyePos);
}

void Actor_GetEyeDirection(actor_s* self, float* dir)
{
    const float yaw = self->ent->r.currentAngles[1] * (3.14159265f / 180.0f);
    dir[0] = cosf(yaw);
    dir[1] = sinf(yaw);
    dir[2] = 0.0f;
}

void Actor_ClearAllSuppressionFromEnemySentient(sentient_s* sentient) {}
