// Cutting a path at its goal end (to stay in the goal, to stop where a point comes into sight, before a
// bad place) and the questions the actor code asks about it.
#include "ai/ai_path.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "ai/path_claim.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
// Flat length that Path_DistanceGreaterThan charges for an obstacle negotiation, and the remaining
// distance below which Path_MayFaceEnemy stops restricting facing.
constexpr float NEGOTIATION_DIST = 128.0f;

bool IsCoverLike(int type)
{
    // The range test relies on the enum order of the node types: a type inserted between these two
    // bounds counts as cover.
    return (type >= NODE_COVER_STAND && type <= NODE_CONCEALMENT_PRONE) || type == NODE_TURRET ||
           type == NODE_GUARD;
}

// Length of the leg from point i + 1 to point i. Points are stored goal first, so travel runs from
// high indices down to 0. The leg being walked is partly used up, so its remaining length comes
// from fCurrLength.
float SegmentLength(const path_t* path, int i)
{
    return i == path->wPathLen - 2 ? path->fCurrLength : path->pts[i].fOrigLength;
}

// Squared 2D distance from p to the segment a..b.
float DistSqToSegment2D(const float* p, const float* a, const float* b)
{
    const float ab[2] = {b[0] - a[0], b[1] - a[1]};
    const float ap[2] = {p[0] - a[0], p[1] - a[1]};
    const float lenSq = ab[0] * ab[0] + ab[1] * ab[1];
    // A zero-length segment would divide by zero, so t stays 0 and the distance is measured to a.
    float t = lenSq > 0.0f ? (ap[0] * ab[0] + ap[1] * ab[1]) / lenSq : 0.0f;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    const float dx = a[0] + t * ab[0] - p[0];
    const float dy = a[1] + t * ab[1] - p[1];
    return dx * dx + dy * dy;
}
} // namespace

// Returns false, leaving the path alone, only when the current point is itself outside the goal.
bool Path_ClipToGoal(path_t* path, const actor_goal_s* goal)
{
    if (!Path_Exists(path))
        return true;
    if (!Actor_PointAtGoal(path->vCurrPoint, goal))
        return false;
    // Walks from the mover towards the path's end, so the cut falls at the first exit from the
    // goal, even if the path re-enters it later. With five points and pts[1] the first one
    // outside, two are trimmed.
    for (int i = path->wPathLen - 2; i >= 0; --i)
    {
        if (!Actor_PointAtGoal(path->pts[i].vOrigPoint, goal))
        {
            Path_TrimLastNodes(path, i + 1, false);
            return true;
        }
    }
    return true;
}

void Path_BeginTrim(const path_t* path, path_trim_t* trim)
{
    if (!Path_Exists(path))
        return;
    // Chosen so that the first step, wPathLen + 1 - 2, lands on wPathLen - 1, which stands for the
    // current position.
    trim->iIndex = path->wPathLen + 1;
    trim->iDelta = -2;
}

// Makes at most one sight check per call and returns true while another call is needed;
// Path_BeginTrim must come first. It strides two points at a time towards the goal, then checks
// the skipped point once sight is gained. With seven points it tries 6, 4, 2; if 2 sees the point,
// 3 is tried next, and the path is cut at 3 or, failing that, at 2.
bool Path_TrimToSeePoint(path_t* path, path_trim_t* trim, actor_s* actor, float maxDistSq, int ignore,
                         const float* point)
{
    if (!Path_Exists(path))
        return false;
    const int i = trim->iIndex + trim->iDelta;
    // The path may have become shorter between calls, leaving the stored index out of range.
    if (i >= path->wPathLen || i < 0)
        return false;
    const float* from = i == path->wPathLen - 1 ? path->vCurrPoint : path->pts[i].vOrigPoint;
    float offset[3];
    Actor_GetEyeOffset(actor, offset);
    const float eye[3] = {from[0] + offset[0], from[1] + offset[1], from[2] + offset[2]};
    if (Actor_CanSeePointFrom(actor, eye, point, maxDistSq, ignore))
    {
        if (trim->iDelta == -2 && i != path->wPathLen - 1)
        {
            // Point i sees the target, but i + 1 was skipped and may see it sooner, so the next
            // call steps back by one.
            trim->iIndex = i;
            trim->iDelta = 1;
            return true;
        }
        Path_TrimLastNodes(path, i, false);
        return false;
    }
    if (trim->iDelta == 1)
    {
        // The skipped point has no sight, so the cut goes to the point already known to have it.
        Path_TrimLastNodes(path, trim->iIndex, false);
        return false;
    }
    if (i == 0)
    {
        // Not even the path's end sees the point. The clear goes through the actor, so path is
        // expected to be that actor's own.
        Actor_ClearPath(actor);
        return false;
    }
    trim->iIndex = i;
    // A stride of two from 1 would miss index 0, so the last step is a single one.
    if (i == 1)
        trim->iDelta = -1;
    return true;
}

void Path_TrimToBadPlaceLink(path_t* path, team_t team)
{
    // The dead have no link counters to read.
    if (!(team & 0xE) || team > TEAM_NEUTRAL)
        return;
    for (int i = path->wPathLen - 2; i >= 0; --i)
    {
        const int to = path->pts[i].iNodeNum;
        const int from = path->pts[i + 1].iNodeNum;
        // A negative number marks a point that is no graph node, so there is no link to look up.
        if (to < 0 || from < 0)
            continue;
        if (Path_IsBadPlaceLink(from, to, team))
        {
            Path_TrimLastNodes(path, i, true);
            return;
        }
    }
}

bool Path_Exists(const path_t* path)
{
    return path->wPathLen > 0;
}

bool Path_CompleteLookahead(const path_t* path)
{
    return (path->flags & PATHFLAG_COMPLETE_LOOKAHEAD) != 0;
}

bool Path_AttemptedCompleteLookahead(const path_t* path)
{
    return (path->flags & PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD) != 0;
}

bool Path_AllowsObstacleNegotiation(const path_t* path)
{
    return (path->flags & PATHFLAG_ALLOW_NEGOTIATION) != 0;
}

bool Path_UsesObstacleNegotiation(const path_t* path)
{
    // Zero means no negotiation, as index 0 is the path's end.
    return path->wNegotiationStartNode > 0;
}

bool Path_HasNegotiationNode(const path_t* path)
{
    return Path_Exists(path) && path->wNegotiationStartNode > 0;
}

void Path_GetObstacleNegotiationScript(const path_t* path, scr_animscript_t* out)
{
    // The node is used without a null check, so call this only when Path_HasNegotiationNode holds.
    const pathnode_t* node = Path_GetNegotiationNode(path);
    out->func = node->constant.animscriptfunc;
    Scr_SetString(&out->name, node->constant.animscript, SCRIPTINSTANCE_SERVER);
}

bool Path_NeedsReevaluation(const path_t* path)
{
    return (path->flags & PATHFLAG_INCOMPLETE) && path->wPathLen <= 8;
}

bool Path_IsTrimmed(const path_t* path)
{
    // With no negotiation this also rejects paths of fewer than two points, which keeps the
    // wPathLen - 2 index below valid.
    if (path->wPathLen - 1 <= path->wNegotiationStartNode)
        return false;
    if (path->pts[path->wPathLen - 1].iNodeNum < 0 || path->pts[path->wPathLen - 2].iNodeNum < 0)
        return false;
    if ((path->flags & PATHFLAG_BACKTRACK_TOO_FAR) || Path_FailedLookahead(path))
        return false;
    if (path->wPathLen != path->wOrigPathLen)
        return true;
    const float* last = path->pts[path->wPathLen - 1].vOrigPoint;
    // Even at full length, a current point that has left the last stored point counts as trimmed.
    return !(path->vCurrPoint[0] == last[0] && path->vCurrPoint[1] == last[1] &&
             path->vCurrPoint[2] == last[2]);
}

bool Path_DistanceGreaterThan(const path_t* path, float dist)
{
    float total = path->fLookaheadDist + path->fLookaheadDistToNextNode;
    if (path->wNegotiationStartNode > 0)
        total += NEGOTIATION_DIST;
    if (total > dist)
        return true;
    if (path->lookaheadNextNode == 0)
        return false;
    // Adds the legs beyond the next node and stops as soon as the answer is known. With 150 units
    // up to that node and a limit of 200, a 60-unit leg gives 210 and returns true.
    for (int i = path->lookaheadNextNode - 1; i >= 0; --i)
    {
        total += SegmentLength(path, i);
        if (total > dist)
            return true;
    }
    return false;
}

bool Path_WithinApproxDist(const path_t* path, float dist)
{
    if (!Path_Exists(path))
        return true;
    float total = path->fLookaheadDist + path->fLookaheadDistToNextNode;
    if (path->lookaheadNextNode == path->wNegotiationStartNode)
        return total < dist;
    // Unlike Path_DistanceGreaterThan, this measures only as far as the negotiation start, not to
    // the goal.
    for (int i = path->lookaheadNextNode - 1; i >= path->wNegotiationStartNode; --i)
    {
        total += SegmentLength(path, i);
        if (total >= dist)
            return false;
    }
    return true;
}

bool Path_EncroachesPoint2D(const path_t* path, const float* start, const float* point, float distSq)
{
    // The path is tested in three parts: start to the lookahead point, from there to the next
    // node, then the remaining stored legs.
    const float look[2] = {start[0] + path->fLookaheadDist * path->lookaheadDir[0],
                           start[1] + path->fLookaheadDist * path->lookaheadDir[1]};
    if (DistSqToSegment2D(point, start, look) < distSq)
        return true;
    const int next = path->lookaheadNextNode;
    if (path->fLookaheadDistToNextNode != 0.0f &&
        DistSqToSegment2D(point, look, path->pts[next].vOrigPoint) < distSq)
        return true;
    for (int j = next - 1; j >= 0; --j)
        if (DistSqToSegment2D(point, path->pts[j + 1].vOrigPoint, path->pts[j].vOrigPoint) < distSq)
            return true;
    return false;
}

int Path_AllowedStancesForPath(const path_t* path)
{
    const pathpoint_t* lastPt = &path->pts[path->wPathLen - 1];
    const bool atLast = path->vCurrPoint[0] == lastPt->vOrigPoint[0] &&
                        path->vCurrPoint[1] == lastPt->vOrigPoint[1] &&
                        path->vCurrPoint[2] == lastPt->vOrigPoint[2];
    // The starting point counts only while the mover is exactly on it. The first node that isn't
    // cover-like decides the stances, and nothing past the negotiation start is considered.
    for (int i = atLast ? path->wPathLen - 1 : path->wPathLen - 2; i >= path->wNegotiationStartNode; --i)
    {
        if (path->pts[i].iNodeNum < 0)
            continue;
        const pathnode_t* node = Path_ConvertIndexToNode(path->pts[i].iNodeNum);
        if (IsCoverLike(node->constant.type))
            continue;
        return Path_AllowedStancesForNode(node);
    }
    if (lastPt->iNodeNum < 0)
        return STANCE_ANY;
    const pathnode_t* node = Path_ConvertIndexToNode(lastPt->iNodeNum);
    if (IsCoverLike(node->constant.type))
        return STANCE_ANY;
    return Path_AllowedStancesForNode(node);
}

bool Path_MayFaceEnemy(const path_t* path, const float* enemyDir, const float* unused)
{
    (void)unused;
    const int age = level.time - path->iPathTime;
    if (age < 300 || !Path_DistanceGreaterThan(path, NEGOTIATION_DIST))
        return true;
    // For unit vectors, lerp is 0 when the enemy is directly behind the direction of travel, 0.5
    // at right angles and 1 straight ahead.
    const float lerp =
        0.5f * (1.0f + path->lookaheadDir[0] * enemyDir[0] + path->lookaheadDir[1] * enemyDir[1]);
    // The further facing departs from travel, the more clear lookahead is needed: 24 units with
    // the enemy ahead, 48 at the side, 72 behind.
    if (path->fLookaheadDist < 72.0f - 48.0f * lerp)
        return false;
    // The allowed path age shrinks likewise, from 5000 ms with the enemy ahead to 3250 at the side
    // and 1500 behind.
    return static_cast<float>(age) < 1500.0f + 3500.0f * lerp;
}
