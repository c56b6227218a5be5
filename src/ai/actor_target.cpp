// What an actor targets and where to look at it, whether an enemy is close enough for a moving actor to
// stop and fight, whether a known enemy stands in a region, and whether the actor stands in an arc.
#include "ai/actor.h"

#include "ai/actor_goal.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_model.h"
#include "server/sv_game.h"

namespace
{
// Answers questions about an actor's target and the enemies it knows of, without changing the
// actor. The target queries start from the entity held by the actor's sentient, and the sentient
// and look position are derived from it. The region search goes by the actor's own record of each
// sentient's last known position, so an enemy may be found where it no longer stands.
constexpr int ENEMY_KNOWLEDGE_MAX_AGE = 10000; // ms
constexpr float ACTOR_ARC_POS_RADIUS = 15.0f;
} // namespace

gentity_s* Actor_GetTargetEntity(actor_s* self)
{
    return self->sentient->targetEnt.ent();
}

// Null both when there is no target and when the target is an entity without a sentient.
sentient_s* Actor_GetTargetSentient(actor_s* self)
{
    const gentity_s* target = Actor_GetTargetEntity(self);
    return target ? target->sentient : nullptr;
}

// The actor must have a target here: its origin is read without a test.
void Actor_GetTargetPosition(actor_s* self, float* position)
{
    const gentity_s* target = Actor_GetTargetEntity(self);
    for (int i = 0; i < 3; ++i)
        position[i] = target->r.currentOrigin[i];
}

void Actor_GetTargetLookPosition(actor_s* self, float* position)
{
    if (const sentient_s* sentient = Actor_GetTargetSentient(self))
        Sentient_GetEyePosition(sentient, position);
    else
        G_EntityCentroid(Actor_GetTargetEntity(self), position);
}

// The horizontal distance must be strictly below the limit: with 100, an enemy offset by (60, 80)
// is just out. The height difference may equal the goal's height.
bool Actor_EnemyInPathFightDist(actor_s* self, sentient_s* enemy)
{
    const float* at = self->ent->r.currentOrigin;
    const float* them = enemy->ent->r.currentOrigin;
    const float dx = them[0] - at[0];
    const float dy = them[1] - at[1];
    const float dz = them[2] - at[2];
    const float fight = self->pathEnemyFightDist;
    return dx * dx + dy * dy < fight * fight && (dz < 0.0f ? -dz : dz) <= self->codeGoal.height;
}

// Returns the first match in table order, not the nearest. With a volume, position and radius play
// no part; without one, a radius of zero matches nothing.
gentity_s* Actor_IsKnownEnemyInRegion(const actor_s* self, const gentity_s* volume, const float* position,
                                      float radius)
{
    if (radius == 0.0f && !volume)
        return nullptr;
    const team_t team = self->sentient->eTeam;
    for (int i = 0; i < MAX_SENTIENTS; ++i)
    {
        const sentient_s& other = g_sentients[i];
        const sentient_info_t& info = self->sentientInfo[i];
        // A time of zero means no known position; knowledge exactly ten seconds old still counts.
        if (!other.inuse || !info.lastKnownPosTime ||
            level.time - info.lastKnownPosTime > ENEMY_KNOWLEDGE_MAX_AGE)
            continue;
        if (other.eTeam == team || !other.ent || other.ent->health == 0)
            continue;
        if (const actor_s* actor = other.ent->actor;
            actor && (actor->ignoreForFixedNodeSafeCheck || Actor_IsDying(actor)))
            continue;
        const float* pos = info.vLastKnownPos;
        if (volume)
        {
            const float dx = pos[0] - volume->r.currentOrigin[0];
            const float dy = pos[1] - volume->r.currentOrigin[1];
            // The squared radius rejects far positions by plain arithmetic before the contact
            // test, which uses the known position as a box without size.
            if (dx * dx + dy * dy > self->fixedNodeSafeVolumeRadiusSq)
                continue;
            if (!SV_EntityContact(pos, pos, const_cast<gentity_s*>(volume)))
                continue;
        }
        else if (!Actor_PointNearPoint(pos, position, radius))
        {
            continue;
        }
        return other.ent;
    }
    return nullptr;
}

bool Actor_IsInsideArc(const actor_s* self, const float* origin, float radius, float angle0, float angle1,
                       float halfHeight)
{
    return IsPosInsideArc(self->ent->r.currentOrigin, ACTOR_ARC_POS_RADIUS, origin, radius, angle0, angle1,
                          halfHeight);
}
