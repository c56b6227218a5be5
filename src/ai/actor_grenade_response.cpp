// The grenade response state, its sub-behaviours and the hand that holds a grenade to throw it back.
#include "ai/actor_grenade_response.h"

#include "ai/actor.h"
#include "ai/actor_cover.h"
#include "ai/actor_events.h"
#include "ai/actor_goal.h"
#include "ai/actor_grenade.h"
#include "ai/actor_local.h"
#include "ai/actor_move.h"
#include "ai/actor_orientation.h"
#include "ai/actor_team_move.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_sentient.h"
#include "ai/ai_suppression.h"
#include "ai/ai_threat.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "anim/xmodel.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/q_shared.h"
#include "game/g_dobj.h"
#include "game/g_handle.h"
#include "game/g_local.h"
#include "game/g_missile.h"
#include "game/g_model.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "game_script/scr_data.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
constexpr float AWARENESS_ROLL = 32767.0f;
// Squared so it can be compared with Vec2DistanceSq directly; heights don't count towards the 150
// units.
constexpr float RETURN_RANGE_SQ = 150.0f * 150.0f;
// The escape radius is this much wider than the blast: an explosion radius of 200 is treated as
// 220.
constexpr float ESCAPE_SAFETY_FACTOR = 1.1f;
constexpr float ESCAPE_PLANE_MARGIN = 15.0f;
constexpr float PICKUP_STANDOFF = 29.5f;
constexpr float RETURN_HAND_OFFSET[3] = {0.0f, 0.0f, 40.0f};
// Squared 2D distance: the actor must end within 10 units of its path's final goal to count as
// arrived.
constexpr float ARRIVAL_DIST_SQ = 100.0f;
constexpr float ARRIVAL_HEIGHT = 32.0f;
constexpr int FUSE_EXTENSION = 1000;
// Compared with the cosine between the move direction and the direction to the landing point, so
// 0.7 is a cone of roughly 45 degrees to either side.
constexpr float IGNORE_AHEAD_DOT = 0.7f;
constexpr float IGNORE_NEAR_DIST_SQ = 100.0f;
constexpr int BOUNCE_REPREDICT_CONTENTS = 0x200C000;
constexpr uint16_t SVF_HELD_IN_HAND = 0x1;

// Teams other than the two opposing ones map to TEAM_FREE, so callers get a comparable value in
// every case.
team_t EnemyTeam(team_t team)
{
    if (team == TEAM_AXIS)
        return TEAM_ALLIES;
    if (team == TEAM_ALLIES)
        return TEAM_AXIS;
    return TEAM_FREE;
}

// The state at the current level of the stack; levels below it belong to suspended states and must
// not be read here.
ai_state_t CurrentState(const actor_s* self)
{
    return self->eState[self->stateLevel];
}

ai_substate_t CurrentSubState(const actor_s* self)
{
    return self->eSubState[self->stateLevel];
}

const char* DebugText(ai_substate_t sub)
{
    switch (sub)
    {
    case STATE_GRENADE_FLEE:
        return "grenade_flee";
    case STATE_GRENADE_TAKECOVER:
        return "grenade_takecover";
    case STATE_GRENADE_COWER:
        return "grenade_cower";
    case STATE_GRENADE_COMBAT:
        return "grenade_combat";
    case STATE_GRENADE_COVERATTACK:
        return "grenade_coverattack";
    case STATE_GRENADE_ACQUIRE:
        return "grenade_acquire";
    case STATE_GRENADE_THROWBACK:
        return "grenade_throwback";
    default:
        return nullptr;
    }
}

// Changes only the sub-state, never the state itself, and keeps the debug text in step with it.
void SwitchTo(actor_s* self, ai_substate_t sub)
{
    Actor_SetSubState(self, sub);
    self->pszDebugInfo = DebugText(sub);
}

// The sentient of the grenade's thrower, or null.
sentient_s* ThrowerSentient(gentity_s* grenade)
{
    gentity_s* thrower = grenade->parent.ent();
    return thrower ? thrower->sentient : nullptr;
}

// False for a grenade without a thrower. Actor_Grenade_Attach makes the holder the parent, so a
// picked-up grenade no longer counts as the enemy's, even though an enemy threw it first.
bool ThrownByEnemy(actor_s* self, gentity_s* grenade)
{
    sentient_s* s = ThrowerSentient(grenade);
    return s && s->eTeam == EnemyTeam(self->sentient->eTeam);
}

float EscapeRadius(gentity_s* grenade)
{
    return ESCAPE_SAFETY_FACTOR * static_cast<float>(BG_GetWeaponDef(grenade->s.weapon)->iExplosionRadius);
}

// The low four bits of weaponModel pick one of the weapon's world models. Null means there is no
// model, and attach and detach then skip the hand model.
const char* HandModelName(gentity_s* grenade)
{
    const XModel* model = BG_GetWeaponDef(grenade->s.weapon)->worldModel[grenade->s.weaponModel & 15];
    return model ? model->name : nullptr;
}

AnimScriptList* Scripts(actor_s* self)
{
    return g_animScriptTable[self->species];
}

// The thrower must exist and have a sentient, as neither is checked here; callers test this first
// through ThrownByEnemy or ThrowerSentient.
void TakeThrowerAsEnemy(actor_s* self, gentity_s* grenade)
{
    gentity_s* thrower = grenade->parent.ent();
    Actor_GetPerfectInfo(self, thrower->sentient);
    Sentient_SetEnemy(self->sentient, thrower, 1);
}

void RunAlongPath(actor_s* self)
{
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
    Actor_TeamMoveBlockedClear(self);
    Actor_MoveAlongPathWithTeam(self, true, false, false);
}
} // namespace

// ---- events and missile hooks --------------------------------------------------------------------------

bool Actor_IsAwareOfGrenade(actor_s* self)
{
    // Needed apart from the roll below: with an awareness of 0 a roll of 0 would still pass the <=
    // test.
    if (self->grenadeAwareness == 0.0f)
        return false;
    // Without a target nothing distracts the actor, so any awareness above zero is enough and no
    // random number is drawn.
    if (!Actor_GetTargetEntity(self))
        return true;
    // With an awareness of 0.5 the limit is 16383.5: a roll of 16383 notices the grenade, 16384
    // misses it.
    return static_cast<float>(G_rand()) <= AWARENESS_ROLL * self->grenadeAwareness;
}

// Makes a heard grenade the tracked one, then drops it again if it turns out not to matter.
// Flashbanged actors and those in the middle of a throw-back don't react, and a tracked grenade
// with a known landing point is not replaced.
void Actor_GrenadePing(actor_s* self, gentity_s* grenade)
{
    if (self->flashBanged)
        return;
    if (CurrentState(self) == AIS_GRENADE_RESPONSE && CurrentSubState(self) == STATE_GRENADE_THROWBACK)
        return;
    if (gentity_s* tracked = self->pGrenade.ent())
    {
        // All zeros stands for no known landing point. Actor_Grenade_Detach leaves a dropped
        // grenade that way, so a new ping may replace it until it has been predicted again.
        const float* land = tracked->missile.predictLandPos;
        if (land[0] != 0.0f || land[1] != 0.0f || land[2] != 0.0f)
            return;
    }
    if (!Actor_IsAwareOfGrenade(self))
        return;
    self->pGrenade.setEnt(grenade);
    // The script notify carries the grenade as its one argument, which must be pushed first. It
    // goes out before the checks below, so scripts hear of enemy grenades that the actor then
    // ignores.
    if (ThrownByEnemy(self, grenade))
    {
        Scr_AddEntity(grenade);
        Scr_Notify(self->ent, scr_const.grenadedanger, 1);
    }
    // Must precede Actor_Grenade_ShouldIgnore, which reads the landing point.
    Actor_PredictGrenadeLandPos(grenade);
    if (Actor_Grenade_ShouldIgnore(self, grenade) ||
        Actor_Grenade_IsPointSafe(self, self->ent->r.currentOrigin))
        self->pGrenade.setEnt(nullptr);
}

// Decides from the actor's movement alone whether the grenade can be left be. An actor with no
// path, or already at its script goal, never ignores one. Needs a predicted landing point.
bool Actor_Grenade_ShouldIgnore(actor_s* self, gentity_s* grenade)
{
    const float* origin = self->ent->r.currentOrigin;
    if (!Actor_HasPath(self) || Actor_PointAtGoal(origin, &self->scriptGoal))
        return false;
    const float* land = grenade->missile.predictLandPos;
    float dir[2] = {land[0] - origin[0], land[1] - origin[1]};
    Vec2Normalize(dir);
    // Both vectors are 2D unit vectors, so this is the cosine of the angle between them: 1 is
    // straight ahead, 0 to the side, negative behind.
    const float dot = dir[0] * self->Path.lookaheadDir[0] + dir[1] * self->Path.lookaheadDir[1];
    // Behind the way the actor moves.
    if (dot < 0.0f)
        return true;
    // A grenade not behind the actor is never ignored if its thrower is known and not of the enemy
    // team. An unknown thrower is handled like an enemy.
    sentient_s* thrower = ThrowerSentient(grenade);
    if (thrower && thrower->eTeam != EnemyTeam(self->sentient->eTeam))
        return false;
    const float d[3] = {land[0] - origin[0], land[1] - origin[1], land[2] - origin[2]};
    // Moving along (1, 0), a landing point offset by (30, 10) gives a dot of about 0.95 and a
    // distance of about 32, so it is ignored; (10, 30) gives about 0.32 and is not.
    return dot > IGNORE_AHEAD_DOT && d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > IGNORE_NEAR_DIST_SQ;
}

// Only a hit on an entity with one of the given contents bits calls for a new prediction; other
// bounces leave the landing point and the actors' plans alone.
void Actor_GrenadeBounced(gentity_s* grenade, gentity_s* hitEnt)
{
    if (!hitEnt || !(hitEnt->r.contents & BOUNCE_REPREDICT_CONTENTS))
        return;
    // Clears the old point, since a nonzero one is taken as a valid prediction elsewhere.
    for (int i = 0; i < 3; ++i)
        grenade->missile.predictLandPos[i] = 0.0f;
    Actor_PredictGrenadeLandPos(grenade);
    // Runs after the new prediction, because each actor plans from the new landing point. Only
    // those responding to this very grenade are asked to decide again.
    for (actor_s* actor = Actor_FirstActor(-1); actor; actor = Actor_NextActor(actor, -1))
    {
        if (actor->pGrenade.ent() == grenade &&
            actor->eSimulatedState[actor->simulatedStateLevel] == AIS_GRENADE_RESPONSE)
            Actor_Grenade_ReevaluateResponse(actor, ACTOR_GRENADE_REEVALUATE_BOUNCE);
    }
}

// Drops the handles to the grenade and the claim on it. The activator is that claim: the actor who
// is to pick the grenade up or who holds it.
void Actor_DissociateGrenade(gentity_s* grenade)
{
    EntHandleDissociate(grenade);
    grenade->activator = nullptr;
}

// ---- decisions -----------------------------------------------------------------------------------------

void Actor_Grenade_DecideResponse(actor_s* self)
{
    // A return is tried only if nobody has claimed the grenade, no toss is stored yet and it has
    // not been thrown back before. Actor_Grenade_AttemptReturn has to stay last in the condition,
    // as it takes the claim and changes the path when it runs.
    gentity_s* grenade = self->pGrenade.ent();
    if (!grenade->activator && !self->bGrenadeTossValid && !grenade->missile.thrownBack &&
        Actor_Grenade_AttemptReturn(self))
        return;
    Actor_Grenade_AttemptEscape(self, 0);
}

// Puts the standing spot beyond the grenade as seen from the enemy, so that an actor facing the
// grenade from there also faces the enemy. With the enemy at (0, 0) and the grenade landing at
// (100, 0) the spot is (129.5, 0), at the landing height.
void Actor_Grenade_GetPickupPos(actor_s* self, const float* vEnemyPos, float* vPickupPos)
{
    const float* land = self->pGrenade.ent()->missile.predictLandPos;
    float dir[2] = {land[0] - vEnemyPos[0], land[1] - vEnemyPos[1]};
    Vec2Normalize(dir);
    vPickupPos[0] = land[0] + PICKUP_STANDOFF * dir[0];
    vPickupPos[1] = land[1] + PICKUP_STANDOFF * dir[1];
    vPickupPos[2] = land[2];
}

// The first method that gives a valid toss wins, so their order is the order of preference.
// GrenadeTossMethod is set before each check and afterwards names the method that worked, or the
// last one tried if none did.
int Actor_Grenade_AttemptReturnTo(actor_s* self, const float* vFrom, const float* vEnemyPos, float* vPosOut,
                                  float* vVelOut)
{
    const unsigned int methods[3] = {scr_const.min_energy, scr_const.min_time, scr_const.max_time};
    for (unsigned int method : methods)
    {
        Scr_SetString(&self->GrenadeTossMethod, method, SCRIPTINSTANCE_SERVER);
        if (Actor_Grenade_CheckTossPos(self, vFrom, RETURN_HAND_OFFSET, vEnemyPos, method, vPosOut, vVelOut,
                                       0.0f, 1))
            return 1;
    }
    return 0;
}

// Plans the whole return: a toss at the thrower, else at the current target, else a desperate one,
// and then a path to the pickup spot. Returns 1 with the toss stored and the grenade claimed. A
// return of 0 leaves bGrenadeTossValid and the claim as they were, but the toss method and the
// path may have changed.
int Actor_Grenade_AttemptReturn(actor_s* self)
{
    gentity_s* grenade = self->pGrenade.ent();
    const float* origin = self->ent->r.currentOrigin;
    const float* land = grenade->missile.predictLandPos;
    // ThrownByEnemy comes first because it also proves that the thrower and its sentient exist,
    // which the code below relies on.
    if (!ThrownByEnemy(self, grenade) ||
        BG_GetWeaponDef(grenade->s.weapon)->weapType == WEAPTYPE_PROJECTILE ||
        Vec2DistanceSq(land, origin) > RETURN_RANGE_SQ)
        return 0;

    gentity_s* thrower = grenade->parent.ent();
    float enemyPos[3] = {thrower->r.currentOrigin[0], thrower->r.currentOrigin[1],
                         thrower->r.currentOrigin[2]};
    // An actor already at the landing point stays there instead of stepping round to the far side.
    const bool atGrenade = Actor_PointAt(origin, land);
    float pickup[3] = {land[0], land[1], land[2]};
    if (!atGrenade)
        Actor_Grenade_GetPickupPos(self, enemyPos, pickup);

    float tossPos[3];
    float tossVel[3];
    int found = Actor_Grenade_AttemptReturnTo(self, land, enemyPos, tossPos, tossVel);
    if (!found)
    {
        // The pickup spot depends on the direction of the enemy, so it has to be worked out again
        // for the new target.
        if (sentient_s* target = Actor_GetTargetSentient(self))
        {
            for (int i = 0; i < 3; ++i)
                enemyPos[i] = target->ent->r.currentOrigin[i];
            if (!atGrenade)
                Actor_Grenade_GetPickupPos(self, enemyPos, pickup);
            found = Actor_Grenade_AttemptReturnTo(self, land, enemyPos, tossPos, tossVel);
        }
    }
    if (!found)
    {
        // A desperate toss has no target point. Clearing the flag keeps the copy below from
        // storing enemyPos as one.
        self->bGrenadeTargetValid = 0;
        if (!Actor_Grenade_CheckDesperateToss(self, land, tossVel))
            return 0;
    }

    // Comes after the toss search, so the path isn't replaced for a grenade that cannot be thrown
    // anywhere.
    Actor_FindPath(self, pickup, 0, true);
    if (!Actor_HasPath(self))
        return 0;
    if (self->goalPosChanged)
        Scr_Notify(self->ent, scr_const.goal_changed, 0);
    if (!Actor_GetTargetEntity(self))
        TakeThrowerAsEnemy(self, grenade);

    // Stored for the later throw; also stops Actor_Grenade_DecideResponse from planning another
    // return.
    self->bGrenadeTossValid = 1;
    for (int i = 0; i < 3; ++i)
    {
        self->vGrenadeTossPos[i] = land[i];
        self->vGrenadeTossVel[i] = tossVel[i];
        if (self->bGrenadeTargetValid)
            self->vGrenadeTargetPos[i] = enemyPos[i];
    }
    // An actor that already has the claim only refreshes its toss and path here. Otherwise each
    // new plan after a bounce would delay the explosion again and restart the approach.
    if (grenade->activator != self->ent)
    {
        // Whoever takes the claim over buys itself another second.
        grenade->nextthink += FUSE_EXTENSION;
        grenade->activator = self->ent;
        SwitchTo(self, STATE_GRENADE_ACQUIRE);
    }
    return 1;
}

// Gives a 2D line that an escape should not cross towards the enemy. The normal points from actor
// to enemy and is not of unit length. Without a target both normal and distance are zero.
float Actor_Grenade_EscapePlane(actor_s* self, float* normal)
{
    normal[0] = normal[1] = normal[2] = 0.0f;
    gentity_s* target = Actor_GetTargetEntity(self);
    if (!target)
        return 0.0f;
    const float* origin = self->ent->r.currentOrigin;
    const float* enemy = target->r.currentOrigin;
    const float* land = self->pGrenade.ent()->missile.predictLandPos;
    normal[0] = enemy[0] - origin[0];
    normal[1] = enemy[1] - origin[1];
    // Both sides are distances back from the enemy, scaled by the normal's length. Actor at (0,
    // 0), enemy at (100, 0), grenade at (40, 0): 6000 against 10000, so the line goes through the
    // grenade. With the grenade at (-20, 0) it is 12000, and the line goes through the actor.
    const float landSide = normal[0] * (enemy[0] - land[0]) + normal[1] * (enemy[1] - land[1]);
    const float actorSide = normal[0] * (enemy[0] - origin[0]) + normal[1] * (enemy[1] - origin[1]);
    // A grenade behind the actor (seen from the enemy) puts the plane through the actor itself.
    const float* point = landSide > actorSide ? origin : land;
    // The margin is multiplied by the normal's length to match the scaled distance. For the
    // grenade at (40, 0) this gives 4000 + 15 * 100 = 5500, the line x = 55: 15 units past the
    // grenade on the enemy's side.
    return normal[0] * point[0] + normal[1] * point[1] +
           ESCAPE_PLANE_MARGIN * sqrtf(normal[0] * normal[0] + normal[1] * normal[1]);
}

// Picks the best way out and always ends in a sub-state: keep the current path, then the goal (own
// grenade) or cover (another's), then any path away, and cowering if all fail. bForceAbortPath
// rules out keeping the current path. Any claim on the grenade is given up.
void Actor_Grenade_AttemptEscape(actor_s* self, int bForceAbortPath)
{
    gentity_s* grenade = self->pGrenade.ent();
    const float r = EscapeRadius(grenade);
    // Copied before the drop below, because detaching a held grenade zeroes predictLandPos.
    const float land[3] = {grenade->missile.predictLandPos[0], grenade->missile.predictLandPos[1],
                           grenade->missile.predictLandPos[2]};
    const float* origin = self->ent->r.currentOrigin;

    // Also true for a grenade taken into the hand, since Actor_Grenade_Attach sets the parent.
    // Read before the drop, which sets the grenade up anew.
    const bool ownGrenade = grenade->parent.ent() == self->ent;
    Actor_Grenade_DropIfHeld(self);

    if (!Actor_GetTargetEntity(self))
    {
        sentient_s* thrower = ThrowerSentient(grenade);
        // Leaves out the actor itself, its teammates and anyone it is told to ignore, so an escape
        // never makes one of these its enemy.
        if (thrower && thrower != self->sentient && thrower->eTeam != self->sentient->eTeam &&
            !Actor_CheckIgnore(self->sentient, thrower))
            TakeThrowerAsEnemy(self, grenade);
    }

    // The present path is good enough if it stays clear of the escape radius round the landing
    // point; the radius is passed squared.
    if (!bForceAbortPath && Actor_HasPath(self) && !Path_EncroachesPoint2D(&self->Path, origin, land, r * r))
    {
        SwitchTo(self, STATE_GRENADE_FLEE);
        return;
    }

    if (ownGrenade)
    {
        // The path to the goal is accepted only if its end is safe. If not, the searches further
        // down replace it.
        Actor_FindPathToGoal(self);
        if (Actor_HasPath(self) && Actor_Grenade_IsPointSafe(self, self->Path.vFinalGoal))
        {
            SwitchTo(self, STATE_GRENADE_FLEE);
            return;
        }
    }
    else if (pathnode_t* cover = Actor_Cover_FindCoverFromPoint(self, land, r))
    {
        // The node is claimed only once a path to it exists, so a node that can't be reached is
        // not kept from others.
        if (Actor_FindPathToNode(self, cover, 1))
        {
            self->keepClaimedNode = 0;
            self->keepClaimedNodeInGoal = 0;
            Sentient_ClaimNode(self->sentient, cover);
            SwitchTo(self, STATE_GRENADE_TAKECOVER);
            return;
        }
    }

    float normal[3];
    const float dist = Actor_Grenade_EscapePlane(self, normal);
    // From strict to loose: first a path that respects the plane, then, for a suppressed actor,
    // the same with one option turned off, and last a path that only leads away from the grenade.
    // The order matters, as the first success is taken.
    if (Actor_FindPathAwayNotCrossPlanes(self, land, r, normal, dist, 1, 1) ||
        (Actor_IsSuppressed(self) && Actor_FindPathAwayNotCrossPlanes(self, land, r, normal, dist, 0, 1)) ||
        Actor_FindPathAway(self, land, r, 1))
    {
        SwitchTo(self, STATE_GRENADE_FLEE);
        return;
    }
    SwitchTo(self, STATE_GRENADE_COWER);
}

// Returns 1 only if the response is over and the actor goes to the exposed state. 0 means that it
// goes on, perhaps in another sub-state, or that there is no grenade.
int Actor_Grenade_ReevaluateResponse(actor_s* self, ActorGrenadeReevaluateMode mode)
{
    gentity_s* grenade = self->pGrenade.ent();
    if (!grenade)
        return 0;
    // Only the bounce mode may plan a return again. The distance here is to where the grenade is
    // now, while Actor_Grenade_AttemptReturn checks the predicted landing point.
    if (mode == ACTOR_GRENADE_REEVALUATE_BOUNCE &&
        Vec2DistanceSq(grenade->r.currentOrigin, self->ent->r.currentOrigin) <= RETURN_RANGE_SQ &&
        Actor_Grenade_AttemptReturn(self))
        return 0;
    // A claimant that is out of danger gives up both the claim and the tracking, so another actor
    // can take the grenade.
    if (grenade->activator == self->ent && Actor_Grenade_IsPointSafe(self, self->ent->r.currentOrigin))
    {
        grenade->activator = nullptr;
        self->pGrenade.setEnt(nullptr);
        Actor_SetState(self, AIS_EXPOSED);
        return 1;
    }
    Actor_Grenade_AttemptEscape(self, 1);
    return 0;
}

// ---- holding -------------------------------------------------------------------------------------------

void Actor_Grenade_Attach(actor_s* self)
{
    gentity_s* grenade = self->pGrenade.ent();
    if (const char* model = HandModelName(grenade))
    {
        // Takes off the same model first, so attaching twice doesn't leave two of them in the
        // hand.
        G_EntDetach(self->ent, model, scr_const.tag_inhand);
        G_EntAttach(self->ent, model, scr_const.tag_inhand, 0);
    }
    const float* vel = self->vGrenadeTossVel;
    // Turns the body along the throw. A toss straight up or down has no yaw, so the body then
    // keeps its angle.
    if (vel[0] != 0.0f || vel[1] != 0.0f)
        Actor_SetDesiredBodyAngle(&self->CodeOrient, vectoyaw(vel));
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    // Stops the grenade's own flight while it is in the hand; G_InitGrenadeMovement starts it
    // again on a drop.
    grenade->s.lerp.pos.trType = TR_STATIONARY;
    grenade->r.svFlags |= SVF_HELD_IN_HAND;
    // The holder becomes the thrower, so from here on the grenade counts as its own.
    grenade->parent.setEnt(self->ent);
}

// Puts the grenade at the hand's place in the world, at rest, unclaimed and with no known landing
// point. It doesn't start any movement; a caller that wants it to fall has to do that afterwards.
void Actor_Grenade_Detach(actor_s* self)
{
    gentity_s* grenade = self->pGrenade.ent();
    if (const char* model = HandModelName(grenade))
        G_EntDetach(self->ent, model, scr_const.tag_inhand);
    // Starts from the grenade's own origin, so the position is defined even if the tag lookup
    // writes nothing.
    float pos[3] = {grenade->r.currentOrigin[0], grenade->r.currentOrigin[1], grenade->r.currentOrigin[2]};
    G_DObjGetWorldTagPos(self->ent, scr_const.tag_inhand, pos);
    trajectory_t& tr = grenade->s.lerp.pos;
    for (int i = 0; i < 3; ++i)
    {
        grenade->r.currentOrigin[i] = pos[i];
        tr.trBase[i] = pos[i];
        tr.trDelta[i] = 0.0f;
        grenade->missile.predictLandPos[i] = 0.0f;
    }
    grenade->r.svFlags &= ~SVF_HELD_IN_HAND;
    grenade->activator = nullptr;
}

// Does nothing unless this actor has the claim. A claim on a grenade still on the ground is just
// released, while one in the hand is also let go to fall.
void Actor_Grenade_DropIfHeld(actor_s* self)
{
    gentity_s* grenade = self->pGrenade.ent();
    if (!grenade || grenade->activator != self->ent)
        return;
    if (Actor_Grenade_InActorHands(grenade))
    {
        // Detaching must come first: it moves currentOrigin to the hand, and the fall starts from
        // there with zero velocity.
        Actor_Grenade_Detach(self);
        G_InitGrenadeEntity(self->ent, grenade);
        const float still[3] = {0.0f, 0.0f, 0.0f};
        const float start[3] = {grenade->r.currentOrigin[0], grenade->r.currentOrigin[1],
                                grenade->r.currentOrigin[2]};
        G_InitGrenadeMovement(grenade, start, still, 1);
        SV_LinkEntity(grenade);
    }
    // Detaching has already cleared the claim of a held grenade; this covers one claimed but not
    // yet picked up.
    grenade->activator = nullptr;
}

int Actor_Grenade_InActorHands(gentity_s* grenade)
{
    return (grenade->r.svFlags & SVF_HELD_IN_HAND) != 0;
}

// ---- state handlers ------------------------------------------------------------------------------------

bool Actor_Grenade_Start(actor_s* self, ai_state_t ePrevState)
{
    // Without a grenade the state refuses to start.
    if (!self->pGrenade.isDefined())
        return false;
    Actor_Grenade_DecideResponse(self);
    return true;
}

// However the state is left, here or through a suspend, no grenade may stay in the hand or
// claimed, or others could not pick it up.
void Actor_Grenade_Finish(actor_s* self, ai_state_t eNextState)
{
    Actor_Grenade_DropIfHeld(self);
}

void Actor_Grenade_Suspend(actor_s* self, ai_state_t eNextState)
{
    Actor_Grenade_DropIfHeld(self);
}

// Goes on only if the grenade still exists and a toss was planned. The sub-state is left as it
// was, with no new decision.
bool Actor_Grenade_Resume(actor_s* self, ai_state_t ePrevState)
{
    return self->pGrenade.isDefined() && self->bGrenadeTossValid;
}

actor_think_result_t Actor_Grenade_Think(actor_s* self)
{
    if (!self->pGrenade.isDefined() || self->flashBanged)
    {
        Actor_SetState(self, AIS_EXPOSED);
        return ACTOR_THINK_REPEAT;
    }
    Actor_PreThink(self);
    const ai_substate_t sub = CurrentSubState(self);
    // Both sub-states depend on the claimed cover node. If it was lost, the actor picks another
    // escape before thinking.
    if ((sub == STATE_GRENADE_TAKECOVER || sub == STATE_GRENADE_COVERATTACK) && !self->sentient->pClaimedNode)
        Actor_Grenade_AttemptEscape(self, 1);
    // The sub-state is read again, as the escape above may have changed it.
    self->pszDebugInfo = DebugText(CurrentSubState(self));
    switch (CurrentSubState(self))
    {
    case STATE_GRENADE_ACQUIRE:
        // Acquire and throw-back return their own result and do their own movement update, so they
        // skip the shared Actor_PostThink below. The others break out to it and always end as
        // done.
        return Actor_Grenade_Acquire(self);
    case STATE_GRENADE_THROWBACK:
        return Actor_Grenade_ThrowBack(self);
    case STATE_GRENADE_FLEE:
        Actor_Grenade_Flee(self);
        break;
    case STATE_GRENADE_TAKECOVER:
        Actor_Grenade_TakeCover(self);
        break;
    case STATE_GRENADE_COWER:
        Actor_Grenade_Cower(self);
        break;
    case STATE_GRENADE_COMBAT:
        Actor_Grenade_Combat(self);
        break;
    case STATE_GRENADE_COVERATTACK:
        Actor_Grenade_CoverAttack(self);
        break;
    default:
        break;
    }
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

// ---- sub-behaviours ------------------------------------------------------------------------------------

actor_think_result_t Actor_Grenade_Flee(actor_s* self)
{
    // Once the path has ended, the actor fights if it is out of danger and cowers if not. The new
    // sub-state runs at once, so no frame passes without an animation.
    if (Actor_HasPath(self))
    {
        RunAlongPath(self);
        return ACTOR_THINK_DONE;
    }
    if (Actor_Grenade_IsPointSafe(self, self->ent->r.currentOrigin))
    {
        SwitchTo(self, STATE_GRENADE_COMBAT);
        return Actor_Grenade_Combat(self);
    }
    SwitchTo(self, STATE_GRENADE_COWER);
    return Actor_Grenade_Cower(self);
}

actor_think_result_t Actor_Grenade_TakeCover(actor_s* self)
{
    if (Actor_HasPath(self))
    {
        RunAlongPath(self);
        return ACTOR_THINK_DONE;
    }
    // Stays null if the node is gone, which sends the actor on to fleeing. As no path is left by
    // then, fleeing itself goes straight on to combat or cowering.
    scr_animscript_t* script = nullptr;
    if (pathnode_t* node = self->sentient->pClaimedNode)
    {
        Actor_Cover_PickAttackScript(self, node, true, &script);
        self->pAttackScriptFunc = script;
    }
    if (script && Actor_Grenade_IsPointSafe(self, self->ent->r.currentOrigin))
    {
        SwitchTo(self, STATE_GRENADE_COVERATTACK);
        return Actor_Grenade_CoverAttack(self);
    }
    SwitchTo(self, STATE_GRENADE_FLEE);
    return Actor_Grenade_Flee(self);
}

actor_think_result_t Actor_Grenade_Cower(actor_s* self)
{
    // A resting sub-state: it has no way out of its own and lasts until a re-evaluation or the end
    // of the state.
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    Actor_AnimStop(self, &Scripts(self)->grenade_cower);
    return ACTOR_THINK_DONE;
}

actor_think_result_t Actor_Grenade_Combat(actor_s* self)
{
    if (!Actor_GetTargetEntity(self))
    {
        SwitchTo(self, STATE_GRENADE_COWER);
        return Actor_Grenade_Cower(self);
    }
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
    Actor_AnimCombat(self);
    return ACTOR_THINK_DONE;
}

actor_think_result_t Actor_Grenade_CoverAttack(actor_s* self)
{
    // Without a script to run (none was picked) there is nothing to attack with either.
    if (!Actor_GetTargetEntity(self) || !self->pAttackScriptFunc)
    {
        SwitchTo(self, STATE_GRENADE_COWER);
        return Actor_Grenade_Cower(self);
    }
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
    Actor_AnimSpecific(self, self->pAttackScriptFunc, AI_ANIM_USE_BOTH_DELTAS, true);
    return ACTOR_THINK_DONE;
}

// Runs to the pickup spot, waits for the grenade to land and then starts the throw. Anything in
// the way, a missed goal or a ban on throwing back leads to another decision.
actor_think_result_t Actor_Grenade_Acquire(actor_s* self)
{
    gentity_s* grenade = self->pGrenade.ent();
    if (gentity_s* blocker = self->pPileUpEnt)
    {
        // The escape has to run first, as it releases the claim. The blocking actor, if it
        // responds to the same grenade, can then take it over: the bounce mode is the one that
        // lets it plan a return.
        Actor_Grenade_AttemptEscape(self, 1);
        actor_s* other = blocker->actor;
        if (other && other != self && other->pGrenade.ent() == grenade &&
            CurrentState(other) == AIS_GRENADE_RESPONSE)
            Actor_Grenade_ReevaluateResponse(other, ACTOR_GRENADE_REEVALUATE_BOUNCE);
        return ACTOR_THINK_REPEAT;
    }
    if (self->Physics.iHitEntnum != ENTITYNUM_NONE)
    {
        Actor_Grenade_AttemptEscape(self, 1);
        return ACTOR_THINK_REPEAT;
    }
    if (Actor_HasPath(self))
    {
        Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
        Actor_AnimRun(self, Actor_GetStopAnim(self));
        Actor_PostThink(self);
        return ACTOR_THINK_DONE;
    }

    const float* origin = self->ent->r.currentOrigin;
    const float* finalGoal = self->Path.vFinalGoal;
    // With no path left the actor should be at the pickup spot. More than 10 units away means that
    // it never got there, so it decides anew.
    if (!self->bThrowbackGrenades || Vec2DistanceSq(origin, finalGoal) > ARRIVAL_DIST_SQ)
        return Actor_Grenade_ReevaluateResponse(self, ACTOR_GRENADE_REEVALUATE_ACQUIRE) ? ACTOR_THINK_REPEAT
                                                                                        : ACTOR_THINK_DONE;
    if (fabsf(origin[2] - finalGoal[2]) > ARRIVAL_HEIGHT &&
        Actor_Grenade_ReevaluateResponse(self, ACTOR_GRENADE_REEVALUATE_ACQUIRE))
        return ACTOR_THINK_REPEAT;

    const float* land = grenade->missile.predictLandPos;
    const float toGrenade[3] = {land[0] - origin[0], land[1] - origin[1], 0.0f};
    // Closer than one unit the direction means little, so the actor keeps its present facing.
    if (toGrenade[0] * toGrenade[0] + toGrenade[1] * toGrenade[1] >= 1.0f)
        Actor_SetDesiredAngles(&self->CodeOrient, 0.0f, vectoyaw(toGrenade));
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
    // Puts the script orientation out of force, so the angles set above apply.
    self->ScriptOrient.eMode = AI_ORIENT_INVALID;

    // The throw waits until the grenade has come to rest.
    if (grenade->missile.predictLandTime > level.time)
    {
        Actor_PostThink(self);
        return ACTOR_THINK_DONE;
    }
    // Marks the grenade as used up for returns: Actor_Grenade_DecideResponse won't try to throw it
    // back a second time.
    grenade->missile.thrownBack = 1;
    SwitchTo(self, STATE_GRENADE_THROWBACK);
    return Actor_Grenade_ThrowBack(self);
}

actor_think_result_t Actor_Grenade_ThrowBack(actor_s* self)
{
    Actor_ClearPileUp(self);
    scr_animscript_t* script = &Scripts(self)->grenade_return_throw;
    // Set only once; starting the script on every think would never let it finish.
    if (self->pAnimScriptFunc != script)
        Actor_SetAnimScript(self, script, 0, AI_ANIM_MOVE_CODE, SCRIPT_ANIM_AI_FUNCTION_OTHER);
    self->bUseGoalWeight = true;
    if (Actor_IsAnimScriptAlive(self))
    {
        Actor_UpdateOriginAndAngles(self);
        return ACTOR_THINK_DONE;
    }
    // The script has ended. Repeating the think lets the exposed state take over in the same
    // frame.
    Actor_SetState(self, AIS_EXPOSED);
    gentity_s* grenade = self->pGrenade.ent();
    // Detaching the grenade clears the claim, so a claim still held here shows that the script
    // ended without letting go of it.
    if (grenade && grenade->activator == self->ent)
    {
        const float* o = self->ent->r.currentOrigin;
        Scr_Error(va("ai classname '%s' at (%g %g %g) finished the grenade return script without throwing a "
                     "grenade",
                     SL_ConvertToString(self->ent->classname, SCRIPTINSTANCE_SERVER), o[0], o[1], o[2]),
                  false);
    }
    return ACTOR_THINK_REPEAT;
}
