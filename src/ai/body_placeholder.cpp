// What the actor body, facing and movement code asks of the paths, the node graph, the senses, the goals
// and the anim scripts, with the least behaviour until those are built: a path exists while it has
// points and its lookahead is complete or failed as its flags and amount say, is never trimmed, lets the
// actor face anywhere, finds no facing node, predicts every move clear and keeps its lookahead as it is;
// no node lies anywhere and a node sees only itself; a sentient has no nearest node; an actor sees its
// enemy as its sight record says and ignores only sentients marked to be ignored; the nearness tests are
// the plain height and distance tests; recomputing a path, path-end actions, team-move blocks and
// animation weights are only recorded; the target position is the target entity's origin.
#include "ai/actor_animscript.h"
#include "ai/actor_goal.h"
#include "ai/actor_local.h"
#include "ai/actor_senses.h"
#include "ai/actor_target.h"
#include "ai/ai_path.h"
#include "ai/ai_sentient.h"
#include "ai/path.h"
#include "ai/path_nodes.h"

#include "core/call_trace.h"

bool Path_Exists(const path_t* pPath)
{
    return pPath->wPathLen > 0;
}

bool Path_CompleteLookahead(const path_t* pPath)
{
    return (pPath->flags & PATHFLAG_COMPLETE_LOOKAHEAD) != 0;
}

bool Path_FailedLookahead(const path_t* pPath)
{
    return pPath->fLookaheadAmount <= 0.0f;
}

bool Path_IsTrimmed(const path_t* pPath)
{
    return false;
}

void Path_UpdateLookahead(path_t* pPath, const float* vStartPos, bool bReduceLookaheadAmount,
                          bool bTrimAmount, bool bAllowBacktrack)
{
}

bool Path_MayFaceEnemy(path_t* pPath, const float* vEnemyDir, const float* vOrg)
{
    return true;
}

pathnode_t* Path_FindFacingNode(sentient_s* pSelf, sentient_s* pOther, sentient_info_t* pInfo)
{
    return nullptr;
}

bool Path_LookaheadPredictionTrace(path_t* pPath, const float* vStartPos, const float* vEndPos)
{
    return true;
}

void Actor_TeamMoveBlocked(actor_s* self)
{
    COM_TRACE_CALL();
}

int Path_NodesInCylinder(const float* vOrigin, float maxDist, float maxHeight, pathsort_t* nodes,
                         int maxNodes, int typeFlags)
{
    return 0;
}

bool Path_NodesVisible(const pathnode_t* pNodeA, const pathnode_t* pNodeB)
{
    return pNodeA == pNodeB;
}

pathnode_t* Sentient_NearestNode(sentient_s* self)
{
    return nullptr;
}

bool Actor_CanSeeEnemy(actor_s* self)
{
    gentity_s* target = self->sentient->targetEnt.ent();
    if (!target || !target->sentient)
        return false;
    return self->sentientInfo[target->sentient - level.sentients].VisCache.bVisible;
}

bool Actor_CheckIgnore(sentient_s* self, sentient_s* other)
{
    return other->bIgnoreMe;
}

bool Actor_PointNearPoint(const float* vPoint, const float* vGoalPos, float dist)
{
    const float dz = vPoint[2] - vGoalPos[2];
    if (dz > 80.0f || dz < -80.0f)
        return false;
    const float dx = vPoint[0] - vGoalPos[0];
    const float dy = vPoint[1] - vGoalPos[1];
    return dx * dx + dy * dy <= dist * dist;
}

bool Actor_PointNear(const float* vPoint, const float* vGoalPos)
{
    return Actor_PointNearPoint(vPoint, vGoalPos, 30.0f);
}

bool Actor_PointNearNode(const float* vPoint, const pathnode_t* node)
{
    return Actor_PointNearPoint(vPoint, node->constant.vOrigin, 15.0f);
}

void Actor_RecalcPath(actor_s* self)
{
    COM_TRACE_CALL();
}

void Actor_PathEndActions(actor_s* self) {}

void Actor_AnimSetGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                             float goalWeight, float goalTime, float rate, unsigned int notifyName,
                             unsigned int notifyType, int bRestart)
{
    COM_TRACE_CALL();
}

void Actor_AnimSetCompleteGoalWeight(actor_s* self, DObj_s* obj, XAnimTree_s* tree, unsigned int animIndex,
                                     float goalWeight, float goalTime, float rate, unsigned int notifyName,
                                     unsigned int notifyType, int bRestart)
{
    COM_TRACE_CALL();
}

void Actor_AnimClearGoalWeight(actor_s* self, XAnimTree_s* tree, unsigned int animIndex, float blendTime)
{
    COM_TRACE_CALL();
}

void Actor_GetTargetPosition(actor_s* self, float* vPosOut)
{
    gentity_s* target = self->sentient->targetEnt.ent();
    for (int i = 0; i < 3; ++i)
        vPosOut[i] = target->r.currentOrigin[i];
}
