// What touching the player does (actors and pushing entities shove him aside, friendly actors learn
// that he is close, he may take an actor's cover node), and the head box that follows a leaning
// player's eye and passes its hits on to him.
#include "game/g_client.h"

#include "ai/actor_local.h"
#include "game/g_client_services.h"
#include "game/g_combat.h"
#include "game/g_entity.h"
#include "ai/sentient_local.h"

#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "collision/sv_world.h"
#include "core/q_math.h"

namespace
{
constexpr int PUSH_CONTENTS = 0xC000; // actors and bodies
// Two boxes of the player's half width, 15 units, side by side touch at a centre distance of 30.
constexpr float PUSH_REACH = 30.0f;
constexpr float PUSH_STEP_MSEC = 66.0f; // the overlap is cleared in one step
constexpr int RECENT_TOUCH_MSEC = 500;
constexpr int PUSH_GIVE_UP_MSEC = 20000;
constexpr int ACTOR_AVOIDS_PLAYER_MASK = 0x2000000;
constexpr int HEAD_HIT_CONTENTS = 0x2080;
constexpr float HEAD_HIT_HALF_SIZE = 8.0f;
constexpr int HEAD_HIT_HEALTH = 99999;

// The health is refilled first, so the box outlasts any number of hits. The hit then reaches the
// owner with its damage and hit location unchanged, or is dropped when the owner is gone or takes
// no damage.
void PassHitToOwner(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                    const float* dir, hitLocation_t hitLoc)
{
    self->health = HEAD_HIT_HEALTH;
    gentity_s* owner = self->r.ownerNum.ent();
    if (owner && owner->takedamage)
        G_Damage(owner, attacker, attacker, dir, point, damage, 0, mod, -1, hitLoc, 0, 0);
}
} // namespace

int Client_GetPushed(gentity_s* pSelf, gentity_s* pOther)
{
    gclient_s* client = pSelf->client;
    if (!(pOther->r.contents & PUSH_CONTENTS))
        return 0;
    // A player on a turret or attached to another entity is not shoved; the 0 makes Client_Touch
    // count him as in control.
    if ((client->ps.eFlags & EF_TURRET_ACTIVE) || pSelf->tagInfo)
        return 0;
    // After 20 seconds without a push-free touch the shoving stops, but the touch still counts as
    // a push, so inControlTime is not renewed. A pause of 500 ms between touches lets the next one
    // shove again.
    if (level.time - client->lastTouchTime < RECENT_TOUCH_MSEC &&
        level.time >= client->inControlTime + PUSH_GIVE_UP_MSEC)
        return 1;
    float d[2] = {pSelf->r.currentOrigin[0] - pOther->r.currentOrigin[0],
                  pSelf->r.currentOrigin[1] - pOther->r.currentOrigin[1]};
    if (d[0] * d[0] + d[1] * d[1] >= PUSH_REACH * PUSH_REACH)
        return 0;
    // Points away from the other entity and replaces the horizontal velocity. At a distance of 20
    // the overlap is 10, giving 1000 * 10 / 66, about 152 units per second, which covers those 10
    // units in 66 ms.
    const float dist = Vec2Normalize(d);
    const float speed = 1000.0f * (PUSH_REACH - dist) / PUSH_STEP_MSEC;
    client->ps.velocity[0] = speed * d[0];
    client->ps.velocity[1] = speed * d[1];
    return 1;
}

void Client_Touch(gentity_s* pSelf, gentity_s* pOther, int bTouched)
{
    gclient_s* client = pSelf->client;
    if (!Client_GetPushed(pSelf, pOther))
        client->inControlTime = level.time;
    // Must follow Client_GetPushed, which measures the time since the previous touch.
    client->lastTouchTime = level.time;

    actor_s* actor = pOther->actor;
    if (!actor || actor->pCloseEnt.isDefined() || actor->bDontAvoidPlayer ||
        !(actor->Physics.iTraceMask & ACTOR_AVOIDS_PLAYER_MASK) ||
        actor->eState[actor->stateLevel] == AIS_TURRET)
        return;
    // The node is taken only by a player standing still, less than 0.1 units from his old origin
    // horizontally: moves of 0.05 on both axes give 0.005 and pass. This happens before the team
    // check below, so it applies to enemies as well.
    if (pSelf->sentient && actor->sentient && Actor_AtClaimNode(actor))
    {
        const float* old = pSelf->sentient->oldOrigin;
        const float dx = pSelf->r.currentOrigin[0] - old[0];
        const float dy = pSelf->r.currentOrigin[1] - old[1];
        if (dx * dx + dy * dy < 0.01f)
            Sentient_StealClaimNode(pSelf->sentient, actor->sentient);
    }
    // A player without a sentient counts as TEAM_FREE. Only an actor of the enemy team is not
    // told; one without a sentient is.
    const team_t playerTeam = pSelf->sentient ? pSelf->sentient->eTeam : TEAM_FREE;
    if (!actor->sentient || actor->sentient->eTeam != Sentient_EnemyTeam(playerTeam))
        actor->pCloseEnt.setEnt(pSelf);
}

// Spawns the box on first use and afterwards only moves it: 16 units on each side, centred on the
// eye, so an eye at height 60 gives a box from 52 to 68.
void G_UpdateHeadHitEnt(gentity_s* pSelf)
{
    gclient_s* client = pSelf->client;
    float eye[3];
    G_GetPlayerViewOrigin(&client->ps, eye);
    if (!client->pHitHitEnt)
    {
        gentity_s* box = G_Spawn();
        for (int i = 0; i < 3; ++i)
        {
            box->r.mins[i] = -HEAD_HIT_HALF_SIZE;
            box->r.maxs[i] = HEAD_HIT_HALF_SIZE;
        }
        box->r.contents = HEAD_HIT_CONTENTS;
        box->r.ownerNum.setEnt(pSelf);
        box->handler = EH_HEAD_HIT;
        box->health = HEAD_HIT_HEALTH;
        box->takedamage = 1;
        client->pHitHitEnt = box;
    }
    G_SetOrigin(client->pHitHitEnt, eye);
    // Linking comes after the move, since it files the entity in the world by its current
    // position.
    SV_LinkEntity(client->pHitHitEnt);
}

void G_RemoveHeadHitEnt(gentity_s* pSelf)
{
    gclient_s* client = pSelf->client;
    if (!client->pHitHitEnt)
        return;
    G_FreeEntity(client->pHitHitEnt);
    // Cleared so that the next G_UpdateHeadHitEnt spawns a new box instead of moving a freed
    // entity.
    client->pHitHitEnt = nullptr;
}

void HeadHitEnt_Pain(gentity_s* self, gentity_s* attacker, int damage, const float* point, int mod,
                     const float* dir, hitLocation_t hitLoc, int weaponIdx)
{
    PassHitToOwner(self, attacker, damage, point, mod, dir, hitLoc);
}

void HeadHitEnt_Die(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int mod,
                    int weapon, const float* dir, hitLocation_t hitLoc)
{
    // No hit point is passed in here, so the centre of the box serves as one.
    PassHitToOwner(self, attacker, damage, self->r.currentOrigin, mod, dir, hitLoc);
}
