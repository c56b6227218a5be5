// Where an actor faces: the orientation requests and their modes, the body and look turning at fixed
// rates, the likely-enemy-path facing and the head look-at.
#include "ai/actor_orientation.h"

#include "ai/actor_animscript.h"
#include "ai/actor_goal.h"
#include "ai/actor_move.h"
#include "ai/actor_senses.h"
#include "ai/actor_target.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_graph.h"
#include "anim/xanim.h"
#include "bgame/bg_actor_prone.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_dvars.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"

#include <cmath>

namespace
{
// Comes to 15 degrees per call of Actor_UpdateBodyAngle, so a half turn takes 12 calls; the prone
// rate below is 1.8 degrees, which makes the same turn 100 calls. The limits are per call and not
// scaled by elapsed time.
constexpr float BODY_TURN_PER_FRAME = 50.0f * 0.3f;         // degrees
constexpr float PRONE_BODY_TURN_PER_FRAME = 50.0f * 0.036f; // degrees
constexpr float LOOK_TURN_PER_FRAME = 40.0f;                // degrees, each axis
// Fixed step used by Actor_UpdateLookAt in place of measured time, so the head's real turning
// speed depends on how often that function is called.
constexpr float LOOKAT_DT = 0.066f;                         // seconds
constexpr float LOOKAT_MIN_ACCEL = 20.0f;
constexpr int SPAWNFLAG_FACE_NODE_ANGLE = 0x8000;
constexpr int LIKELY_ENEMY_CHECK_MS = 500;
constexpr int LIKELY_ENEMY_RECALC_MS = 3000;
constexpr int ORIENT_PRINT_CHANNEL = 18;

// The shortest signed difference a - b, in [-180, 180].
float AngleDiff(float a, float b)
{
    // Works in whole turns and subtracts the nearest one: a = 10, b = 350 gives -340/360, which
    // rounds to -1 turn and leaves +20 degrees. An exact half turn comes out as -180, so opposite
    // angles turn toward decreasing yaw.
    const float x = (a - b) * (1.0f / 360.0f);
    return 360.0f * (x - floorf(x + 0.5f));
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// The script's request wins whenever its mode is valid, otherwise the code's request applies. The
// result points into the actor, so the facing functions write their angles into whichever request
// is active and leave the other one untouched.
ai_orient_t* ActiveOrient(actor_s* self)
{
    return self->ScriptOrient.eMode != AI_ORIENT_INVALID ? &self->ScriptOrient : &self->CodeOrient;
}

// Requests the angles the body has now, which also drops any turn still in progress.
// Actor_SetBodyAngle keeps the body's pitch at zero, so the look levels out as well.
void KeepFacing(actor_s* self, ai_orient_t* orient)
{
    Actor_SetDesiredAngles(orient, self->ent->r.currentAngles[PITCH], self->ent->r.currentAngles[YAW]);
}

// Faces the point when it lies at least one unit away horizontally.
void FacePoint(actor_s* self, ai_orient_t* orient, const float* point)
{
    float dir[3];
    for (int i = 0; i < 3; ++i)
        dir[i] = point[i] - self->ent->r.currentOrigin[i];
    // Nearly above or below the point the horizontal direction is too short to give a steady yaw,
    // so the earlier request stands.
    if (dir[0] * dir[0] + dir[1] * dir[1] >= 1.0f)
        Actor_FaceVector(orient, dir);
}

bool HasHorizontalVelocity(const actor_s* self)
{
    return self->Physics.vVelocity[0] != 0.0f || self->Physics.vVelocity[1] != 0.0f;
}

// Writes two components only; callers pass a float[2]. Height is left out, so the result is a
// horizontal unit direction.
void DirectionToTarget(actor_s* self, float* dir)
{
    float target[3];
    Actor_GetTargetPosition(self, target);
    dir[0] = target[0] - self->ent->r.currentOrigin[0];
    dir[1] = target[1] - self->ent->r.currentOrigin[1];
    Vec2Normalize(dir);
}

void SetLookAtWeight(actor_s* self, unsigned int anim, float goal, float blendTime)
{
    XAnimTree_s* tree = self->ent->pAnimTree;
    const float current = tree ? XAnimGetWeight(tree, anim) : 0.0f;
    // Besides saving a call, this keeps the division below from dividing by zero. The time handed
    // on grows as the change shrinks: a blendTime of 0.1 with a change of 0.5 gives 0.2.
    if (current == goal)
        return;
    Actor_AnimSetCompleteGoalWeight(self, Com_GetServerDObj(self->ent->s.number), tree, anim, goal,
                                    blendTime / fabsf(goal - current), 1.0f, 0, 0, 0);
}
} // namespace

// ---- requests ----------------------------------------------------------------------------------------

void Actor_SetDesiredLookAngles(ai_orient_t* orient, float pitch, float yaw)
{
    orient->fDesiredLookPitch = AngleNormalize360(pitch);
    orient->fDesiredLookYaw = AngleNormalize360(yaw);
}

void Actor_SetDesiredBodyAngle(ai_orient_t* orient, float yaw)
{
    orient->fDesiredBodyYaw = AngleNormalize360(yaw);
}

void Actor_SetDesiredAngles(ai_orient_t* orient, float pitch, float yaw)
{
    Actor_SetDesiredLookAngles(orient, pitch, yaw);
    Actor_SetDesiredBodyAngle(orient, yaw);
}

// Only the direction matters, not the length, so callers may pass an unnormalised vector such as
// the move history sum.
void Actor_FaceVector(ai_orient_t* orient, const float* dir)
{
    float angles[3];
    vectoangles(dir, angles);
    Actor_SetDesiredAngles(orient, angles[PITCH], angles[YAW]);
}

// Changes the code request's mode only. Its desired angles stay until Actor_DecideOrientation next
// works on it, and a valid script request still takes precedence.
void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eMode)
{
    // A synced melee turns the pair together; nothing else may turn them.
    self->CodeOrient.eMode = self->sentient->syncedMeleeEnt.isDefined() ? AI_ORIENT_DONT_CHANGE : eMode;
}

void Actor_ClearScriptOrient(actor_s* self)
{
    // The script's mode and angles are handed to the code request first, so the actor goes on
    // facing as the script asked instead of snapping back to an older code request.
    if (self->ScriptOrient.eMode != AI_ORIENT_INVALID)
        self->CodeOrient = self->ScriptOrient;
    // Both requests now hold the same angles; the invalid mode set next is what makes ActiveOrient
    // choose the code request again.
    self->ScriptOrient = self->CodeOrient;
    self->ScriptOrient.eMode = AI_ORIENT_INVALID;
}

// Turns the active request's mode into desired angles and moves nothing itself.
// Actor_UpdateLookAngles and Actor_UpdateBodyAngle then turn the actor toward those angles at a
// limited rate, so this has to run before them for a new decision to count in the same frame.
void Actor_DecideOrientation(actor_s* self)
{
    ai_orient_t* orient = ActiveOrient(self);
    switch (orient->eMode)
    {
    case AI_ORIENT_TO_MOTION:
        Actor_FaceMotion(self, orient);
        break;
    case AI_ORIENT_TO_ENEMY:
        Actor_FaceEnemy(self, orient);
        break;
    case AI_ORIENT_TO_ENEMY_OR_MOTION:
        Actor_FaceEnemyOrMotion(self, orient);
        break;
    case AI_ORIENT_TO_ENEMY_OR_MOTION_SIDESTEP:
        Actor_FaceEnemyOrMotionSidestep(self, orient);
        break;
    case AI_ORIENT_TO_GOAL:
    {
        const pathnode_t* node = self->sentient->pClaimedNode;
        // Without a claimed node, or without the flag on it, the previous angles stay. Distance to
        // the node is not checked here, unlike the fallback in Actor_FaceLikelyEnemyPath.
        if (node && (node->constant.spawnflags & SPAWNFLAG_FACE_NODE_ANGLE))
            Actor_SetDesiredAngles(orient, 0.0f, node->constant.fAngle);
        break;
    }
    // Modes without a case, AI_ORIENT_DONT_CHANGE among them, keep the desired angles already
    // stored.
    default:
        break;
    }
}

// Faces along the recent movement rather than the path itself. With no path, or when the animation
// mode is not AI_ANIM_MOVE_CODE, the request is left as it was.
void Actor_FaceMotion(actor_s* self, ai_orient_t* orient)
{
    if (!Path_Exists(&self->Path) || self->eAnimMode != AI_ANIM_MOVE_CODE)
        return;
    const path_t& path = self->Path;
    // The dot product is negative when the path's lookahead direction points behind the look
    // direction; only its sign is used.
    if (self->moveMode != 0 && Path_CompleteLookahead(&path) && path.fLookaheadDist < 60.0f &&
        path.lookaheadDir[0] * self->vLookForward[0] + path.lookaheadDir[1] * self->vLookForward[1] < 0.0f)
    {
        // Near the end of the path: no turning about.
        KeepFacing(self, orient);
        return;
    }
    float dir[3];
    // Summing past samples evens out single-frame changes of direction. A zero sum has no
    // direction, so the current facing is kept.
    Actor_GetMoveHistoryAverage(self, dir);
    if (dir[0] == 0.0f && dir[1] == 0.0f)
    {
        KeepFacing(self, orient);
        return;
    }
    // In this mode small deviations are ignored: a dot product of 0.9 is about 26 degrees, so only
    // motion further than that from the last requested body yaw brings a new request. The history
    // sum must be normalised first for the product to be a cosine. Other modes follow the motion
    // on every call.
    if (self->moveMode == 0)
    {
        Vec2Normalize(dir);
        const float yaw = orient->fDesiredBodyYaw * (3.14159265f / 180.0f);
        if (dir[0] * cosf(yaw) + dir[1] * sinf(yaw) >= 0.9f)
        {
            KeepFacing(self, orient);
            return;
        }
    }
    Actor_FaceVector(orient, dir);
}

// Picks what to look at by how well the target is known: the target's position if it is visible or
// has no sentient, otherwise a last known position, a path node or the likely enemy path. Some
// branches return without a new request, which holds the current one.
void Actor_FaceEnemy(actor_s* self, ai_orient_t* orient)
{
    gentity_s* target = self->sentient->targetEnt.ent();
    if (!target)
    {
        Actor_FaceLikelyEnemyPath(self, orient);
        return;
    }
    if (target->sentient)
    {
        // sentientInfo runs parallel to level.sentients, so the target's index there finds this
        // actor's knowledge of it.
        sentient_info_t* info = &self->sentientInfo[target->sentient - level.sentients];
        if (!info->VisCache.bVisible)
        {
            if (self->species == AI_SPECIES_DOG)
            {
                FacePoint(self, orient, info->vLastKnownPos);
                return;
            }
            // A zero time stands for a target never seen, so there is no sighting to base a facing
            // on.
            if (info->VisCache.iLastVisTime == 0)
            {
                Actor_FaceLikelyEnemyPath(self, orient);
                return;
            }
            // Without a path the actor holds its facing for ten seconds after the last sighting,
            // and only then looks toward the likely enemy path.
            if (!Path_Exists(&self->Path))
            {
                if (level.time - info->VisCache.iLastVisTime >= 10000)
                    Actor_FaceLikelyEnemyPath(self, orient);
                return;
            }
            // Both delays must pass before a node replaces the target: a path older than 300 ms
            // and more than 500 ms without sight. Until then, or when no node is found, control
            // falls through to facing the target position although the target is out of sight.
            if (level.time - self->Path.iPathTime > 300 && level.time - info->VisCache.iLastVisTime > 500)
            {
                const pathnode_t* node = Path_FindFacingNode(self->sentient, target->sentient, info);
                if (node)
                {
                    FacePoint(self, orient, node->constant.vOrigin);
                    return;
                }
            }
        }
    }
    float pos[3];
    Actor_GetTargetPosition(self, pos);
    FacePoint(self, orient, pos);
}

void Actor_FaceEnemyOrMotion(actor_s* self, ai_orient_t* orient)
{
    // Without a path or horizontal velocity there is no motion to face, so Actor_FaceEnemy
    // decides, including the case of no target.
    if (!Path_Exists(&self->Path) || !HasHorizontalVelocity(self))
    {
        Actor_FaceEnemy(self, orient);
        return;
    }
    if (!self->sentient->targetEnt.isDefined() || !Actor_CanSeeEnemy(self))
    {
        Actor_FaceMotion(self, orient);
        return;
    }
    float target[3];
    Actor_GetTargetPosition(self, target);
    const float* origin = self->ent->r.currentOrigin;
    const float d[3] = {target[0] - origin[0], target[1] - origin[1], target[2] - origin[2]};
    // Compares squared lengths to avoid a square root; height counts here. Beyond 350 units the
    // actor looks where it is going even if it sees the target.
    if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > 350.0f * 350.0f)
    {
        Actor_FaceMotion(self, orient);
        return;
    }
    float dir[2];
    DirectionToTarget(self, dir);
    // Even a close, visible target is faced only if the path allows that direction; otherwise
    // motion wins.
    if (Path_MayFaceEnemy(&self->Path, dir, origin))
        Actor_FaceEnemy(self, orient);
    else
        Actor_FaceMotion(self, orient);
}

// Differs from Actor_FaceEnemyOrMotion in asking for neither sight of the target nor a distance
// under 350 units, so Actor_FaceEnemy can be reached here with an unseen target.
void Actor_FaceEnemyOrMotionSidestep(actor_s* self, ai_orient_t* orient)
{
    if (!Path_Exists(&self->Path) || !HasHorizontalVelocity(self))
    {
        Actor_FaceEnemy(self, orient);
        return;
    }
    // Moving without a target: there is no target position to side-step around.
    if (!self->sentient->targetEnt.isDefined())
    {
        Actor_FaceMotion(self, orient);
        return;
    }
    float dir[2];
    DirectionToTarget(self, dir);
    if (Path_MayFaceEnemy(&self->Path, dir, self->ent->r.currentOrigin))
        Actor_FaceEnemy(self, orient);
    else
        Actor_FaceMotion(self, orient);
}

void Actor_FaceLikelyEnemyPath(actor_s* self, ai_orient_t* orient)
{
    // Until the next check is due, the angles requested earlier simply stay in force, which spares
    // the search below.
    if (self->faceLikelyEnemyPathNeedCheckTime > level.time)
        return;
    if (Actor_GetAnglesToLikelyEnemyPath(self))
    {
        Actor_SetDesiredAngles(orient, self->anglesToLikelyEnemyPath[PITCH],
                               self->anglesToLikelyEnemyPath[YAW]);
        return;
    }
    // Fallback when no likely path is known: the claimed node's own angle, provided the actor is
    // already near that node.
    const pathnode_t* node = self->sentient->pClaimedNode;
    if (node && (node->constant.spawnflags & SPAWNFLAG_FACE_NODE_ANGLE) &&
        Actor_PointNearNode(self->ent->r.currentOrigin, node))
        Actor_SetDesiredAngles(orient, 0.0f, node->constant.fAngle);
}

// Returns 1 when anglesToLikelyEnemyPath is usable. Two timers limit the work: the check time says
// when the cached node must be tested again, the recalculate time when a new search is due. A
// search at 10000 that finds a node sets them to 10500 and 13000.
int Actor_GetAnglesToLikelyEnemyPath(actor_s* self)
{
    sentient_s* sentient = self->sentient;
    const team_t enemyTeam = Sentient_EnemyTeam(sentient->eTeam);
    if (sentient->bIgnoreAll || enemyTeam == TEAM_FREE)
        return 0;
    const int now = level.time;
    if (self->faceLikelyEnemyPathNode)
    {
        if (self->faceLikelyEnemyPathNeedCheckTime > now)
            return 1;
        const pathnode_t* nearest = Sentient_NearestNode(sentient);
        // The cached node is kept while it can still be seen from the node nearest the actor. The
        // angles are worked out again because the actor may have moved. If sight is lost, a new
        // search starts at once without waiting for the recalculate time.
        if (self->faceLikelyEnemyPathNeedRecalculateTime > now && nearest &&
            Path_NodesVisible(nearest, self->faceLikelyEnemyPathNode))
        {
            Actor_SetAnglesToLikelyEnemyPath(self);
            self->faceLikelyEnemyPathNeedCheckTime = now + LIKELY_ENEMY_CHECK_MS;
            return 1;
        }
    }
    else if (self->faceLikelyEnemyPathNeedRecalculateTime > now)
    {
        return 0;
    }

    // Cleared before the search so that the failure returns below leave no stale node behind, and
    // later calls take the waiting branch above.
    self->faceLikelyEnemyPathNode = nullptr;
    sentient_s* best = nullptr;
    float bestDistSq = 0.0f;
    const float* origin = self->ent->r.currentOrigin;
    for (int i = 0; i < MAX_SENTIENTS; ++i)
    {
        sentient_s* other = &level.sentients[i];
        if (!other->inuse || other->eTeam != enemyTeam || Actor_CheckIgnore(sentient, other))
            continue;
        const float* o = other->ent->r.currentOrigin;
        float distSq = (o[0] - origin[0]) * (o[0] - origin[0]) + (o[1] - origin[1]) * (o[1] - origin[1]) +
                       (o[2] - origin[2]) * (o[2] - origin[2]);
        // A quarter of the squared distance is half the distance: a player 1000 units away scores
        // 250000 and beats another enemy at 600 units, who scores 360000.
        if (other->ent->client)
            distSq *= 0.25f; // players are preferred
        if (!best || distSq < bestDistSq)
        {
            best = other;
            bestDistSq = distSq;
        }
    }
    if (!best)
    {
        // With no enemy to consider, a retry comes after half a second. When an enemy exists but
        // no facing node is found, the wait is three seconds.
        self->faceLikelyEnemyPathNeedCheckTime = now + LIKELY_ENEMY_CHECK_MS;
        self->faceLikelyEnemyPathNeedRecalculateTime = now + LIKELY_ENEMY_CHECK_MS;
        return 0;
    }
    // bestDistSq still carries the player weighting, so with a maxVisibleDist of 1000 a player has
    // to be more than 2000 units away before this actor's stored knowledge is passed on.
    sentient_info_t* info = bestDistSq > best->maxVisibleDist * best->maxVisibleDist
                                ? &self->sentientInfo[best - level.sentients]
                                : nullptr;
    pathnode_t* node = Path_FindFacingNode(sentient, best, info);
    if (!node)
    {
        self->faceLikelyEnemyPathNeedCheckTime = now + LIKELY_ENEMY_RECALC_MS;
        self->faceLikelyEnemyPathNeedRecalculateTime = now + LIKELY_ENEMY_RECALC_MS;
        return 0;
    }
    self->faceLikelyEnemyPathNode = node;
    Actor_SetAnglesToLikelyEnemyPath(self);
    self->faceLikelyEnemyPathNeedRecalculateTime = now + LIKELY_ENEMY_RECALC_MS;
    self->faceLikelyEnemyPathNeedCheckTime = now + LIKELY_ENEMY_CHECK_MS;
    return 1;
}

// Needs faceLikelyEnemyPathNode to be set; it is read without a test, and both calls in
// Actor_GetAnglesToLikelyEnemyPath come after the node is known.
void Actor_SetAnglesToLikelyEnemyPath(actor_s* self)
{
    const float* node = self->faceLikelyEnemyPathNode->constant.vOrigin;
    const float* origin = self->ent->r.currentOrigin;
    const float d[3] = {node[0] - origin[0], node[1] - origin[1], node[2] - origin[2]};
    if (d[0] * d[0] + d[1] * d[1] >= 1.0f)
    {
        vectoangles(d, self->anglesToLikelyEnemyPath);
        return;
    }
    // Practically on top of the node there is no usable direction, so the current angles are
    // stored and the actor does not turn.
    for (int i = 0; i < 3; ++i)
        self->anglesToLikelyEnemyPath[i] = self->ent->r.currentAngles[i];
}

// ---- turning -----------------------------------------------------------------------------------------

void Actor_SetLookAngles(actor_s* self, float pitch, float yaw)
{
    // The direction vectors are rebuilt together with the angles. Setting fLookPitch or fLookYaw
    // elsewhere would leave vLookForward stale, and Actor_FaceMotion relies on it.
    self->fLookPitch = AngleNormalize360(pitch);
    self->fLookYaw = AngleNormalize360(yaw);
    const float angles[3] = {self->fLookPitch, self->fLookYaw, 0.0f};
    AngleVectors(angles, self->vLookForward, self->vLookRight, self->vLookUp);
}

void Actor_SetBodyAngle(actor_s* self, float yaw)
{
    // The body turns about the vertical axis only; pitch and roll are forced to zero each time.
    gentity_s* ent = self->ent;
    ent->r.currentAngles[PITCH] = 0.0f;
    ent->r.currentAngles[YAW] = AngleNormalize360(yaw);
    ent->r.currentAngles[ROLL] = 0.0f;
    if (ai_debugAnimDeltas->current.integer == ent->s.number)
        Com_Printf(ORIENT_PRINT_CHANNEL, "%i currentYaw = %g\n", level.time, ent->r.currentAngles[YAW]);
}

// Rotates the actor at once, without the per-call limits. Both requests are shifted along with the
// real angles, since otherwise the next update would turn the actor back toward the old request.
void Actor_ChangeAngles(actor_s* self, float pitchDelta, float yawDelta)
{
    ai_orient_t* requests[2] = {&self->CodeOrient, &self->ScriptOrient};
    for (ai_orient_t* orient : requests)
    {
        // The new look yaw comes from the desired body yaw, so a separate look yaw is not kept:
        // body 10, look 30 and a delta of 5 leave both at 15.
        const float bodyYaw = orient->fDesiredBodyYaw + yawDelta;
        Actor_SetDesiredLookAngles(orient, orient->fDesiredLookPitch + pitchDelta, bodyYaw);
        Actor_SetDesiredBodyAngle(orient, bodyYaw);
    }
    Actor_SetBodyAngle(self, self->ent->r.currentAngles[YAW] + yawDelta);
    Actor_SetLookAngles(self, self->fLookPitch + pitchDelta, self->fLookYaw + yawDelta);
}

void Actor_UpdateLookAngles(actor_s* self)
{
    const ai_orient_t* orient = ActiveOrient(self);
    // Pitch and yaw are limited separately, each going the short way round. A reversal of 180
    // degrees takes four steps of 40 and one of 20.
    const float pitchDelta = Clamp(AngleDiff(orient->fDesiredLookPitch, self->fLookPitch),
                                   -LOOK_TURN_PER_FRAME, LOOK_TURN_PER_FRAME);
    const float yawDelta =
        Clamp(AngleDiff(orient->fDesiredLookYaw, self->fLookYaw), -LOOK_TURN_PER_FRAME, LOOK_TURN_PER_FRAME);
    Actor_SetLookAngles(self, self->fLookPitch + pitchDelta, self->fLookYaw + yawDelta);
}

void Actor_UpdateBodyAngle(actor_s* self)
{
    self->fDesiredBodyYaw = ActiveOrient(self)->fDesiredBodyYaw;
    const float bodyYaw = self->ent->r.currentAngles[YAW];
    float delta = AngleDiff(self->fDesiredBodyYaw, bodyYaw);
    // Tested before this call's turn, so the notification comes at the earliest one call after the
    // body arrives: a turn of 40 degrees goes 15, 15, 10, and the fourth call notifies. Clearing
    // the flag makes it a single notification per request.
    if (delta == 0.0f && self->bNotifyTurnDone)
    {
        Scr_Notify(self->ent, scr_const.orientdone, 0);
        self->bNotifyTurnDone = 0;
    }
    const float limit =
        BG_ActorIsProne(&self->ProneInfo, level.time) ? PRONE_BODY_TURN_PER_FRAME : BODY_TURN_PER_FRAME;
    delta = Clamp(delta, -limit, limit);
    Actor_SetBodyAngle(self, bodyYaw + delta);
}

// ---- head look-at ------------------------------------------------------------------------------------

void Actor_InitLookAt(actor_s* self)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    // Clears bLookAtSetup too, so Actor_UpdateLookAt does nothing until Actor_SetLookAtAnimNodes
    // has supplied the animations.
    info = {};
    info.fLookAtTurnAccel = 120.0f;
    info.fLookAtAnimYawLimit = 90.0f;
    info.fLookAtYawLimit = 90.0f;
}

void Actor_SetLookAtAnimNodes(actor_s* self, unsigned short animStraight, unsigned short animLeft,
                              unsigned short animRight)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    info.animLookAtStraight = animStraight;
    info.animLookAtLeft = animLeft;
    info.animLookAtRight = animRight;
    XAnimTree_s* tree = self->ent->pAnimTree;
    // Starts from looking straight ahead: the side animations are cleared and the straight one
    // gets full weight with no blend time.
    Actor_AnimClearGoalWeight(self, tree, animLeft, 0.0f);
    Actor_AnimClearGoalWeight(self, tree, animRight, 0.0f);
    Actor_AnimSetCompleteGoalWeight(self, Com_GetServerDObj(self->ent->s.number), tree, animStraight, 1.0f,
                                    0.0f, 1.0f, 0, 0, 0);
    // Zero rates and an end time of now finish any running limit blend, so the yaw limits apply in
    // full at once.
    info.fLookAtAnimBlendRate = 0.0f;
    info.fLookAtLimitBlendRate = 0.0f;
    info.iLookAtBlendEndTime = level.time;
    info.bLookAtSetup = true;
}

void Actor_SetLookAt(actor_s* self, const float* vPosition, float fTurnAccel)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    for (int i = 0; i < 3; ++i)
        info.vLookAtPos[i] = vPosition[i];
    // A value of 20 or less, such as 0, keeps the acceleration already set; the next test then
    // guarantees the minimum.
    if (fTurnAccel > LOOKAT_MIN_ACCEL)
        info.fLookAtTurnAccel = fTurnAccel;
    if (info.fLookAtTurnAccel < LOOKAT_MIN_ACCEL)
        info.fLookAtTurnAccel = LOOKAT_MIN_ACCEL;
    info.bDoLookAt = true;
}

void Actor_StopLookAt(actor_s* self, float fTurnAccel)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    if (fTurnAccel > LOOKAT_MIN_ACCEL)
        info.fLookAtTurnAccel = fTurnAccel;
    // Only the request ends here. Actor_UpdateLookAt keeps turning the head back until its offset
    // is zero, using the acceleration chosen above.
    info.bDoLookAt = false;
}

void Actor_SetLookAtYawLimits(actor_s* self, float animYawLimit, float yawLimit, float blendTime)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    if (info.fLookAtAnimYawLimit == animYawLimit && info.fLookAtYawLimit == yawLimit)
        return;
    // Must be read before the new limits are stored, because the current values are computed from
    // the old limits and rates. This lets a new blend start smoothly from the middle of an earlier
    // one.
    const float currentAnim = Actor_CurrentLookAtAnimYawMax(self);
    const float currentLimit = Actor_CurrentLookAtYawMax(self);
    info.fLookAtAnimYawLimit = animYawLimit;
    info.fLookAtYawLimit = yawLimit;
    info.iLookAtBlendEndTime = Q_ClampedSum(level.time, Q_ClampedInt(1000.0f * blendTime));
    if (blendTime != 0.0f)
    {
        // Change per millisecond. Going from 90 to 30 degrees in 2 seconds gives -0.03.
        info.fLookAtAnimBlendRate = (0.001f / blendTime) * (animYawLimit - currentAnim);
        info.fLookAtLimitBlendRate = (0.001f / blendTime) * (yawLimit - currentLimit);
    }
    else
    {
        // The blend ends at the current time here, so CurrentLimit finds no time left and does not
        // apply this rate.
        info.fLookAtAnimBlendRate = 9999.0f;
        info.fLookAtLimitBlendRate = 9999.0f;
    }
}

namespace
{
float CurrentLimit(const ActorLookAtInfo& info, float target, float rate)
{
    // Works back from the target by the part of the blend still to come: target 30, rate -0.03 and
    // 1000 ms left give a lag of -30 and a limit of 60. Once the time is up, the target itself
    // applies.
    const int left = info.iLookAtBlendEndTime - level.time;
    const float lag = left > 0 ? static_cast<float>(left) * rate : 0.0f;
    return Clamp(target - lag, 0.0f, 180.0f);
}
} // namespace

float Actor_CurrentLookAtAnimYawMax(actor_s* self)
{
    return CurrentLimit(self->lookAtInfo, self->lookAtInfo.fLookAtAnimYawLimit,
                        self->lookAtInfo.fLookAtAnimBlendRate);
}

float Actor_CurrentLookAtYawMax(actor_s* self)
{
    return CurrentLimit(self->lookAtInfo, self->lookAtInfo.fLookAtYawLimit,
                        self->lookAtInfo.fLookAtLimitBlendRate);
}

void Actor_UpdateLookAt(actor_s* self)
{
    ActorLookAtInfo& info = self->lookAtInfo;
    if (!info.bLookAtSetup)
        return;
    // A zero limit of either kind counts as not looking. The head then still returns to centre,
    // and the early return applies only once it is there.
    const bool active = info.bDoLookAt && info.fLookAtAnimYawLimit != 0.0f && info.fLookAtYawLimit != 0.0f;
    if (!active && info.fLookAtTurnAngle == 0.0f)
        return;

    float target = 0.0f;
    if (active)
    {
        float eye[3];
        Sentient_GetEyePosition(self->sentient, eye);
        const float d[3] = {info.vLookAtPos[0] - eye[0], info.vLookAtPos[1] - eye[1],
                            info.vLookAtPos[2] - eye[2]};
        const float limit = Actor_CurrentLookAtYawMax(self);
        // The offset is body yaw minus the direction to the point, so positive means right: body
        // 90 and point at 60 give +30. It is relative to the body, so it is worked out again as
        // the body turns.
        target = Clamp(AngleDiff(self->ent->r.currentAngles[YAW], vectoyaw(d)), -limit, limit);
    }

    float yawDelta = target - info.fLookAtTurnAngle;
    // Within one degree the angle snaps to the target and the speed is dropped, so the head
    // settles instead of hunting around it.
    if (fabsf(yawDelta) < 1.0f)
    {
        info.fLookAtTurnAngle = target;
        info.fLookAtTurnSpeed = 0.0f;
    }
    else
    {
        const float dt = LOOKAT_DT;
        const float accel = info.fLookAtTurnAccel;
        float speed = info.fLookAtTurnSpeed;
        // Worked out turning toward positive angles; a negative target is mirrored.
        const float sign = (target < 0.0f || (target == 0.0f && yawDelta < 0.0f)) ? -1.0f : 1.0f;
        speed *= sign;
        yawDelta *= sign;
        // After mirroring, a negative difference means the head is already further out than the
        // target, for example target 10 and angle 30.
        if (yawDelta >= 0.0f)
        {
            if (speed * 2.0f * dt >= yawDelta)
            {
                // Within two steps of the target: brake, but never so hard that it falls short.
                speed *= 1.0f - 10.0f * dt;
                if (speed < 10.0f)
                    speed = 10.0f;
                // Braking keeps 34 percent of the speed, with a floor of 10 degrees per second. At
                // speed 26.4 and 3 degrees to go, that gives 10, which covers only 1.32 degrees in
                // two steps, so the speed is raised to about 22.8.
                if (speed * 2.0f * dt < yawDelta)
                    speed = yawDelta / (2.0f * dt) + 0.1f;
            }
            else
            {
                speed += accel * dt;
            }
        }
        else if (-(speed * 2.0f * dt) <= yawDelta)
        {
            speed = -10.0f;
        }
        else
        {
            speed -= accel * dt;
        }
        // With the default acceleration of 120 the cap is 26.4 degrees per second, about 1.7
        // degrees per step.
        if (speed > 0.22f * accel)
            speed = 0.22f * accel;
        speed *= sign;
        info.fLookAtTurnSpeed = speed;
        const float before = info.fLookAtTurnAngle;
        info.fLookAtTurnAngle += speed * dt;
        // If the step reached or passed the target from either side, stop exactly on it; otherwise
        // the head would swing back on the next call.
        if ((before < target && info.fLookAtTurnAngle >= target) ||
            (before >= target && info.fLookAtTurnAngle <= target))
        {
            info.fLookAtTurnAngle = target;
            info.fLookAtTurnSpeed = 0.0f;
        }
    }

    // With no animation yaw scale the side animations are full at any offset, and off straight ahead.
    const float animMax = Actor_CurrentLookAtAnimYawMax(self);
    const float angle = info.fLookAtTurnAngle;
    float fraction;
    // An offset equal to the animation limit gives only half weight to the side animation; full
    // weight needs twice the limit. With a limit of 90, an offset of 45 gives 0.25 right, 0 left
    // and 0.75 straight.
    if (animMax != 0.0f)
        fraction = Clamp(0.5f * angle / animMax, -1.0f, 1.0f);
    else
        fraction = angle > 0.0f ? 1.0f : angle < 0.0f ? -1.0f : 0.0f;
    const float blendTime = 1.5f * LOOKAT_DT;
    // The three goals always add up to 1, and at most one side is above zero.
    SetLookAtWeight(self, info.animLookAtRight, fraction > 0.0f ? fraction : 0.0f, blendTime);
    SetLookAtWeight(self, info.animLookAtLeft, fraction > 0.0f ? 0.0f : -fraction, blendTime);
    SetLookAtWeight(self, info.animLookAtStraight, 1.0f - fabsf(fraction), blendTime);
}
