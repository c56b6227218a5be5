// Least behaviour of what the exposed, pain, death, dog and grenade-response states call until the owning
// code is built: the per-frame helpers do nothing; the target is the sentient's target entity, seen and
// shootable while the actor's visibility cache says it is visible, and every point can be seen from
// everywhere within the distance; goal and point tests use their plain geometry (goal volumes are not
// consulted); a requested path is a straight two-point path to its end, a path away runs straight from
// the bad point to the safe distance (refused when the actor stands on the point or the end crosses the
// plane); the path to the goal is kept as it is; there is no path-node graph and no cover; claims and
// enemies are recorded on the sentient; anim scripts are recorded on the actor and stay alive until their
// handle is cleared; movement records the move mode; orientation records its mode.
#include "ai/states_placeholder.h"

#include "ai/ai_actor.h"
#include "ai/ai_actor_orient.h"
#include "ai/ai_path.h"
#include "ai/grenade_placeholder.h"
#include "ai/sentient_local.h"
#include "core/q_angles.h"
#include "game/g_local.h"
#include "game_script/scr_data.h"

#include <cmath>

namespace
{
float Dist2DSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

void StraightPath(actor_s* self, const float* goal)
{
    path_t& path = self->Path;
    const float* origin = self->ent->r.currentOrigin;
    for (int i = 0; i < 3; ++i)
    {
        path.pts[0].vOrigPoint[i] = goal[i];
        path.pts[1].vOrigPoint[i] = origin[i];
        path.vFinalGoal[i] = goal[i];
        path.vCurrPoint[i] = origin[i];
    }
    const float len = sqrtf(Dist2DSq(goal, origin));
    path.pts[0].fOrigLength = len;
    path.pts[0].fDir2D[0] = len > 0.0f ? (origin[0] - goal[0]) / len : 0.0f;
    path.pts[0].fDir2D[1] = len > 0.0f ? (origin[1] - goal[1]) / len : 0.0f;
    path.pts[0].iNodeNum = -1;
    path.pts[1].iNodeNum = -1;
    path.pts[1].fOrigLength = 0.0f;
    path.wPathLen = 2;
    path.wOrigPathLen = 2;
    path.lookaheadDir[0] = -path.pts[0].fDir2D[0];
    path.lookaheadDir[1] = -path.pts[0].fDir2D[1];
    path.lookaheadDir[2] = 0.0f;
    path.fLookaheadDist = len;
    path.iPathTime = level.time;
    path.fCurrLength = len;
}

AnimScriptList* Scripts(actor_s* self)
{
    return g_animScriptTable[self->species];
}
} // namespace

void Actor_PreThink(actor_s* self) {}

void Actor_PostThink(actor_s* self) {}

gentity_s* Actor_GetTargetEntity(actor_s* self)
{
    return self->sentient->targetEnt.ent();
}

void Actor_GetTargetPosition(actor_s* self, float* out)
{
    const float* origin = Actor_GetTargetEntity(self)->r.currentOrigin;
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i];
}

void Actor_GetTargetLookPosition(actor_s* self, float* out)
{
    gentity_s* target = Actor_GetTargetEntity(self);
    Actor_GetTargetPosition(self, out);
    if (target->sentient)
        out[2] += 64.0f;
}

bool Actor_CanSeeEnemy(actor_s* self)
{
    sentient_s* target = Actor_GetTargetSentient(self);
    return target && self->sentientInfo[target - g_sentients].VisCache.bVisible;
}

bool Actor_CanSeeEnemyExtended(actor_s* self, int useClaimedNode)
{
    return Actor_CanSeeEnemy(self);
}

bool Actor_CanShootEnemy(actor_s* self)
{
    return Actor_CanSeeEnemy(self);
}

bool Actor_CanSeePointFrom(actor_s* self, const float* from, const float* to, float maxDistSq,
                           int ignoreEntNum)
{
    const float dz = from[2] - to[2];
    return maxDistSq == 0.0f || Dist2DSq(from, to) + dz * dz <= maxDistSq;
}

bool Actor_CheckIgnore(sentient_s* self, sentient_s* other)
{
    return other->bIgnoreMe;
}

int Actor_IsSuppressed(actor_s* self)
{
    return self->suppressionStartTime != 0;
}

bool Actor_PointAtGoal(const float* point, const actor_goal_s* goal)
{
    return fabsf(point[2] - goal->pos[2]) <= goal->height &&
           Dist2DSq(point, goal->pos) <= goal->radius * goal->radius;
}

bool Actor_PointAt(const float* a, const float* b)
{
    return fabsf(a[2] - b[2]) <= 80.0f && Dist2DSq(a, b) <= 4.0f;
}

bool Actor_PointNearGoal(const float* point, const actor_goal_s* goal, float buffer)
{
    const float r = goal->radius + buffer;
    return fabsf(point[2] - goal->pos[2]) <= goal->height && r > 0.0f && Dist2DSq(point, goal->pos) <= r * r;
}

bool Actor_PointNearPoint(const float* point, const float* target, float dist)
{
    return fabsf(point[2] - target[2]) <= 80.0f && Dist2DSq(point, target) <= dist * dist;
}

bool Actor_IsAtGoal(actor_s* self)
{
    if (!Actor_PointAtGoal(self->ent->r.currentOrigin, &self->codeGoal))
        return false;
    return !Actor_HasPath(self) || Actor_PointAtGoal(self->Path.vFinalGoal, &self->codeGoal);
}

bool Actor_KeepClaimedNode(actor_s* self)
{
    return self->keepClaimedNode != 0;
}

void Actor_ClearKeepClaimedNode(actor_s* self)
{
    self->keepClaimedNode = 0;
    self->keepClaimedNodeInGoal = 0;
    Actor_ClearArrivalPos(self);
}

void Actor_UpdateGoalPos(actor_s* self) {}

void Actor_SetGoalRadius(actor_goal_s* goal, float radius)
{
    goal->radius = radius < 4.0f ? 4.0f : radius;
}

bool Actor_HasPath(actor_s* self)
{
    return self->Path.wPathLen > 0;
}

void Actor_FindPathToGoal(actor_s* self) {}

void Actor_FindPathToGoalDirect(actor_s* self)
{
    if (!Actor_PointAtGoal(self->ent->r.currentOrigin, &self->codeGoal))
        StraightPath(self, self->codeGoal.pos);
}

bool Actor_FindPath(actor_s* self, const float* goal, int bAllowNegotiationLinks, bool ignoreSuppression)
{
    StraightPath(self, goal);
    return true;
}

bool Actor_FindPathToNode(actor_s* self, pathnode_t* node, int bAllowNegotiationLinks)
{
    StraightPath(self, node->constant.vOrigin);
    return true;
}

void Actor_FindPathToSentient(actor_s* self, sentient_s* other, int suppressable)
{
    StraightPath(self, other->ent->r.currentOrigin);
}

void Actor_FindPathInGoalWithLOS(actor_s* self, const float* targetPos, float withinDistSq,
                                 bool ignoreSuppression)
{
}

void Actor_ClipPathToGoal(actor_s* self) {}

void Actor_BeginTrimPath(actor_s* self) {}

bool Actor_FindPathAway(actor_s* self, const float* badPos, float minSafeDist, int bAllowNegotiationLinks)
{
    return Actor_FindPathAwayNotCrossPlanes(self, badPos, minSafeDist, nullptr, 0.0f, 0,
                                            bAllowNegotiationLinks);
}

bool Actor_FindPathAwayNotCrossPlanes(actor_s* self, const float* badPos, float minSafeDist, float* normal,
                                      float dist, int bSuppressable, int bAllowNegotiationLinks)
{
    const float* origin = self->ent->r.currentOrigin;
    const float len = sqrtf(Dist2DSq(origin, badPos));
    if (len <= 0.0f)
        return false;
    const float end[3] = {badPos[0] + (origin[0] - badPos[0]) / len * minSafeDist,
                          badPos[1] + (origin[1] - badPos[1]) / len * minSafeDist, origin[2]};
    if (normal && (normal[0] != 0.0f || normal[1] != 0.0f) && normal[0] * end[0] + normal[1] * end[1] > dist)
        return false;
    StraightPath(self, end);
    return true;
}

bool Path_DistanceGreaterThan(path_t* path, float distance)
{
    float total = 0.0f;
    for (int i = 0; i + 1 < path->wPathLen; ++i)
        total += sqrtf(Dist2DSq(path->pts[i].vOrigPoint, path->pts[i + 1].vOrigPoint));
    return total > distance;
}

bool Path_EncroachesPoint2D(path_t* path, const float* start, const float* point, float distSq)
{
    const float* from = start;
    for (int i = path->wPathLen - 1; i >= 0; --i)
    {
        const float* to = path->pts[i].vOrigPoint;
        const float d[2] = {to[0] - from[0], to[1] - from[1]};
        const float lenSq = d[0] * d[0] + d[1] * d[1];
        float t = lenSq > 0.0f ? ((point[0] - from[0]) * d[0] + (point[1] - from[1]) * d[1]) / lenSq : 0.0f;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        const float closest[2] = {from[0] + t * d[0], from[1] + t * d[1]};
        if (Dist2DSq(closest, point) < distSq)
            return true;
        from = to;
    }
    return false;
}

bool Path_PredictionTrace(const float* start, const float* end, int entityIgnore, int mask, float* endPos,
                          float stepHeight, int allowStartSolid)
{
    for (int i = 0; i < 3; ++i)
        endPos[i] = end[i];
    return true;
}

pathnode_t* Path_NearestNode(const float* origin, pathsort_t* nodes, int typeMask, float radius,
                             int* returnCount, int maxNodes, int heightCheck)
{
    *returnCount = 0;
    return nullptr;
}

int Path_FindPathGetCloseAsPossible(path_t* path, team_t eTeam, pathnode_t* startNode, const float* start,
                                    pathnode_t* goalNode, const float* goalPos, int bAllowNegotiationLinks)
{
    return 0;
}

bool Path_CanClaimNode(pathnode_t* node, sentient_s* claimer)
{
    return true;
}

void Sentient_ClaimNode(sentient_s* self, pathnode_t* node)
{
    if (self->pClaimedNode != node)
        self->pPrevClaimedNode = self->pClaimedNode;
    self->pClaimedNode = node;
}

pathnode_t* Sentient_NearestNode(sentient_s* self)
{
    return self->pNearestNode;
}

void Sentient_Dissociate(sentient_s* self)
{
    Sentient_SetEnemy(self, nullptr, 0);
    self->pClaimedNode = nullptr;
    self->eTeam = TEAM_DEAD;
}

void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int bNotify)
{
    self->targetEnt.setEnt(enemy);
}

bool Actor_Cover_PickAttackScript(actor_s* self, pathnode_t* node, bool checkEnemyRange,
                                  scr_animscript_t** pAttackScriptFunc)
{
    *pAttackScriptFunc = nullptr;
    return false;
}

int Actor_Cover_FindBestCoverList(actor_s* self, pathnode_t** nodes, int maxNodes)
{
    return 0;
}

pathnode_t* Actor_Cover_FindCoverFromPoint(actor_s* self, const float* point, float minSafeDist)
{
    return nullptr;
}

void Actor_MoveAlongPathWithTeam(actor_s* self, bool bRun, bool bUseInterval, bool bAllowGoalPileUp)
{
    self->moveMode = bRun ? 3 : 2;
    self->eAnimMode = AI_ANIM_MOVE_CODE;
}

void Actor_TeamMoveBlockedClear(actor_s* self)
{
    self->iTeamMoveWaitTime = 0;
}

void Actor_SetOrientMode(actor_s* self, ai_orient_mode_t eMode)
{
    self->CodeOrient.eMode = eMode;
}

void Actor_SetDesiredAngles(ai_orient_t* orient, float pitch, float yaw)
{
    orient->fDesiredLookPitch = AngleNormalize360(pitch);
    orient->fDesiredLookYaw = AngleNormalize360(yaw);
    orient->fDesiredBodyYaw = orient->fDesiredLookYaw;
}

void Actor_OrientPitchToGround(gentity_s* ent, int bLerp) {}

void Actor_ClearPileUp(actor_s* self)
{
    self->pPileUpActor = nullptr;
    self->pPileUpEnt = nullptr;
}

void Actor_SetAnimScript(actor_s* self, scr_animscript_t* func, unsigned char moveMode,
                         ai_animmode_t animMode, int bUseGoalWeight)
{
    if (self->pAnimScriptFunc != func || !self->AnimScriptHandle)
    {
        self->pAnimScriptFunc = func;
        self->AnimScriptHandle = 1;
    }
    self->moveMode = moveMode;
    self->eAnimMode = animMode;
}

bool Actor_IsAnimScriptAlive(actor_s* self)
{
    return self->AnimScriptHandle != 0;
}

void Actor_UpdateOriginAndAngles(actor_s* self) {}

void Actor_AnimCombat(actor_s* self)
{
    Actor_SetAnimScript(self, &Scripts(self)->combat, 0, AI_ANIM_MOVE_CODE, 0);
}

scr_animscript_t* Actor_GetStopAnim(actor_s* self)
{
    return &Scripts(self)->stop;
}

void Actor_AnimStop(actor_s* self, scr_animscript_t* func)
{
    Actor_SetAnimScript(self, func, 0, AI_ANIM_MOVE_CODE, 0);
}

void Actor_AnimPain(actor_s* self)
{
    Actor_SetAnimScript(self, &Scripts(self)->pain, 0, AI_ANIM_USE_BOTH_DELTAS, 0);
}

void Actor_AnimDeath(actor_s* self)
{
    const ai_animmode_t mode = self->eScriptSetAnimMode ? self->eScriptSetAnimMode : AI_ANIM_USE_BOTH_DELTAS;
    Actor_SetAnimScript(self, &Scripts(self)->death, 0, mode, 0);
}

void Actor_AnimRun(actor_s* self)
{
    Actor_SetAnimScript(self, &Scripts(self)->move, 3, AI_ANIM_MOVE_CODE, 0);
}

void Actor_AnimSpecific(actor_s* self, scr_animscript_t* func, ai_animmode_t animMode, bool bUseGoalWeight)
{
    Actor_SetAnimScript(self, func, 0, self->eScriptSetAnimMode ? self->eScriptSetAnimMode : animMode,
                        bUseGoalWeight);
}
