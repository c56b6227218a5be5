// Moving out of the way: the one close entity an actor keeps (the player walking into it, or a body it
// bumped), the move away from it with up to two sideways dodges, and the sideways dodge step shared with
// path following.
#include "ai/actor_move.h"
#include "ai/actor_physics.h"
#include "ai/actor_team_move.h"
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "game/g_client.h"
#include "game/g_random.h"
#include "server/sv_game.h"

#include <cmath>

namespace
{
// Squared, so it can be compared with HorizontalDistSq without a root. Release at 37.5 units lies
// outside the 30 of PERSONAL_SPACE_SQ, so an entity hovering around 30 is not dropped and picked
// up again each think.
constexpr float CLOSE_ENT_RELEASE_DIST_SQ = 37.5f * 37.5f;
constexpr float PERSONAL_SPACE_SQ = 30.0f * 30.0f;
// Floor for the step in Actor_PhysicsMoveAway: an animation with little or no translation still
// gives a usable push.
constexpr float MIN_MOVE_AWAY = 1.98f;
constexpr float PLAYER_PUSH_SCALE = 0.066f;
constexpr float PLAYER_PUSH_MIN_SPEED = 60.0f;
constexpr int CONTENTS_BODY_BIT = 0x2000000;
constexpr float DODGE_BLEND = 0.33f;

// Height is left out: two bodies one above the other count as close, which is why
// Actor_MoveAwayNoWorse asks about elevation separately.
float HorizontalDistSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

void ClearDodge(gentity_s* ent)
{
    ent->flags &= ~(FL_DODGE_LEFT | FL_DODGE_RIGHT);
}

// The physics fields that Restore puts back, so that each dodge attempt starts from the same state
// as the first move. The origin is not among them, since Restore takes it from the entity.
struct SavedInputs
{
    float vVelocity[3];
    uint16_t groundEntNum;
    int bHasGroundPlane;
    float groundplaneSlope;
    int iFootstepTimer;
};

SavedInputs Save(const actor_physics_t& p)
{
    return {{p.vVelocity[0], p.vVelocity[1], p.vVelocity[2]},
            p.groundEntNum,
            p.bHasGroundPlane,
            p.groundplaneSlope,
            p.iFootstepTimer};
}

// Leaves vWishDelta and vHitNormal alone: the dodge loop works out its new wish before calling
// this and needs it to survive.
void Restore(actor_physics_t& p, const SavedInputs& s, const gentity_s* ent)
{
    for (int i = 0; i < 3; ++i)
    {
        p.vVelocity[i] = s.vVelocity[i];
        p.vOrigin[i] = ent->r.currentOrigin[i];
    }
    p.groundEntNum = s.groundEntNum;
    p.bHasGroundPlane = s.bHasGroundPlane;
    p.groundplaneSlope = s.groundplaneSlope;
    p.iFootstepTimer = s.iFootstepTimer;
}
} // namespace

// Drops the close entity once it is far enough, waits behind this actor or is being left behind. A
// player's push may replace it in between.
void Actor_UpdateCloseEnt(actor_s* self)
{
    gentity_s* ent = self->ent;
    gentity_s* close = self->pCloseEnt.ent();
    float distSq = 0.0f;
    if (close)
    {
        distSq = HorizontalDistSq(ent->r.currentOrigin, close->r.currentOrigin);
        if (distSq >= CLOSE_ENT_RELEASE_DIST_SQ)
        {
            self->pCloseEnt.setEnt(nullptr);
            // The link is cut on both sides, but only if the other actor's link points back here;
            // it may be busy with someone else.
            if (close->actor && close->actor->pCloseEnt.ent() == ent)
                close->actor->pCloseEnt.setEnt(nullptr);
        }
        else if (close->actor && close->actor->pPileUpEnt == ent)
        {
            self->pCloseEnt.setEnt(nullptr); // it waits behind this actor
        }
    }

    gentity_s* player = G_GetPlayer(0);
    if (player && player->sentient && self->pCloseEnt.isDefined() && self->pCloseEnt.ent() != player)
        Actor_UpdatePlayerPush(self, player);

    // Read again, because the release above may have cleared the handle and the player push may
    // have changed it.
    close = self->pCloseEnt.ent();
    if (!close)
        return;
    distSq = HorizontalDistSq(ent->r.currentOrigin, close->r.currentOrigin);
    const bool piledUp = self->pPileUpActor && self->pPileUpActor != self;
    // Covers the band between the two distances: at 32 units the squared distance 1024 is past 900
    // but short of 1406.25. There the entity is dropped early if the path's look-ahead has a
    // positive component away from it. An actor piled up behind another keeps it.
    if (distSq >= PERSONAL_SPACE_SQ && !piledUp && self->eAnimMode == AI_ANIM_MOVE_CODE &&
        Path_Exists(&self->Path))
    {
        const float away[2] = {ent->r.currentOrigin[0] - close->r.currentOrigin[0],
                               ent->r.currentOrigin[1] - close->r.currentOrigin[1]};
        if (self->Path.lookaheadDir[0] * away[0] + self->Path.lookaheadDir[1] * away[1] > 0.0f)
            self->pCloseEnt.setEnt(nullptr); // already left behind
    }
}

// Makes the player the close entity when the box the player will fill 0.1 seconds from now touches
// the actor.
void Actor_UpdatePlayerPush(actor_s* self, gentity_s* player)
{
    if (self->bDontAvoidPlayer || !(self->Physics.iTraceMask & CONTENTS_BODY_BIT))
        return;
    if (self->eState[self->stateLevel] == AIS_TURRET)
        return;
    if (self->sentient->eTeam == Sentient_EnemyTeam(player->sentient->eTeam))
        return;
    const float* origin = player->r.currentOrigin;
    const float* velocity = player->client->ps.velocity;
    float mins[3];
    float maxs[3];
    for (int i = 0; i < 3; ++i)
    {
        // With the player at x = 100 moving at 200 units per second, the box is centred on 120 and
        // spans 105 to 135. In height it runs from the predicted origin to 70 above it.
        const float ahead = origin[i] + 0.1f * velocity[i];
        mins[i] = ahead + (i == 2 ? 0.0f : -15.0f);
        maxs[i] = ahead + (i == 2 ? 70.0f : 15.0f);
    }
    if (!SV_EntityContact(mins, maxs, self->ent))
        return;
    // An actor at its claimed node stays put while playerMoved is set, and its present close
    // entity is kept as well.
    if (Actor_AtClaimNode(self))
    {
        if (player->client->playerMoved)
            return;
        Sentient_StealClaimNode(player->sentient, self->sentient);
    }
    self->pCloseEnt.setEnt(player);
}

// Actor_PhysicsMoveAway reads the close entity without a null test, so this has to hold before it
// is called.
bool Actor_ShouldMoveAwayFromCloseEnt(actor_s* self)
{
    return self->pCloseEnt.isDefined() && self->Physics.ePhysicsType != AIPHYS_NOCLIP && self->pushable;
}

// Writes a unit direction to pushDir and returns the length of the step. The player must have a
// client. A speed of 200 gives 13.2 units; below 60 the floor applies and gives 3.96.
float Actor_CalcultatePlayerPushDelta(const actor_s* self, const gentity_s* player, float* pushDir)
{
    const float* velocity = player->client->ps.velocity;
    float moveDir[2] = {velocity[0], velocity[1]};
    const float speed = Vec2Normalize(moveDir);
    // A player standing still has no direction of movement, so the flattened view direction takes
    // its place.
    if (speed == 0.0f)
    {
        float forward[3];
        G_GetPlayerViewDirection(player, forward, nullptr, nullptr);
        moveDir[0] = forward[0];
        moveDir[1] = forward[1];
        Vec2Normalize(moveDir);
    }
    // Sideways out of the player's line, to the side the actor already stands on.
    pushDir[0] = moveDir[1];
    // For a player moving along (1, 0) the first guess is (0, -1). If the actor stands 5 units to
    // the +y side, the dot product is -5 and the push flips to (0, 1).
    pushDir[1] = -moveDir[0];
    const float* a = self->ent->r.currentOrigin;
    const float* p = player->r.currentOrigin;
    if (pushDir[0] * (a[0] - p[0]) + pushDir[1] * (a[1] - p[1]) < 0.0f)
    {
        pushDir[0] = -moveDir[1];
        pushDir[1] = moveDir[0];
    }
    return PLAYER_PUSH_SCALE * fmaxf(speed, PLAYER_PUSH_MIN_SPEED);
}

// Turns the hit normal a quarter turn to get a push along the obstacle, and writes it to
// vWishDelta. The normal must be unit length in the plane, or the push is not length units long.
// The returned flag is not stored here; the caller sets it once the move is accepted.
int Actor_Physics_GetLeftOrRightDodge(actor_s* self, bool dodgeRight, float length)
{
    const float* n = self->Physics.vHitNormal;
    float* wish = self->Physics.vWishDelta;
    const int flags = self->ent->flags;
    float push[2];
    bool blend;
    int result;
    if (dodgeRight)
    {
        push[0] = -n[1] * length;
        push[1] = n[0] * length;
        blend = (flags & FL_DODGE_LEFT) != 0;
        result = FL_DODGE_RIGHT;
    }
    else
    {
        push[0] = n[1] * length;
        push[1] = -n[0] * length;
        blend = (flags & FL_DODGE_RIGHT) != 0;
        result = FL_DODGE_LEFT;
    }
    if (blend)
    {
        // Changing sides: only part of the new push, so the body does not swing back and forth.
        wish[0] += DODGE_BLEND * push[0];
        wish[1] += DODGE_BLEND * push[1];
    }
    else
    {
        wish[0] = push[0];
        wish[1] = push[1];
    }
    return result;
}

// Refuses a move only if it newly enters another actor's 30 units: going from 32 to 28 fails,
// going from 28 to 20 passes. The loop does not stop at the first conflict, so that all actors in
// the way are asked to make room.
bool Actor_MoveAwayNoWorse(actor_s* self)
{
    const gentity_s* close = self->pCloseEnt.ent();
    const float* newPos = self->Physics.vOrigin;
    const float* curPos = self->ent->r.currentOrigin;
    bool ok = true;
    for (int i = 0; i < MAX_GAME_ACTORS; ++i)
    {
        actor_s* other = &g_actors[i];
        // The close entity is left out because Actor_PhysicsCheckMoveAwayNoWorse has already
        // compared its distance.
        if (!other->inuse || other == self || other->ent == close)
            continue;
        const float* o = other->ent->r.currentOrigin;
        if (HorizontalDistSq(newPos, o) < PERSONAL_SPACE_SQ &&
            HorizontalDistSq(curPos, o) >= PERSONAL_SPACE_SQ && !Actor_AtDifferentElevation(newPos, o))
        {
            ok = false;
            // That actor is told to make room in turn.
            if (!other->pCloseEnt.isDefined() && !Actor_AtClaimNode(other))
                other->pCloseEnt.setEnt(self->ent);
        }
    }
    return ok;
}

// Accepts a move that ends farther from the other body than distanceSqrd and has covered more than
// lengthSqrd. The neighbour test comes last because it can change other actors' close entities.
// Flags of 0 clear both dodge bits.
bool Actor_PhysicsCheckMoveAwayNoWorse(actor_s* self, gentity_s* other, int flags, float distanceSqrd,
                                       float lengthSqrd)
{
    const float* newPos = self->Physics.vOrigin;
    if (HorizontalDistSq(newPos, other->r.currentOrigin) <= distanceSqrd)
        return false;
    if (HorizontalDistSq(newPos, self->ent->r.currentOrigin) <= lengthSqrd)
        return false;
    if (!Actor_MoveAwayNoWorse(self))
        return false;
    self->ent->flags = (self->ent->flags & ~(FL_DODGE_LEFT | FL_DODGE_RIGHT)) | flags;
    return true;
}

// Returns false only when Actor_Physics fails. A true result can also mean that the actor stays
// where it is this frame.
bool Actor_PhysicsMoveAway(actor_s* self)
{
    gentity_s* ent = self->ent;
    actor_physics_t& p = self->Physics;
    const SavedInputs saved = Save(p);
    for (int i = 0; i < 3; ++i)
        p.vOrigin[i] = ent->r.currentOrigin[i];

    gentity_s* other = self->pCloseEnt.ent();
    float dir[2];
    float distanceSqrd;
    float length;
    // From a body without a client the actor backs straight off; from a player it steps sideways.
    if (!other->client)
    {
        dir[0] = ent->r.currentOrigin[0] - other->r.currentOrigin[0];
        dir[1] = ent->r.currentOrigin[1] - other->r.currentOrigin[1];
        distanceSqrd = dir[0] * dir[0] + dir[1] * dir[1];
        if (distanceSqrd == 0.0f)
        {
            // On the very same spot: any way out will do.
            dir[0] = G_crandom();
            dir[1] = G_crandom();
            if (dir[0] == 0.0f && dir[1] == 0.0f)
                dir[0] = 1.0f;
        }
        Vec2Normalize(dir);
        float rotation[2];
        float translation[3];
        Actor_GetAnimDeltas(self, rotation, translation);
        length =
            fmaxf(sqrtf(translation[0] * translation[0] + translation[1] * translation[1]), MIN_MOVE_AWAY);
    }
    else
    {
        distanceSqrd = HorizontalDistSq(p.vOrigin, other->r.currentOrigin);
        length = Actor_CalcultatePlayerPushDelta(self, other, dir);
    }
    // At least half the intended step must be achieved: a length of 4 gives 4 here, so the actor
    // must end more than 2 units from its start.
    float lengthSqrd = (length * 0.5f) * (length * 0.5f);

    p.vWishDelta[0] = length * dir[0];
    p.vWishDelta[1] = length * dir[1];
    if (!Actor_Physics(&p))
    {
        ClearDodge(ent);
        return false;
    }
    if (Actor_PhysicsCheckMoveAwayNoWorse(self, other, 0, distanceSqrd, lengthSqrd))
        return true;
    if (p.groundEntNum == ENTITYNUM_NONE)
        return true; // in the air any result stands

    // A dodge needs a surface to slide along, so the loop ends when the last move hit nothing.
    for (int attempt = 0; attempt < 2 && p.iHitEntnum != ENTITYNUM_NONE; ++attempt)
    {
        Vec2Normalize(p.vHitNormal);
        length *= 0.75f;
        // 0.5625 is 0.75 squared, which keeps the half-step rule: lengths 4, 3 and 2.25 go with 4,
        // 2.25 and about 1.27.
        lengthSqrd *= 0.5625f;
        // Picks the side whose push does not point against the wanted direction. With normal (-1,
        // 0) and dir (0.6, 0.8) it compares -0.8 with 0 and goes left, which is a push along (0,
        // 1). A tie goes right.
        const bool dodgeRight = p.vHitNormal[0] * dir[1] >= p.vHitNormal[1] * dir[0];
        const int newFlags = Actor_Physics_GetLeftOrRightDodge(self, dodgeRight, length);
        Restore(p, saved, ent);
        if (!Actor_Physics(&p))
        {
            ClearDodge(ent);
            return false;
        }
        if (Actor_PhysicsCheckMoveAwayNoWorse(self, other, newFlags, distanceSqrd, lengthSqrd))
            return true;
    }

    // No way out this frame: the other body is asked to move instead.
    p.iHitEntnum = other->s.number;
    if (other->actor && !other->actor->pCloseEnt.isDefined())
        other->actor->pCloseEnt.setEnt(ent);
    ClearDodge(ent);
    // Undoes the last failed attempt, so the actor is left at its current origin although the
    // result is true.
    Restore(p, saved, ent);
    return true;
}
