// Team moves: each think an actor that walks its path asks whether it may travel, must slow down to a
// walk behind a slower mover going its way, or must wait; the nearest sentient in the way may make it
// dodge (rewrite the path beside it), follow, join or head a pile-up, or give up its path.
#include "ai/actor_team_move.h"

#include "ai/ai_actor.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "core/dvar.h"
#include "game/g_dvars.h"
#include "game_script/scr_data.h"

#include <cmath>

namespace
{
// Decides at each think whether an actor on its path goes on, slows or stops, and turns that into
// animation. Actor_MoveAlongPathWithTeam asks Actor_GetTeamMoveStatus, which puts the actor's
// motion into a context, scans the sentients for the nearest to slow down for and the nearest to
// dodge, and then picks a move. The motion must be known before the limits, which depend on the
// speed. Between thinks the decision lives in the wait and dodge times, the pile-up fields and the
// path's dodge entity and count, where -1 marks following.
constexpr int CLOSE_ENT_WAIT_TIME = 66;
constexpr int DODGE_REPLAN_TIME = 1000;
constexpr float ASSUMED_SPEED[MAX_AI_SPECIES] = {190.0f, 300.0f};
constexpr float MIN_INTERVAL = 30.0f;
constexpr float MIN_WALK_INTERVAL = 37.5f;
constexpr float DELTA_CORRECTION_SQ = 0.017424f;
constexpr float ELEVATION_LIMIT = 80.0f;
// One divided by 0.066: turns a frame's wish delta into units per second, so 12.54 becomes 190.
constexpr float WISH_DELTA_TO_VELOCITY = 15.151515f;
constexpr float MOVING_SPEED_RATIO = 25.0f;
// The squared limits must change with their plain distances: 3600 is 60 squared, and 1406.25 below
// is 37.5 squared.
constexpr float NEAR_SQ = 3600.0f;
constexpr float NEAR_DIST = 60.0f;
constexpr float CLOSE_SQ = 900.0f;
constexpr float DODGE_OFFSET = 37.5f;
constexpr float DODGE_OFFSET_SQ = 1406.25f;
constexpr float DODGE_LENGTH = 75.0f;
constexpr int MASK_DODGE_EXTRA = 0x4;
constexpr int CONTENTS_ACTOR_BODY = 0x4000;
constexpr int CONTENTS_PLAYER_TEST = 0x2000000;

float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

float DistSq2(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

int EntNum(const sentient_s* s)
{
    return s->ent->s.number;
}

ai_state_t CurrentState(const actor_s* actor)
{
    return actor->eState[actor->stateLevel];
}

bool MovesByCode(const actor_s* actor)
{
    return actor->eAnimMode == AI_ANIM_MOVE_CODE;
}

bool InScriptedAnim(const actor_s* actor)
{
    const ai_state_t state = CurrentState(actor);
    return state == AIS_SCRIPTEDANIM || state == AIS_CUSTOMANIM;
}

bool LookaheadFarOrComplete(const path_t* path)
{
    return path->fLookaheadDist >= NEAR_DIST || Path_CompleteLookahead(path);
}

// On success replaces vDelta by the offset from the path's forward start point to the other; on
// failure vDelta still runs from the actor.
bool ForwardDelta(const team_move_context_t* ctx, team_move_other_context_t* o, bool* haveForward)
{
    float fwd[3];
    *haveForward = Path_GetForwardStartPos(&ctx->self->Path, ctx->vOrgSelf, fwd);
    if (!*haveForward)
        return false;
    o->vDelta[0] = o->vOrgOther[0] - fwd[0];
    o->vDelta[1] = o->vOrgOther[1] - fwd[1];
    return true;
}
} // namespace

void Actor_TeamMoveBlocked(actor_s* self)
{
    self->iTeamMoveWaitTime = level.time + ACTOR_TEAMMOVE_WAIT_TIME;
}

void Actor_TeamMoveBlockedClear(actor_s* self)
{
    self->iTeamMoveWaitTime = 0;
}

// When it returns true the wait is final for this think. A defined close entity renews the wait by
// 66 ms each time the timer has run out, so the actor stands for as long as the entity stays
// defined.
bool Actor_TeamMoveCheckWaitTimer(actor_s* self, ai_teammove_t* result)
{
    if (level.time < self->iTeamMoveWaitTime)
    {
        *result = AI_TEAMMOVE_WAIT;
        return true;
    }
    if (self->pCloseEnt.isDefined())
    {
        self->iTeamMoveWaitTime = level.time + CLOSE_ENT_WAIT_TIME;
        *result = AI_TEAMMOVE_WAIT;
        return true;
    }
    return false;
}

// With moveMode 0 the check is skipped only if the lookahead has both grown and is far or
// complete; in the other modes either one is enough to skip it.
bool Actor_TeamMoveNeedToCheckWait(int moveMode, const path_t* path)
{
    const bool increased = (path->flags & PATHFLAG_LOOKAHEAD_INCREASED) != 0;
    if (moveMode == 0)
        return !(increased && LookaheadFarOrComplete(path));
    if (increased)
        return false;
    return !LookaheadFarOrComplete(path);
}

bool Actor_IsEnemy(const actor_s* self, const sentient_s* other)
{
    static const team_t enemyTeam[] = {TEAM_FREE, TEAM_ALLIES, TEAM_AXIS, TEAM_FREE, TEAM_FREE};
    const team_t team = self->sentient->eTeam;
    if (team < TEAM_FREE || team > TEAM_DEAD)
        return false;
    return other->eTeam == enemyTeam[team];
}

void Actor_CalcInterval(const actor_s* self, bool useInterval, float* intervalSqrd, float* walkIntervalSqrd)
{
    if (!useInterval)
    {
        *intervalSqrd = MIN_INTERVAL * MIN_INTERVAL;
        *walkIntervalSqrd = MIN_WALK_INTERVAL * MIN_WALK_INTERVAL;
        return;
    }
    // An fInterval of 100 gives 100 and 50, one of 50 gives 50 and the walk minimum 37.5. Both are
    // handed back squared.
    const float interval = std::fmax(self->fInterval, MIN_INTERVAL);
    const float walk = std::fmax(0.5f * self->fInterval, MIN_WALK_INTERVAL);
    *intervalSqrd = interval * interval;
    *walkIntervalSqrd = walk * walk;
}

// Returns true when result is already the answer and no scan is needed. Otherwise the context
// holds a direction and a squared speed of at least 1, by which Actor_TeamMoveTryDodge later
// divides.
bool Actor_TeamMoveCalcMovementDir(team_move_context_t* ctx, ai_teammove_t* result)
{
    actor_s* self = ctx->self;
    ctx->vVelSelf[0] = self->Physics.vVelocity[0];
    ctx->vVelSelf[1] = self->Physics.vVelocity[1];
    ctx->fVelSelfSqrd = Dot2(ctx->vVelSelf, ctx->vVelSelf);
    if (ctx->fVelSelfSqrd >= 1.0f)
    {
        const float speed = std::sqrt(ctx->fVelSelfSqrd);
        ctx->vVelDirSelf[0] = ctx->vVelSelf[0] / speed;
        ctx->vVelDirSelf[1] = ctx->vVelSelf[1] / speed;
        return false;
    }
    ctx->vVelDirSelf[0] = self->Path.lookaheadDir[0];
    ctx->vVelDirSelf[1] = self->Path.lookaheadDir[1];
    // No speed and no lookahead leave nothing to test against. A path with a negotiation is let
    // through; another is dropped and the actor waits.
    if (ctx->vVelDirSelf[0] == 0.0f && ctx->vVelDirSelf[1] == 0.0f)
    {
        if (Path_UsesObstacleNegotiation(&self->Path))
        {
            *result = AI_TEAMMOVE_TRAVEL;
            return true;
        }
        Actor_ClearPath(self);
        *result = AI_TEAMMOVE_WAIT;
        return true;
    }
    // A standing actor is tested as if it already moved along its path at its species' usual
    // speed, so obstacles are seen before the first step.
    const float speed = ASSUMED_SPEED[self->species == AI_SPECIES_DOG ? 1 : 0];
    ctx->vVelSelf[0] = speed * ctx->vVelDirSelf[0];
    ctx->vVelSelf[1] = speed * ctx->vVelDirSelf[1];
    ctx->fVelSelfSqrd = speed * speed;
    return false;
}

bool Actor_AtDifferentElevation(const float* a, const float* b)
{
    return std::fabs(a[2] - b[2]) >= ELEVATION_LIMIT;
}

// Makes others that are barely ahead count as not ahead. At 190 units per second the value is
// about 629, which matches an offset of some 3.3 units along the motion.
float Actor_TeamMoveDeltaCorrection(const actor_s* self, float velSqrd)
{
    return self->moveMode ? DELTA_CORRECTION_SQ * velSqrd : 0.0f;
}

void Actor_AddToList(int* list, int* count, int capacity, const actor_s* actor)
{
    (void)capacity; // one entry per other actor: the list cannot fill
    list[(*count)++] = actor->ent->s.number;
}

// Each call lowers the distance limit that Actor_TeamMoveShouldTryDodgeSentient tests, so after
// the scan the nearest accepted sentient remains.
void Actor_TeamMoveSetDodge(team_move_context_t* ctx, const team_move_other_context_t* other)
{
    ctx->fDodgePosDeltaLengthSqrd = other->fPosDeltaLengthSqrd;
    ctx->pDodgeOther = other->other;
}

// Needs the squared speed from Actor_TeamMoveCalcMovementDir. The two nearest searches start at
// their limits, so an unchanged distance means that nothing was found.
void Actor_TeamMoveInitializeContext(actor_s* self, bool useInterval, bool allowGoalPileUp,
                                     team_move_context_t* ctx)
{
    Actor_CalcInterval(self, useInterval, &ctx->fIntervalSqrd, &ctx->fWalkIntervalSqrd);
    // The search reaches as far as the actor travels in one second, 190 units at 190 units per
    // second, but at least the interval.
    ctx->fMaxIntervalSqrd = std::fmax(ctx->fIntervalSqrd, ctx->fVelSelfSqrd);
    ctx->bPileUp = self->pPileUpActor != nullptr || (allowGoalPileUp && Actor_IsAtGoal(self));
    ctx->fDodgePosDeltaLengthSqrd = ctx->fMaxIntervalSqrd;
    ctx->pDodgeOther = nullptr;
    ctx->dodgeEntityCount = 0;
    ctx->fSlowDownPosDeltaLengthSqrd = ctx->fIntervalSqrd;
    ctx->pSlowDownOther = nullptr;
    ctx->vVelSlowDownOther[0] = 0.0f;
    ctx->vVelSlowDownOther[1] = 0.0f;
    ctx->bFailedLookahead = Path_FailedLookahead(&self->Path);
    ctx->fDeltaCorrection = Actor_TeamMoveDeltaCorrection(self, ctx->fVelSelfSqrd);
}

// Returns true for a sentient that Actor_TeamMoveTryDodge should look at. A false result may still
// have left something behind: the slow-down candidate, an entry in the dodge list or the actor's
// close entity.
bool Actor_TeamMoveShouldTryDodgeSentient(team_move_context_t* ctx, team_move_other_context_t* o)
{
    actor_s* self = ctx->self;
    sentient_s* other = o->other;
    actor_s* otherActor = other->ent->actor;
    // The scan meets the actor itself too. Another actor that is piled up on this one is skipped,
    // as it already waits for this actor to move.
    if (otherActor &&
        (Actor_IsEnemy(self, other) || other == self->sentient || otherActor->pPileUpEnt == self->ent))
        return false;
    o->vOrgOther[0] = other->ent->s.lerp.pos.trBase[0];
    o->vOrgOther[1] = other->ent->s.lerp.pos.trBase[1];
    o->vOrgOther[2] = other->ent->s.lerp.pos.trBase[2];
    if (Actor_AtDifferentElevation(ctx->vOrgSelf, o->vOrgOther))
        return false;
    o->vDelta[0] = o->vOrgOther[0] - ctx->vOrgSelf[0];
    o->vDelta[1] = o->vOrgOther[1] - ctx->vOrgSelf[1];
    o->fPosDeltaLengthSqrd = Dot2(o->vDelta, o->vDelta);
    if (o->fPosDeltaLengthSqrd >= ctx->fMaxIntervalSqrd)
        return false;
    o->fScale = Dot2(ctx->vVelSelf, o->vDelta) - ctx->fDeltaCorrection;
    // Someone behind is dropped only when behind both the motion and the path's forward direction,
    // and only while the lookahead holds.
    if (o->fScale <= 0.0f && Dot2(self->Path.forwardLookaheadDir2D, o->vDelta) <= 0.0f &&
        !ctx->bFailedLookahead)
        return false;
    const bool close = o->fPosDeltaLengthSqrd < CLOSE_SQ;
    const float mySpeedSq = self->Physics.vVelocity[0] * self->Physics.vVelocity[0] +
                            self->Physics.vVelocity[1] * self->Physics.vVelocity[1];
    const bool moving = mySpeedSq >= 1.0f;
    if (otherActor)
    {
        // An actor held in a pile-up or by a close entity counts as standing, whatever wish delta
        // it still carries.
        if (otherActor->pPileUpActor || otherActor->pCloseEnt.isDefined())
        {
            o->vVelOther[0] = 0.0f;
            o->vVelOther[1] = 0.0f;
        }
        else
        {
            o->vVelOther[0] = WISH_DELTA_TO_VELOCITY * otherActor->Physics.vWishDelta[0];
            o->vVelOther[1] = WISH_DELTA_TO_VELOCITY * otherActor->Physics.vWishDelta[1];
        }
        const int hit = otherActor->Physics.iHitEntnum;
        // The other is within 30 units and has itself run into a sentient. Remembering it makes
        // Actor_TeamMoveCheckWaitTimer hold this actor at later thinks.
        if (close && !self->pCloseEnt.isDefined() && hit >= 0 && hit < ENTITYNUM_WORLD &&
            g_entities[hit].sentient)
            self->pCloseEnt.setEnt(other->ent);
    }
    else
    {
        if (o->fPosDeltaLengthSqrd >= ctx->fDodgePosDeltaLengthSqrd ||
            !(self->Physics.iTraceMask & CONTENTS_PLAYER_TEST))
            return false;
        // An enemy without an actor goes straight on as an obstacle; whether to wait for it is
        // settled after the scan.
        if (Actor_IsEnemy(self, other))
            return true;
        const float* vel = other->ent->client ? other->ent->client->ps.velocity : nullptr;
        o->vVelOther[0] = vel ? vel[0] : 0.0f;
        o->vVelOther[1] = vel ? vel[1] : 0.0f;
    }
    const float otherSpeedSq = Dot2(o->vVelOther, o->vVelOther);
    // The ratio is one of squares, so the other must exceed a fifth of this actor's speed: at 190
    // units per second, anything above 38 counts as moving.
    const bool otherMoving = otherSpeedSq >= 1.0f && mySpeedSq < MOVING_SPEED_RATIO * otherSpeedSq;
    // The head of a pile-up treats moving sentients like standing ones, so it can look for a way
    // round them.
    const bool head = self->pPileUpActor == self;
    bool slowDownAllowed = true;
    if (!head && otherMoving)
    {
        if (o->fPosDeltaLengthSqrd >= ctx->fIntervalSqrd)
            return false;
        // Two that approach each other must not both give way. The higher entity number goes on to
        // dodge and the lower ignores the other: of 12 and 7, actor 12 dodges. A pile-up, or
        // standing still at close range, lifts this rule.
        if (Dot2(ctx->vVelSelf, o->vVelOther) < 0.0f)
        {
            if (!(ctx->bPileUp || (!moving && close)))
            {
                if (self->ent->s.number > EntNum(other))
                    slowDownAllowed = false;
                else
                    return false;
            }
        }
        else
        {
            // When both go the same way, only someone ahead of this actor matters.
            if (Dot2(ctx->vVelSelf, o->vDelta) <= 0.0f)
                return false;
            if (otherActor && self->ent->s.number > EntNum(other) &&
                Dot2(o->vVelOther, o->vDelta) < ctx->fDeltaCorrection)
                return false;
        }
    }
    // Added before the nearest test, so that the dodge traces also take account of actors farther
    // off than the one being dodged.
    if (otherActor)
        Actor_AddToList(ctx->dodgeEntities, &ctx->dodgeEntityCount, TEAM_MOVE_MAX_DODGE_ENTITIES, otherActor);
    if (o->fPosDeltaLengthSqrd >= ctx->fDodgePosDeltaLengthSqrd)
        return false;
    if (!head && otherMoving)
    {
        if (o->fPosDeltaLengthSqrd >= ctx->fSlowDownPosDeltaLengthSqrd)
            return false;
        // A mover that may be followed becomes the slow-down candidate instead of an obstacle.
        // Only an oncoming one, for which this was ruled out above, falls through to the dodge.
        if (slowDownAllowed)
        {
            ctx->fSlowDownPosDeltaLengthSqrd = o->fPosDeltaLengthSqrd;
            ctx->pSlowDownOther = other;
            ctx->vVelSlowDownOther[0] = o->vVelOther[0];
            ctx->vVelSlowDownOther[1] = o->vVelOther[1];
            return false;
        }
    }
    return true;
}

// Narrows a candidate down to a real obstruction: first against the present line of motion, then
// against the direction the path takes next.
bool Actor_TeamMoveTryDodge(team_move_context_t* ctx, team_move_other_context_t* o)
{
    actor_s* self = ctx->self;
    const path_t* path = &self->Path;
    // The direction has unit length, so this is the sideways distance from the line of motion; 30
    // units or more is out of the way.
    const float perp = ctx->vVelDirSelf[0] * o->vDelta[1] - ctx->vVelDirSelf[1] * o->vDelta[0];
    if (perp * perp >= CLOSE_SQ)
        return false;
    // Beyond the lookahead's end the other must be within 37.5 units of that end. With perp at
    // 22.5 it may be less than 30 units past it.
    const float ahead = Dot2(ctx->vVelDirSelf, o->vDelta) - path->fLookaheadDist;
    if (ahead > 0.0f && ahead * ahead >= DODGE_OFFSET_SQ - perp * perp)
        return false;
    if (ctx->bFailedLookahead)
        return true;
    // Divided by the squared speed, fScale becomes the time until the closest approach: 95 units
    // ahead at 190 units per second, without correction, gives 0.5 seconds. vPerp is then the
    // offset left at that moment.
    o->fScale /= ctx->fVelSelfSqrd;
    o->vPerp[0] = o->vDelta[0] - o->fScale * ctx->vVelSelf[0];
    o->vPerp[1] = o->vDelta[1] - o->fScale * ctx->vVelSelf[1];
    bool haveForward = false;
    bool keepMotion = false;
    // The entity already being dealt with gets its own rules. In a pile-up it goes on blocking
    // while the lookahead ends short of passing it; during the replan time a moving actor keeps
    // its line if the miss is 30 units or more.
    if (EntNum(o->other) == path->wDodgeEntity)
    {
        if (ctx->bPileUp)
        {
            if ((path->wDodgeCount != 0 || (path->flags & PATHFLAG_LOOKAHEAD_INCREASED)) &&
                !Path_CompleteLookahead(path) &&
                path->fLookaheadDist < DODGE_OFFSET + std::sqrt(o->fPosDeltaLengthSqrd))
                return true;
        }
        else if (self->moveMode && level.time < self->iTeamMoveDodgeTime)
        {
            if (o->fScale <= 0.0f || Dot2(o->vPerp, o->vPerp) >= CLOSE_SQ)
                return false;
            keepMotion = true;
        }
    }
    // The motion would miss the other by at least 37.5 units, so it counts only within 60 units
    // and if the path's forward direction also leads to it.
    if (!keepMotion && Dot2(o->vPerp, o->vPerp) >= DODGE_OFFSET_SQ)
    {
        if (o->fPosDeltaLengthSqrd >= NEAR_SQ || !ForwardDelta(ctx, o, &haveForward))
            return false;
    }
    else if (!keepMotion && o->fScale <= 0.0f)
    {
        if (o->fPosDeltaLengthSqrd >= NEAR_SQ)
            return false;
        if (!ForwardDelta(ctx, o, &haveForward))
            return true;
    }
    else
    {
        if (!ForwardDelta(ctx, o, &haveForward))
            return true;
        if (Dot2(ctx->vVelSelf, o->vDelta) <= 0.0f)
            return true;
    }
    // The forward direction has unit length, so fScale is from here on a distance and not a time.
    o->fScale = Dot2(path->forwardLookaheadDir2D, o->vDelta);
    if (o->fScale <= 0.0f)
        return false;
    o->vPerp[0] = o->vDelta[0] - o->fScale * path->forwardLookaheadDir2D[0];
    o->vPerp[1] = o->vDelta[1] - o->fScale * path->forwardLookaheadDir2D[1];
    return Dot2(o->vPerp, o->vPerp) < CLOSE_SQ;
}

// Returns false when the actor must wait. Otherwise it either sets the slow-down result or turns
// the slow-down candidate into the one to dodge.
bool Actor_TeamMoveConsiderSlowDown(team_move_context_t* ctx, ai_teammove_t* result)
{
    // An obstacle that is as near or nearer takes precedence and is handled by the caller.
    if (!(ctx->fSlowDownPosDeltaLengthSqrd < ctx->fDodgePosDeltaLengthSqrd))
        return true;
    const actor_s* other = ctx->pSlowDownOther->ent->actor;
    // Walking slowly helps only behind an actor that goes the same way; for any other sentient, or
    // one coming towards it, this actor stops.
    if (!other || Dot2(ctx->vVelSelf, ctx->vVelSlowDownOther) < 0.0f)
    {
        Actor_TeamMoveBlocked(ctx->self);
        return false;
    }
    if (MovesByCode(other) &&
        (other->moveMode == 3 ||
         (other->moveMode == 2 && ctx->fSlowDownPosDeltaLengthSqrd >= ctx->fWalkIntervalSqrd)))
    {
        *result = AI_TEAMMOVE_SLOW_DOWN;
        return true;
    }
    // The mover ahead cannot be matched by walking, so it takes the place of the dodge candidate,
    // which is farther away.
    ctx->fDodgePosDeltaLengthSqrd = ctx->fSlowDownPosDeltaLengthSqrd;
    ctx->pDodgeOther = ctx->pSlowDownOther;
    return true;
}

// Reached when nothing has to be dodged or dodging is off. It keeps, starts or drops the path's
// dodge state and may still turn the result into a wait.
ai_teammove_t Actor_TeamMoveNoDodge(team_move_context_t* ctx, ai_teammove_t result)
{
    actor_s* self = ctx->self;
    path_t* path = &self->Path;
    if (!ctx->bFailedLookahead && ctx->pSlowDownOther &&
        Dot2(ctx->vVelSlowDownOther, ctx->vVelSlowDownOther) < ctx->fVelSelfSqrd)
    {
        // A count of -1 marks following, but a positive count from a detour is left standing
        // because Actor_TeamMoveTrimPath subtracts it.
        if (path->wDodgeCount == 0)
            path->wDodgeCount = -1;
        path->wDodgeEntity = static_cast<int16_t>(EntNum(ctx->pSlowDownOther));
        return AI_TEAMMOVE_TRAVEL;
    }
    if (path->wDodgeCount != 0 && path->wDodgeEntity != PATH_NO_DODGE_ENTITY)
    {
        // The dodge state stays while its entity is within 60 units, so that it is not dropped and
        // taken up again beside the obstacle. Following with less than 37.5 units of lookahead
        // ends at once.
        if (!(path->wDodgeCount < 0 && path->fLookaheadDist < DODGE_OFFSET) &&
            DistSq2(g_entities[path->wDodgeEntity].r.currentOrigin, ctx->vOrgSelf) < NEAR_SQ)
            return result;
    }
    if (path->wDodgeCount < 0)
        path->wDodgeCount = 0;
    if (path->wDodgeEntity != PATH_NO_DODGE_ENTITY)
    {
        path->wDodgeEntity = PATH_NO_DODGE_ENTITY;
        // An actor with moveMode 0 waits once more after its obstacle is gone. The entity was
        // cleared just before, so the next think does not come back here.
        if (self->moveMode == 0 && !(level.time < self->iTeamMoveDodgeTime))
            return AI_TEAMMOVE_WAIT;
    }
    self->iTeamMoveDodgeTime = 0;
    return result;
}

// Finds the path point at which a detour may rejoin: the first one, walking down the indices, that
// is at least as far from the actor as the obstacle. A result below wNegotiationStartNode means
// there is none.
int Actor_TeamMoveTrimPath(const path_t* path, const team_move_context_t* ctx)
{
    // Points of an earlier detour are left out: length 8 with a count of 2 starts at 5, and a
    // lookaheadNextNode of 4 lowers that to 4.
    int i = path->wPathLen - 1 - (path->wDodgeCount > 0 ? path->wDodgeCount : 0);
    if (i > path->lookaheadNextNode)
        i = path->lookaheadNextNode;
    // The last index stands for the stretch the actor is on, so it is judged by vCurrPoint instead
    // of by its stored point.
    if (i == path->wPathLen - 1)
    {
        if (DistSq2(path->vCurrPoint, ctx->vOrgSelf) >= ctx->fDodgePosDeltaLengthSqrd)
            return i;
        --i;
    }
    for (; i >= path->wNegotiationStartNode; --i)
        if (DistSq2(path->pts[i].vOrigPoint, ctx->vOrgSelf) >= ctx->fDodgePosDeltaLengthSqrd)
            break;
    return i;
}

// Moves the start point of the dodge traces, not the actor: from beside the obstacle to where a
// trace towards 37.5 units away from it gets. The context's position is changed for the steps that
// follow.
void Actor_TeamMoveTooCloseMoveAway(actor_s* self, int mask, team_move_context_t* ctx)
{
    if (!(ctx->fDodgePosDeltaLengthSqrd < DODGE_OFFSET_SQ))
        return;
    const float* other = ctx->pDodgeOther->ent->r.currentOrigin;
    if (!(DistSq2(other, ctx->vOrgSelf) < DODGE_OFFSET_SQ))
        return;
    float dir[2];
    Path_GetPathDir(dir, other, ctx->vOrgSelf);
    const float point[3] = {other[0] + DODGE_OFFSET * dir[0], other[1] + DODGE_OFFSET * dir[1], other[2]};
    float out[3];
    Path_PredictionTraceCheckForEntities(ctx->vOrgSelf, point, ctx->dodgeEntities, ctx->dodgeEntityCount,
                                         self->ent->s.number, mask, out);
    ctx->vOrgSelf[0] = out[0];
    ctx->vOrgSelf[1] = out[1];
    ctx->vOrgSelf[2] = out[2];
}

// Joins the other actor's pile-up by taking over its head and the entity it waits for, so that a
// whole queue shares one head.
bool Actor_TeamMoveCheckPileup(actor_s* self, actor_s* other)
{
    if (!other)
        return false;
    // The other's pile-up is brought up to date first, as it is read right below.
    Actor_UpdatePileUp(other);
    // Joining a pile-up that this actor heads, or behind one that waits for this actor, would
    // close a ring in which nobody moves.
    if (!other->pPileUpActor || other->pPileUpActor == self || other->pPileUpEnt == self->ent ||
        CurrentState(self) == AIS_GRENADE_RESPONSE)
        return false;
    if (self->Path.wDodgeCount < 0)
        self->Path.wDodgeCount = 0;
    self->pPileUpActor = other->pPileUpActor;
    self->pPileUpEnt = other->pPileUpEnt;
    Actor_TeamMoveBlocked(self);
    self->iTeamMoveDodgeTime = 0;
    return true;
}

// The checks run from cheap and final to costly: wait timer, motion, scan, slow-down, and last the
// dodge. Several of them write to the actor and its path, so a call is more than a query.
ai_teammove_t Actor_GetTeamMoveStatus(actor_s* self, bool useInterval, bool allowGoalPileUp)
{
    ai_teammove_t result = AI_TEAMMOVE_TRAVEL;
    team_move_context_t ctx;
    ctx.self = self;
    ctx.vOrgSelf[0] = self->ent->r.currentOrigin[0];
    ctx.vOrgSelf[1] = self->ent->r.currentOrigin[1];
    ctx.vOrgSelf[2] = self->ent->r.currentOrigin[2];
    if (Actor_TeamMoveCheckWaitTimer(self, &result))
        return result;
    if (Actor_TeamMoveCalcMovementDir(&ctx, &result))
        return result;
    Actor_TeamMoveInitializeContext(self, useInterval, allowGoalPileUp, &ctx);

    for (int i = 0; i < MAX_SENTIENTS; ++i)
    {
        sentient_s* other = &g_sentients[i];
        if (!other->inuse || !other->ent)
            continue;
        team_move_other_context_t o = {};
        o.other = other;
        if (Actor_TeamMoveShouldTryDodgeSentient(&ctx, &o) && Actor_TeamMoveTryDodge(&ctx, &o))
            Actor_TeamMoveSetDodge(&ctx, &o);
    }
    if (ctx.pSlowDownOther && !Actor_TeamMoveConsiderSlowDown(&ctx, &result))
        return AI_TEAMMOVE_WAIT;
    // Cleared after the scan, which still needs to know whether the actor was in a pile-up or
    // headed one. If it is still blocked, the steps below set the pile-up again.
    Actor_ClearPileUp(self);
    if (!ctx.pDodgeOther || self->noDodgeMove || (ai_noDodge && ai_noDodge->current.enabled))
        return Actor_TeamMoveNoDodge(&ctx, result);

    path_t* path = &self->Path;
    sentient_s* candidate = ctx.pDodgeOther;
    const int candidateNum = EntNum(candidate);
    // A new obstacle ends the replan delay and the following mark that belonged to the last one; a
    // positive count stays, as it describes points in the path.
    if (candidateNum != path->wDodgeEntity)
    {
        self->iTeamMoveDodgeTime = 0;
        if (path->wDodgeCount < 0)
            path->wDodgeCount = 0;
        path->wDodgeEntity = static_cast<int16_t>(candidateNum);
    }
    if (Actor_IsEnemy(self, candidate))
    {
        // An enemy is not dodged. Beyond 37.5 units the actor goes on, nearer it waits, and if the
        // enemy is its own target it also gives up the path.
        if (ctx.fDodgePosDeltaLengthSqrd >= DODGE_OFFSET_SQ)
            return result;
        if (candidate == Actor_GetTargetSentient(self))
            Actor_ClearPath(self);
        Actor_TeamMoveBlocked(self);
        return AI_TEAMMOVE_WAIT;
    }
    actor_s* otherActor = candidate->ent->actor;
    const bool checkWait = Actor_TeamMoveNeedToCheckWait(self->moveMode, path);
    if (checkWait && Actor_TeamMoveCheckPileup(self, otherActor))
        return AI_TEAMMOVE_WAIT;
    // Inside the replan time the same obstacle does not start another round of traces.
    if (level.time < self->iTeamMoveDodgeTime)
        return result;

    enum
    {
        DODGED,
        FOLLOWING,
        RHYTHM,
        BLOCKED,
        WAIT_FOR_PATH,
        UNDECIDED
    } next = UNDECIDED;

    const int rejoin = Actor_TeamMoveTrimPath(path, &ctx);
    // The direct lookahead serves only if it reaches 37.5 units past the obstacle: for one 60
    // units away it must be at least 97.5 long.
    const bool useLookahead = path->fLookaheadDistToNextNode != 0.0f &&
                              path->fLookaheadDist >= DODGE_OFFSET + std::sqrt(ctx.fDodgePosDeltaLengthSqrd);
    if (useLookahead || rejoin >= path->wNegotiationStartNode)
    {
        int mask = self->Physics.iTraceMask | MASK_DODGE_EXTRA;
        if (!otherActor)
            mask |= CONTENTS_ACTOR_BODY;
        Actor_TeamMoveTooCloseMoveAway(self, mask, &ctx);
        const float* org = candidate->ent->r.currentOrigin;
        // To the right of the motion. For direction (1, 0) and an obstacle at the origin, the
        // detour runs from (-37.5, -37.5) to (37.5, -37.5).
        const float side[2] = {DODGE_OFFSET * ctx.vVelDirSelf[1], -DODGE_OFFSET * ctx.vVelDirSelf[0]};
        float start[3] = {org[0] - DODGE_OFFSET * ctx.vVelDirSelf[0] + side[0],
                          org[1] - DODGE_OFFSET * ctx.vVelDirSelf[1] + side[1], org[2]};
        float end[3] = {start[0] + DODGE_LENGTH * ctx.vVelDirSelf[0],
                        start[1] + DODGE_LENGTH * ctx.vVelDirSelf[1], org[2]};
        const int own = self->ent->s.number;
        if (Path_AttemptDodge(path, ctx.vOrgSelf, start, end, rejoin, ctx.dodgeEntities, ctx.dodgeEntityCount,
                              own, mask, useLookahead))
        {
            next = DODGED;
        }
        else
        {
            // Taking the side offset off twice mirrors the detour to the left: in the same example
            // it now runs at y = 37.5.
            for (int k = 0; k < 2; ++k)
            {
                start[k] -= 2.0f * side[k];
                end[k] -= 2.0f * side[k];
            }
            if (Path_AttemptDodge(path, ctx.vOrgSelf, start, end, rejoin, ctx.dodgeEntities,
                                  ctx.dodgeEntityCount, own, mask, useLookahead))
                next = DODGED;
        }
    }

    // While fighting in the open, an actor waits for one that is not doing so or has no path,
    // rather than heading a pile-up behind it.
    if (next == UNDECIDED && otherActor && self->eSubState[self->stateLevel] == STATE_EXPOSED_COMBAT &&
        (otherActor->eSubState[otherActor->stateLevel] != STATE_EXPOSED_COMBAT ||
         !Path_Exists(&otherActor->Path)))
        next = WAIT_FOR_PATH;
    // Neither side was free, but there is still more than 37.5 units of room: a moving actor goes
    // on, and a standing one with a good lookahead waits if the obstacle is within 60.
    if (next == UNDECIDED && ctx.fDodgePosDeltaLengthSqrd > DODGE_OFFSET_SQ)
    {
        if (self->moveMode)
            return result;
        if (ctx.fDodgePosDeltaLengthSqrd < NEAR_SQ && LookaheadFarOrComplete(path))
            next = WAIT_FOR_PATH;
    }
    if (next == UNDECIDED)
    {
        if (path->wDodgeCount < 0)
            next = (path->fLookaheadDist < NEAR_DIST && !Path_CompleteLookahead(path)) ? FOLLOWING : RHYTHM;
        else if (path->wDodgeCount > 0)
            next = RHYTHM;
        else if (otherActor && (((MovesByCode(otherActor) ||
                                  otherActor->eAnimMode == AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS) &&
                                 otherActor->moveMode == 0 && Actor_IsAtGoal(otherActor)) ||
                                InScriptedAnim(otherActor)))
            next = WAIT_FOR_PATH;
        else
            next = RHYTHM;
    }
    if (next == RHYTHM)
    {
        next = BLOCKED;
        // Time is cut into slices of the wait time, and in one of four, those with quotient 0, 4,
        // 8 and so on, the blocked actor tries something else: it starts or goes on following, or
        // drops its path. In the other three it just waits.
        if ((level.time / ACTOR_TEAMMOVE_WAIT_TIME) % 4 == 0)
        {
            if (path->wDodgeCount < 0)
                next = FOLLOWING;
            else if (path->wDodgeCount > 0)
                Actor_ClearPath(self);
            else if (!ctx.bFailedLookahead)
                path->wDodgeCount = -1;
            else
                Actor_ClearPath(self);
        }
    }
    if (next == FOLLOWING)
    {
        // Following makes sense only behind an actor that can move by itself or is being animated;
        // otherwise the mark is dropped and the actor counts as blocked.
        if (otherActor && (MovesByCode(otherActor) || InScriptedAnim(otherActor)))
        {
            next = WAIT_FOR_PATH;
        }
        else
        {
            path->wDodgeCount = 0;
            next = BLOCKED;
        }
    }
    switch (next)
    {
    case BLOCKED:
        // The actor heads a new pile-up unless the other already waits for it, since then each
        // would be waiting for the other.
        if (!(otherActor && otherActor->pPileUpEnt == self->ent))
        {
            self->pPileUpActor = self;
            self->pPileUpEnt = candidate->ent;
        }
        Actor_TeamMoveBlocked(self);
        return AI_TEAMMOVE_WAIT;
    case WAIT_FOR_PATH:
        self->iTeamMoveDodgeTime = level.time + DODGE_REPLAN_TIME;
        if (self->moveMode)
            return result;
        // With checkWait set, the pile-up was already tried before the dodge, so it is tried here
        // only in the other case.
        if (!checkWait)
            Actor_TeamMoveCheckPileup(self, otherActor);
        return AI_TEAMMOVE_WAIT;
    default: // DODGED
        self->iTeamMoveDodgeTime = level.time + DODGE_REPLAN_TIME;
        return self->moveMode ? result : AI_TEAMMOVE_WAIT;
    }
}

void Actor_MoveAlongPathWithTeam(actor_s* self, bool run, bool useInterval, bool allowGoalPileUp)
{
    ai_teammove_t result = AI_TEAMMOVE_TRAVEL;
    bool wasMoving = false;
    // In this animation mode the team check is skipped and the actor travels on.
    if (self->eAnimMode != AI_ANIM_USE_BOTH_DELTAS_ZONLY_PHYSICS)
    {
        wasMoving = Actor_IsMoving(self);
        if (!wasMoving)
        {
            self->eAnimMode = AI_ANIM_MOVE_CODE;
            self->moveMode = 0;
            // The level above is tested against the array's size before it is read. Under a
            // negotiation the previous direction is kept, so momentum carries on; otherwise a
            // fresh start has none.
            const unsigned int above = self->stateLevel + 1;
            if (!(above < MAX_AI_STATE_LEVELS && self->eState[above] == AIS_NEGOTIATION))
            {
                self->prevMoveDir[0] = 0.0f;
                self->prevMoveDir[1] = 0.0f;
            }
        }
        result = Actor_GetTeamMoveStatus(self, useInterval, allowGoalPileUp);
    }
    if (result == AI_TEAMMOVE_WAIT)
    {
        AnimScriptList* scripts = g_animScriptTable[self->species == AI_SPECIES_DOG ? 1 : 0];
        Actor_AnimStop(self, scripts ? &scripts->stop : nullptr);
        self->arrivalInfo.animscriptOverrideRunTo = 0;
        return;
    }
    // A slow-down result overrides the caller's wish to run.
    if (run && result == AI_TEAMMOVE_TRAVEL)
        Actor_AnimTryRun(self);
    else
        Actor_AnimTryWalk(self);
    // A goal that changed in mid-move, or a pending request, has the cover approach checked again.
    // The request is dropped even when the check fails, so it is not repeated at each think.
    if ((self->goalPosChanged && wasMoving) || self->arrivalInfo.arrivalNotifyRequested)
    {
        if (Actor_CheckCoverApproach(self))
            Actor_CoverApproachNotify(self);
        self->arrivalInfo.arrivalNotifyRequested = 0;
    }
    // On the first step after standing, the old directions are wiped so that they do not affect
    // the facing taken from the new motion.
    if (!wasMoving && Actor_IsMoving(self))
    {
        Actor_ClearMoveHistory(self);
        self->ent->flags &= ~(0x8 | 0x10);
        self->Path.iPathEndTime = 0;
    }
}
