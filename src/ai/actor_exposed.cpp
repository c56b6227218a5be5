// The exposed state and the reacquire moves the anim scripts drive from it.
#include "ai/actor_exposed.h"

#include "ai/actor.h"
#include "ai/actor_cover.h"
#include "ai/actor_events.h"
#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/actor_orientation.h"
#include "ai/actor_team_move.h"
#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/ai_senses.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/sentient_local.h"
#include "core/dvar.h"
#include "core/q_math.h"
#include "game/g_dvars.h"
#include "game/g_local.h"
#include "game/g_random.h"
#include "game_script/scr_data.h"

#include <algorithm>

namespace
{
// Taken off the goal radius in Actor_Exposed_CheckLockGoal, so an actor counts as well inside a
// goal of radius 100 only within 70 units of its centre.
constexpr float LOCK_GOAL_MARGIN = 30.0f;
// Milliseconds that must pass after mayMoveTime before the actor may be locked in place.
constexpr int LOCK_GOAL_DELAY = 1000;
// Milliseconds without sight of the enemy after which an actor at a flagged node may face the
// goal's way again.
constexpr int ENEMY_UNSEEN_LIMIT = 10000;
// Step heights for the sideways trace in Actor_Exposed_ReacquireStepMove; a prone actor gets the
// lower one.
constexpr float STEP_HEIGHT_PRONE = 10.0f;
constexpr float STEP_HEIGHT_STAND = 18.0f;
constexpr int SHORT_MOVE_TIME = 2000;
constexpr float SHORT_MOVE_DIST = 60.0f;
// Takes effect from a goal radius of 128 upwards, where half the radius would exceed it.
constexpr float STOP_SHORT_MAX_BUFFER = 64.0f;
constexpr uint16_t NODE_FLAG_ATTACK_FROM_NODE = 0x8000;

// States are kept per level, and stateLevel selects the current one. The substate array runs
// parallel and must be read with the same index.
ai_state_t CurrentState(const actor_s* self)
{
    return self->eState[self->stateLevel];
}

ai_substate_t CurrentSubState(const actor_s* self)
{
    return self->eSubState[self->stateLevel];
}

bool NodeHasAttackFlag(const pathnode_t* node)
{
    return node && (node->constant.spawnflags & NODE_FLAG_ATTACK_FROM_NODE);
}

// The reacquire functions work only for an actor that fights in the open.
bool MayReacquire(actor_s* self)
{
    // The target entity need not be a sentient, so code that needs one still has to ask
    // Actor_GetTargetSentient and handle null.
    return Actor_GetTargetEntity(self) && CurrentState(self) == AIS_EXPOSED;
}

void AnimCombatOrStop(actor_s* self)
{
    if (Actor_GetTargetEntity(self))
        Actor_AnimCombat(self);
    else
        Actor_AnimStop(self, Actor_GetStopAnim(self));
}

float Dist3D(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return sqrtf(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}
} // namespace

// Begins in combat even without an enemy. Actor_Exposed_DecideSubState runs before the substate is
// acted on in Actor_Exposed_Think and moves an actor without a target to non-combat.
bool Actor_Exposed_Start(actor_s* self, ai_state_t ePrevState)
{
    Actor_SetSubState(self, STATE_EXPOSED_COMBAT);
    return true;
}

void Actor_Exposed_Finish(actor_s* self, ai_state_t eNextState) {}

// Unlike Start, this leaves the substate alone, so an interrupted reacquire move can go on. If its
// path is gone by then, the next decision turns it into combat.
bool Actor_Exposed_Resume(actor_s* self, ai_state_t ePrevState)
{
    return true;
}

// Contact reveals the other party completely, without a check of its team. Things that are not
// sentients are ignored.
void Actor_Exposed_Touch(actor_s* self, gentity_s* pOther)
{
    if (pOther->sentient)
        Actor_GetPerfectInfo(self, pOther->sentient);
}

// Runs one think. Grenade, bad place and free turret are looked at in that order, and the first
// that applies changes the state and asks for a repeat, so the new state thinks at once. Otherwise
// the substate is decided and carried out between Actor_PreThink and Actor_PostThink.
actor_think_result_t Actor_Exposed_Think(actor_s* self)
{
    self->pszDebugInfo = "exposed";
    // A blinded actor does not react to grenades or bad places; it goes on to the flashbanged
    // substate instead.
    const bool flashBanged = self->flashBanged != 0;
    if (self->pGrenade.isDefined() && !flashBanged)
    {
        Actor_SetState(self, AIS_GRENADE_RESPONSE);
        return ACTOR_THINK_REPEAT;
    }
    if (self->aiBadPlace != AI_BADPLACE_NONE && !flashBanged)
    {
        Actor_SetState(self, AIS_BADPLACE_FLEE);
        return ACTOR_THINK_REPEAT;
    }
    if (self->pTurret)
    {
        // A turret that someone else uses is forgotten rather than waited for.
        if (!self->pTurret->active)
        {
            Actor_SetState(self, AIS_TURRET);
            return ACTOR_THINK_REPEAT;
        }
        self->pTurret = nullptr;
    }

    // The state changes above return before this point, so the pre and post calls stay paired
    // within a single think.
    Actor_PreThink(self);
    Actor_Exposed_DecideSubState(self);
    switch (CurrentSubState(self))
    {
    case STATE_EXPOSED_NONCOMBAT:
        Actor_Exposed_NonCombat_Think(self);
        break;
    case STATE_EXPOSED_COMBAT:
        self->pszDebugInfo = "exposed_combat";
        // The path is refreshed first, because the tests below decide between moving and fighting
        // by whether one exists.
        Actor_FindPathToGoal(self);
        if (Actor_HasPath(self) && Actor_CanSeeEnemy(self) &&
            Actor_Exposed_CheckStopMovingAndStartCombat(self))
            Actor_ClearPath(self);
        // Asked anew, since the path may just have been cleared above. An actor that stops for its
        // enemy thus starts fighting in the same think instead of idling through it.
        if (!Actor_HasPath(self))
            Actor_Exposed_Combat(self);
        else
            Actor_Exposed_MoveToGoal_Move(self);
        break;
    case STATE_EXPOSED_REACQUIRE_MOVE:
        self->pszDebugInfo = "exposed_reacquire_move";
        Actor_Exposed_Reacquire_Move(self);
        break;
    case STATE_EXPOSED_FLASHBANGED:
        self->pszDebugInfo = "exposed_flashbanged";
        Actor_Exposed_FlashBanged(self);
        break;
    default:
        break;
    }
    Actor_PostThink(self);
    return ACTOR_THINK_DONE;
}

// Picks the substate before it is acted on. Flashbang comes first, then the lack of a target;
// these two override whatever was going on. Combat has no case of its own below, so it lasts until
// one of them applies or a reacquire function changes the substate.
void Actor_Exposed_DecideSubState(actor_s* self)
{
    if (self->flashBanged)
    {
        Actor_SetSubState(self, STATE_EXPOSED_FLASHBANGED);
        return;
    }
    if (!Actor_GetTargetEntity(self))
    {
        Actor_SetSubState(self, STATE_EXPOSED_NONCOMBAT);
        return;
    }
    // The flash has worn off: decide as from non-combat.
    if (CurrentSubState(self) == STATE_EXPOSED_FLASHBANGED)
        Actor_SetSubState(self, STATE_EXPOSED_NONCOMBAT);

    // An actor just recovered from a flash enters here as non-combat, so if it sees the enemy it
    // is back in combat within the same call.
    switch (CurrentSubState(self))
    {
    case STATE_EXPOSED_NONCOMBAT:
        if (Actor_CanSeeEnemyExtended(self, 1))
            Actor_SetSubState(self, STATE_EXPOSED_COMBAT);
        break;
    case STATE_EXPOSED_REACQUIRE_MOVE:
        // The move is over when its path has ended or been dropped, or when someone is in the way.
        if (!Actor_HasPath(self) || self->pPileUpActor || self->pCloseEnt.isDefined())
            Actor_SetSubState(self, STATE_EXPOSED_COMBAT);
        // Seeing is not enough to end the move early; the actor must also have a shot. Success
        // restarts the exposed time, which the plain end of a path does not.
        if (Actor_CanSeeEnemy(self) && Actor_CanShootEnemy(self))
        {
            Actor_SetSubState(self, STATE_EXPOSED_COMBAT);
            self->exposedStartTime = level.time;
        }
        break;
    default:
        break;
    }
}

// Fights from the spot, facing the enemy by default. The exception is an actor at its goal, on a
// claimed node with the attack flag, whose enemy has been out of sight for long: it may face as
// the goal says.
void Actor_Exposed_Combat(actor_s* self)
{
    Actor_AnimCombat(self);
    sentient_s* target = Actor_GetTargetSentient(self);
    if (Actor_IsAtGoal(self) && target)
    {
        Actor_Exposed_CheckLockGoal(self);
        // The per-enemy records are indexed by the target's position in g_sentients. A time of 0
        // means the enemy has not been seen.
        const int lastVis = self->sentientInfo[target - g_sentients].VisCache.iLastVisTime;
        pathnode_t* node = self->sentient->pClaimedNode;
        // With a last sight at 5000, the limit is reached at level time 15000.
        if ((!lastVis || level.time - lastVis >= ENEMY_UNSEEN_LIMIT) && NodeHasAttackFlag(node))
        {
            // Starts as null so that the two outcomes of a successful pick can be told apart:
            // success with no script falls through and faces the enemy.
            scr_animscript_t* script = nullptr;
            // No script at all, or one that holds against the enemy: face the way the goal says.
            if (!Actor_Cover_PickAttackScript(self, node, true, &script) || script)
            {
                Actor_SetOrientMode(self, AI_ORIENT_TO_GOAL);
                return;
            }
        }
    }
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
}

// Stops an actor that stands outside the inner part of its goal by switching to code-driven
// movement with move mode 0. Actors still bound by an enemy goal, by an animation mode that is
// already set, by the delay or by a kept node are left alone.
void Actor_Exposed_CheckLockGoal(actor_s* self)
{
    if (self->useEnemyGoal || self->eAnimMode == AI_ANIM_MOVE_CODE ||
        self->eAnimMode == AI_ANIM_USE_ANGLE_DELTAS || level.time < self->mayMoveTime + LOCK_GOAL_DELAY ||
        Actor_KeepClaimedNode(self))
        return;
    // With a radius of 100 an actor within 70 units is left free. At a radius of 30 or less r is
    // not positive, so there is no inner part and the lock goes ahead wherever the actor stands.
    const float r = self->codeGoal.radius - LOCK_GOAL_MARGIN;
    if (r > 0.0f && Vec2Distance(self->ent->r.currentOrigin, self->codeGoal.pos) < r)
        return;
    self->moveMode = 0;
    self->eAnimMode = AI_ANIM_MOVE_CODE;
}

// Tells whether an actor that sees its enemy may drop its path and fight here. Being blocked by
// others is reason enough; otherwise where it stands decides.
bool Actor_Exposed_CheckStopMovingAndStartCombat(actor_s* self)
{
    if (self->pPileUpActor || self->pCloseEnt.isDefined())
        return true;
    // A path that ends outside the current goal is walked on, since stopping is judged against
    // that goal.
    if (!Actor_PointAtGoal(self->Path.vFinalGoal, &self->codeGoal))
        return false;
    pathnode_t* node = self->sentient->pClaimedNode;
    // An actor heading for a claimed node it is not told to keep must reach the node itself; being
    // inside the goal does not count.
    if (node && !Actor_KeepClaimedNode(self))
        return Actor_PointAt(self->ent->r.currentOrigin, node->constant.vOrigin);
    // A radius of 80 gives 40, and a radius of 200 gives 100, cut to 64. It is passed negated.
    const float buffer = std::min(self->codeGoal.radius * 0.5f, STOP_SHORT_MAX_BUFFER);
    return Actor_PointNearGoal(self->ent->r.currentOrigin, &self->codeGoal, -buffer);
}

void Actor_Exposed_MoveToGoal_Move(actor_s* self)
{
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
    Actor_MoveAlongPathWithTeam(self, true, true, true);
}

void Actor_Exposed_Reacquire_Move(actor_s* self)
{
    Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP);
    Actor_MoveAlongPathWithTeam(self, true, false, true);
}

// Moves along a path if there is one, otherwise stands. Each branch must set both the animation
// and the orientation, because the think that calls this adds neither.
void Actor_Exposed_NonCombat_Think(actor_s* self)
{
    pathnode_t* claimNode = self->sentient->pClaimedNode;
    Actor_FindPathToGoal(self);
    if (Actor_HasPath(self))
    {
        self->pszDebugInfo = "noncombat_move";
        // Measured in a straight line to the path's end, not along the path. With fWalkDist at 200
        // the actor walks at 199 and runs at 200.
        const bool run = Dist3D(self->ent->r.currentOrigin, self->Path.vFinalGoal) >= self->fWalkDist;
        Actor_MoveAlongPathWithTeam(self, run, true, true);
        // The dvar forces one orientation for testing or tuning; AI_ORIENT_INVALID leaves the
        // choice to the code below.
        ai_orient_mode_t mode = static_cast<ai_orient_mode_t>(ai_moveOrientMode->current.integer);
        if (mode == AI_ORIENT_INVALID)
        {
            // On a short hop to a flagged node the actor turns to the goal's facing at once,
            // unless an animscript has taken over the arrival. On longer moves it faces where it
            // is going.
            mode = NodeHasAttackFlag(claimNode) && Actor_Exposed_IsShortMove(self) &&
                           !self->arrivalInfo.animscriptOverrideRunTo
                       ? AI_ORIENT_TO_GOAL
                       : AI_ORIENT_TO_MOTION;
        }
        // The mode chosen above is dropped only for an actor already at its goal without a flagged
        // node, which may watch the enemy while it moves.
        if (!Actor_IsAtGoal(self) || NodeHasAttackFlag(claimNode))
            Actor_SetOrientMode(self, mode);
        else
            Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY_OR_MOTION);
        return;
    }

    self->pszDebugInfo = "noncombat_stop";
    if (!Actor_IsAtGoal(self))
    {
        AnimCombatOrStop(self);
        Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
        return;
    }
    if (NodeHasAttackFlag(claimNode))
    {
        Actor_AnimStop(self, Actor_GetStopAnim(self));
        Actor_SetOrientMode(self, AI_ORIENT_TO_GOAL);
        return;
    }
    Actor_Exposed_CheckLockGoal(self);
    AnimCombatOrStop(self);
    // A yaw of 0 stands for no wanted facing.
    if (self->codeGoal.ang[1] == 0.0f)
    {
        Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
        return;
    }
    // The turn to the goal's yaw is made once.
    self->bNotifyTurnDone = 1;
    self->ScriptOrient.eMode = AI_ORIENT_DONT_CHANGE;
    Actor_SetDesiredAngles(&self->ScriptOrient, 0.0f, self->codeGoal.ang[1]);
    // Zeroing the yaw makes the next think take the enemy branch above. The script's goal is
    // cleared too, so that copying it into the code goal would not bring the turn back.
    self->codeGoal.ang[1] = 0.0f;
    self->scriptGoal.ang[1] = 0.0f;
}

// The path must be younger than two seconds and have no more than 60 units left.
bool Actor_Exposed_IsShortMove(actor_s* self)
{
    return Actor_HasPath(self) && level.time - self->Path.iPathTime < SHORT_MOVE_TIME &&
           !Path_DistanceGreaterThan(&self->Path, SHORT_MOVE_DIST);
}

void Actor_Exposed_FlashBanged(actor_s* self)
{
    Actor_SetAnimScript(self, &g_animScriptTable[self->species]->flashed, 0, AI_ANIM_USE_BOTH_DELTAS,
                        SCRIPT_ANIM_AI_FUNCTION_OTHER);
    Actor_SetOrientMode(self, AI_ORIENT_DONT_CHANGE);
}

// Fills the candidate list that Actor_Exposed_GetReacquireNode hands out one at a time. A count of
// 0 is what marks the list as empty; the old pointers stay in the array.
void Actor_Exposed_FindReacquireNode(actor_s* self)
{
    if (!MayReacquire(self))
    {
        self->iPotentialReacquireNodeCount = 0;
        return;
    }
    self->iPotentialReacquireNodeCount =
        Actor_Cover_FindBestCoverList(self, self->pPotentialReacquireNode, MAX_REACQUIRE_NODES);
}

pathnode_t* Actor_Exposed_GetReacquireNode(actor_s* self)
{
    // An actor without a path that still has to wait for its team loses the candidates, so the
    // script must search again afterwards.
    if (!MayReacquire(self) || (!Actor_HasPath(self) && level.time < self->iTeamMoveWaitTime))
    {
        self->iPotentialReacquireNodeCount = 0;
        return nullptr;
    }
    if (self->iPotentialReacquireNodeCount <= 0)
        return nullptr;
    // Taken from the end: with a count of 3 this returns entry 2 and leaves 2 candidates.
    return self->pPotentialReacquireNode[--self->iPotentialReacquireNodeCount];
}

// On failure the remaining candidates are kept, so the script can fetch the next and try again.
// Success claims the node, drops the list and starts the move.
bool Actor_Exposed_UseReacquireNode(actor_s* self, pathnode_t* node)
{
    if (!MayReacquire(self) || !Path_CanClaimNode(node, self->sentient))
        return false;
    float look[3];
    Actor_GetTargetLookPosition(self, look);
    // Sight is tested from where the eyes would be at the node, not from where the actor is now.
    const float eye[3] = {node->constant.vOrigin[0], node->constant.vOrigin[1],
                          node->constant.vOrigin[2] + ACTOR_EYE_OFFSET};
    // The sight test comes first, so a node without a view costs no path search and leaves the
    // current path as it was.
    if (!Actor_CanSeePointFrom(self, eye, look, 0.0f, Actor_GetTargetEntity(self)->s.number) ||
        !Actor_FindPathToNode(self, node, 1))
        return false;
    // Claimed only once a path exists, so a failed attempt does not give up the present claim.
    Sentient_ClaimNode(self->sentient, node);
    self->iPotentialReacquireNodeCount = 0;
    Actor_SetSubState(self, STATE_EXPOSED_REACQUIRE_MOVE);
    return true;
}

// Tries a sidestep of fDist units at right angles to the target, first to one side and then to the
// other. A side must offer a view of the target, a walkable end inside the goal and a path there.
bool Actor_Exposed_ReacquireStepMove(actor_s* self, float fDist)
{
    if (!MayReacquire(self))
        return false;
    gentity_s* target = Actor_GetTargetEntity(self);
    const float* origin = self->ent->r.currentOrigin;
    float dir[2] = {target->r.currentOrigin[0] - origin[0], target->r.currentOrigin[1] - origin[1]};
    // This close there is no usable direction, and the vector below must not be normalized from
    // nearly nothing.
    if (dir[0] * dir[0] + dir[1] * dir[1] <= 1.0f)
        return false;
    Vec2Normalize(dir);
    // The direction turned a quarter to the right: facing (1, 0) gives (0, -1).
    const float side[2] = {dir[1], -dir[0]};

    float eye[3];
    Actor_GetEyePosition(self, eye);
    float look[3];
    Actor_GetTargetLookPosition(self, look);

    // The low random bit chooses which side is tried first, so actors do not all favour the same
    // one.
    const float first = (G_rand() & 1) ? -fDist : fDist;
    const float scales[2] = {first, -first};
    for (float scale : scales)
    {
        const float check[3] = {eye[0] + side[0] * scale, eye[1] + side[1] * scale, eye[2]};
        if (!Actor_CanSeePointFrom(self, check, look, self->fMaxSightDistSqrd, target->s.number))
            continue;
        const float to[3] = {origin[0] + side[0] * scale, origin[1] + side[1] * scale, origin[2]};
        float end[3];
        const float step = self->Physics.prone ? STEP_HEIGHT_PRONE : STEP_HEIGHT_STAND;
        // The trace reports in end where the step would finish; that point, not the wanted one,
        // must lie in the goal and becomes the path's target.
        if (!Path_PredictionTrace(origin, to, ENTITYNUM_NONE, self->Physics.iTraceMask | 4, end, step, 1) ||
            !Actor_PointAtGoal(end, &self->codeGoal))
            continue;
        Actor_FindPath(self, end, 0, false);
        if (Actor_HasPath(self))
        {
            Actor_SetSubState(self, STATE_EXPOSED_REACQUIRE_MOVE);
            Actor_SetOrientMode(self, AI_ORIENT_TO_ENEMY);
            return true;
        }
    }
    return false;
}

// Prepares a path straight to the target for Actor_Exposed_StartReacquireMove. Without the right
// to reacquire it clears the path, so a later start fails.
void Actor_Exposed_FindReacquireDirectPath(actor_s* self, bool ignoreSuppression)
{
    if (!MayReacquire(self))
    {
        Actor_ClearPath(self);
        return;
    }
    float pos[3];
    Actor_GetTargetPosition(self, pos);
    if (sentient_s* target = Actor_GetTargetSentient(self))
        Actor_FindPathToSentient(self, target, !ignoreSuppression);
    else
        Actor_FindPath(self, pos, 1, ignoreSuppression);
    // The actor may chase only as far as its goal allows, so a path to a target outside it is cut
    // back.
    if (!Actor_PointAtGoal(pos, &self->codeGoal))
        Actor_ClipPathToGoal(self);
    // Trimming begins last because it has to work on the path as clipped.
    Actor_BeginTrimPath(self);
}

void Actor_Exposed_FindReacquireProximatePath(actor_s* self, bool ignoreSuppression)
{
    if (!MayReacquire(self))
    {
        Actor_ClearPath(self);
        return;
    }
    float pos[3];
    Actor_GetTargetPosition(self, pos);
    const float d = Dist3D(self->ent->r.currentOrigin, pos);
    // A squared distance: the smaller of half the way to the target and a quarter of the sight
    // range. At 1000 units with a range of 8000 this is 500 squared, 250000, rather than 2000
    // squared.
    const float withinSq = std::min(0.25f * d * d, 0.0625f * self->fMaxSightDistSqrd);
    Actor_FindPathInGoalWithLOS(self, pos, withinSq, ignoreSuppression);
    Actor_BeginTrimPath(self);
}

// Call after one of the path searches above. The trim record is cleared even when the move is
// refused, so it cannot carry over to a later path.
bool Actor_Exposed_StartReacquireMove(actor_s* self)
{
    self->TrimInfo = {};
    if (!MayReacquire(self) || !Actor_HasPath(self))
        return false;
    Actor_SetSubState(self, STATE_EXPOSED_REACQUIRE_MOVE);
    return true;
}
