// Prediction traces (a soldier-sized box swept over the ground, dropped and stepped up over low
// obstacles), the dodge that rewrites a path around an obstacle, and the negotiation state that carries an
// actor across an obstacle-negotiation link.
#include "ai/actor_negotiation.h"
#include "ai/ai_path.h"
#include "ai/ai_state.h"
#include "ai/path.h"
#include "collision/collision.h"
#include "collision/sv_world.h"
#include "game/g_trace.h"

#include <cmath>

// Answers whether an actor-sized box can walk from one point to another, and uses those answers to
// bend a path around an obstacle. Path_PredictionTrace does the walking, and the entity and
// lookahead variants choose masks and entities for it. Path_AttemptDodge tries several places to
// rejoin the path and rewrites it only after the traces to the chosen one are clear. Path points
// are stored from the goal at index 0 back to the actor, so higher indices are walked first. The
// negotiation functions run the animation that crosses a link and then set up the actor for a new
// path.
const float PREDICTION_TRACE_MIN[3] = {-15.0f, -15.0f, 0.0f};
const float PREDICTION_TRACE_MAX[3] = {15.0f, 15.0f, 72.0f};

namespace
{
constexpr int LOOKAHEAD_TRACE_MASK = 0x820011;
constexpr int LOOKAHEAD_TRACE_MASK_NONACTOR = 0x2820011;
constexpr int CONTENTS_ACTOR_BODY = 0x4000;
constexpr float TRACE_DROP = 72.0f;
constexpr float TRACE_ARRIVE_HEIGHT = 72.0f;
constexpr float STEEP_NORMAL_Z = 0.7f;
constexpr float MIN_PROGRESS_SQ = 225.0f;
constexpr float STEP_HEIGHT = 18.0f;
constexpr float PRONE_STEP_HEIGHT = 10.0f;
constexpr float DODGE_REJOIN_NEAR_SQ = 1406.25f;
constexpr float DODGE_BACK_OFF = 15.0f;
// Every pass of the step-up loop moves the box at least 15 units or drops the actor-body bit once, so
// this is far beyond any walk a lookahead asks for.
constexpr int MAX_STEP_PASSES = 256;

void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

bool SameXY(const float* a, const float* b)
{
    return a[0] == b[0] && a[1] == b[1];
}

gentity_s* EntityHit(const trace_t* trace)
{
    const int id = Trace_GetEntityHitId(trace);
    if (id < 0 || id >= ENTITYNUM_WORLD)
        return nullptr;
    return &g_entities[id];
}

// Drops the box from source to the ground below out; false on a steep slope the drop could not leave.
bool DropToGround(float* source, float* out, const float* mins, int ignore, int mask)
{
    source[0] = out[0];
    source[1] = out[1];
    // The box bottom is step units above its origin, so on the ground the origin rests step units
    // below it, and callers add step to get the ground height. With step 18, source z 0 and a
    // floor at 0, the drop stops at -18, a fraction of 0.25.
    const float down[3] = {out[0], out[1], source[2] - TRACE_DROP};
    trace_t trace;
    G_TraceCapsule(&trace, source, mins, PREDICTION_TRACE_MAX, down, ignore, mask, nullptr, 0);
    for (int i = 0; i < 3; ++i)
        out[i] = source[i] + trace.fraction * (down[i] - source[i]);
    // Fails only when the box could not move down at all and the surface is steeper than about 46
    // degrees; a drop that hits nothing succeeds.
    return !(out[2] >= source[2] && trace.fraction < 1.0f && trace.normal[2] < STEEP_NORMAL_Z);
}

float SegmentLength(const path_t* path, int i)
{
    // Segment i leads from point i + 1 to point i; the one the actor is on starts at the current
    // point instead.
    return i == path->wPathLen - 2 ? path->fCurrLength : path->pts[i].fOrigLength;
}

const float* SegmentStart(const path_t* path, int i)
{
    return i == path->wPathLen - 2 ? path->vCurrPoint : path->pts[i + 1].vOrigPoint;
}

bool Clear(const float* from, const float* to, const int* list, int count, int ignore, int mask)
{
    float out[3];
    return Path_PredictionTraceCheckForEntities(from, to, list, count, ignore, mask, out) == PTR_SUCCESS;
}

// Adds the dodge's end and start after the point at index and makes start' the actor's current point.
void InsertDodge(path_t* path, const float* org, int index, const float* start, const float* end)
{
    path->wDodgeCount = 0;
    int cur = index;
    // end goes in first, as the point farther from the actor: with index 3, end becomes point 4,
    // start point 5, and the path has 6 points. A point with the same x and y as the one before is
    // skipped, so no zero-length segment arises.
    const float* points[2] = {end, start};
    for (const float* p : points)
    {
        if (SameXY(p, path->pts[cur].vOrigPoint))
            continue;
        pathpoint_t* pt = &path->pts[cur];
        pt->fOrigLength = Path_GetPathDir(pt->fDir2D, p, pt->vOrigPoint);
        ++cur;
        Copy3(p, path->pts[cur].vOrigPoint);
        path->pts[cur].iNodeNum = -1;
        ++path->wDodgeCount;
    }
    path->fCurrLength = cur >= 1 ? path->pts[cur - 1].fOrigLength : 0.0f;
    Copy3(start, path->vCurrPoint);
    path->pts[cur].fDir2D[0] = 0.0f;
    path->pts[cur].fDir2D[1] = 0.0f;
    path->pts[cur].fOrigLength = 0.0f;
    path->flags &=
        ~(PATHFLAG_INCOMPLETE | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD | PATHFLAG_LOOKAHEAD_INCREASED_TWICE);
    path->wPathLen = static_cast<int16_t>(cur + 1);
    path->wOrigPathLen = static_cast<int16_t>(cur + 1);
    Path_TransferLookahead(path, org);
}
} // namespace

// Sweeps the box level, and where it is stopped drops it to the ground and goes on from that
// height. With step 18 and stairs of 12 units, the first sweep passes over the first stair and
// stops at the second, 24 high; the drop lands on the first, and the next sweep clears 30.
bool Path_PredictionTrace(const float* start, const float* end, int ignore, int mask, float* out, float step,
                          bool allowStartSolid)
{
    const float mins[3] = {PREDICTION_TRACE_MIN[0], PREDICTION_TRACE_MIN[1], step};
    float source[3];
    Copy3(start, source);
    float dest[3] = {end[0], end[1], start[2]};
    for (int pass = 0; pass < MAX_STEP_PASSES; ++pass)
    {
        trace_t trace;
        G_TraceCapsule(&trace, source, mins, PREDICTION_TRACE_MAX, dest, ignore, mask, nullptr, 0);
        for (int i = 0; i < 3; ++i)
            out[i] = source[i] + trace.fraction * (dest[i] - source[i]);
        if (trace.startsolid && !allowStartSolid)
            return false;
        if (!trace.allsolid && trace.fraction == 1.0f)
        {
            if (!DropToGround(source, out, mins, ignore, mask))
                return false;
            out[2] += step;
            // Reaching end in x and y is not enough: ground 72 units or more above or below it
            // fails the trace.
            return std::fabs(out[2] - end[2]) < TRACE_ARRIVE_HEIGHT;
        }
        gentity_s* hit = EntityHit(&trace);
        if (hit && hit->sentient)
        {
            actor_s* actor = hit->actor;
            if (!actor)
                return false;
            // An actor moving by code, or piled up behind the ignored entity, does not block: the
            // trace goes on from here with actor bodies out of the mask. Any other sentient ends
            // it.
            const bool codeMoving = actor->eAnimMode == AI_ANIM_MOVE_CODE && actor->moveMode != 0;
            const bool piledBehindIgnore = actor->pPileUpActor && actor->pPileUpActor->ent &&
                                           actor->pPileUpActor->ent->s.number == ignore;
            if (!codeMoving && !piledBehindIgnore)
                return false;
            mask &= ~CONTENTS_ACTOR_BODY;
        }
        else
        {
            const float dx = out[0] - source[0];
            const float dy = out[1] - source[1];
            // Less than 15 units gained means that the last step up did not clear the obstacle.
            if (dx * dx + dy * dy < MIN_PROGRESS_SQ)
                return false;
        }
        if (!DropToGround(source, out, mins, ignore, mask))
            return false;
        source[2] = out[2] + step;
        dest[2] = source[2];
    }
    return false;
}

// Tests the listed entities with one level sweep each, then the world with the stepping trace.
// After an entity hit out is start, otherwise it is as far as the trace got, which
// Path_AttemptDodge uses even on failure.
PredictionTraceResult Path_PredictionTraceCheckForEntities(const float* start, const float* end,
                                                           const int* entities, int count, int ignore,
                                                           int mask, float* out)
{
    const float dest[3] = {end[0], end[1], start[2]};
    for (int i = 0; i < count; ++i)
    {
        const gentity_s* ent = &g_entities[entities[i]];
        // The lower step brings the box bottom down to 10 units, so that it still meets a prone
        // body.
        const float step = ent->actor && ent->actor->Physics.prone ? PRONE_STEP_HEIGHT : STEP_HEIGHT;
        const float mins[3] = {PREDICTION_TRACE_MIN[0], PREDICTION_TRACE_MIN[1], step};
        if (SV_SightTraceToEntity(start, mins, PREDICTION_TRACE_MAX, dest, entities[i], mask))
        {
            Copy3(start, out);
            return PTR_HIT_ENTITY;
        }
    }
    return Path_PredictionTrace(start, end, ignore, mask, out, STEP_HEIGHT, true) ? PTR_SUCCESS
                                                                                  : PTR_HIT_WORLD;
}

bool Path_LookaheadPredictionTrace(path_t* path, const float* start, const float* point)
{
    int mask = LOOKAHEAD_TRACE_MASK;
    float out[3];
    // The entity being dodged still counts as an obstacle here: an actor is tested by its number,
    // anything else through the wider mask.
    if (path->wDodgeCount != 0 && path->wDodgeEntity != PATH_NO_DODGE_ENTITY)
    {
        if (g_entities[path->wDodgeEntity].actor)
        {
            const int list[1] = {path->wDodgeEntity};
            return Path_PredictionTraceCheckForEntities(start, point, list, 1, PATH_NO_DODGE_ENTITY,
                                                        LOOKAHEAD_TRACE_MASK, out) == PTR_SUCCESS;
        }
        mask = LOOKAHEAD_TRACE_MASK_NONACTOR;
    }
    return Path_PredictionTrace(start, point, PATH_NO_DODGE_ENTITY, mask, out, STEP_HEIGHT, true);
}

void Path_CheckNodeCountForDodge(path_t* path, int count, pathpoint_t** pt, int* index)
{
    // Points 0 to index stay and count more will follow. With room for 10 points, count 2 and
    // index 9, the excess is 10 - 8 = 2; those points go from the goal end, so index becomes 7 and
    // pt moves with it.
    const int excess = *index + 1 - (PATH_MAX_POINTS - count);
    if (excess <= 0)
        return;
    Path_TrimLastNodes(path, excess, false);
    *pt -= excess;
    *index -= excess;
}

bool Path_AttemptDodge(path_t* path, const float* org, const float* dodgeStart, const float* dodgeEnd,
                       int index, const int* entities, int count, int ignore, int mask, bool useLookahead)
{
    float start[3];
    float end[3];
    // start and end become the points the traces reached, so a blocked sidestep is shortened
    // instead of failing.
    Path_PredictionTraceCheckForEntities(org, dodgeStart, entities, count, ignore, mask, start);
    Path_PredictionTraceCheckForEntities(start, dodgeEnd, entities, count, ignore, mask, end);

    // Rejoining at a lower index than the negotiation start would skip the negotiation.
    if (index >= path->wNegotiationStartNode && index >= 0)
    {
        pathpoint_t* pt = &path->pts[index];
        if (Clear(end, pt->vOrigPoint, entities, count, ignore, mask))
        {
            Path_CheckNodeCountForDodge(path, 2, &pt, &index);
            InsertDodge(path, org, index, start, end);
            return true;
        }
        // The second try rejoins nearer the actor, short of the points of an earlier dodge, moving
        // on while the next point is within 37.5 units of org.
        const int maxIndex = path->wPathLen - 2 - (path->wDodgeCount > 0 ? path->wDodgeCount : 0);
        if (index < maxIndex)
        {
            ++index;
            while (index + 1 < maxIndex)
            {
                const float dx = path->pts[index + 1].vOrigPoint[0] - org[0];
                const float dy = path->pts[index + 1].vOrigPoint[1] - org[1];
                if (dx * dx + dy * dy > DODGE_REJOIN_NEAR_SQ)
                    break;
                ++index;
            }
            pt = &path->pts[index];
            if (Clear(end, pt->vOrigPoint, entities, count, ignore, mask))
            {
                Path_CheckNodeCountForDodge(path, 2, &pt, &index);
                InsertDodge(path, org, index, start, end);
                return true;
            }
        }
    }
    if (!useLookahead)
        return false;

    float dir[2];
    const float len = Path_GetPathDir(dir, start, end);
    if (len <= DODGE_BACK_OFF)
    {
        Copy3(start, end);
    }
    else
    {
        end[0] -= DODGE_BACK_OFF * dir[0];
        end[1] -= DODGE_BACK_OFF * dir[1];
    }
    index = path->lookaheadNextNode;
    pathpoint_t* pt = &path->pts[index];
    float look[3] = {org[0] + path->fLookaheadDist * path->lookaheadDir[0],
                     org[1] + path->fLookaheadDist * path->lookaheadDir[1], pt->vOrigPoint[2]};
    float out[3];
    const PredictionTraceResult result =
        Path_PredictionTraceCheckForEntities(end, look, entities, count, ignore, mask, out);
    if (result == PTR_HIT_WORLD)
        return false;
    if (result == PTR_HIT_ENTITY)
    {
        // A listed entity hides the lookahead point, so the path is rejoined on the lookahead
        // line, 15 units past the point level with end: with org (0, 0), direction (1, 0) and end
        // (60, 40), look becomes (75, 0).
        const float along = path->lookaheadDir[0] * (end[0] - org[0]) +
                            path->lookaheadDir[1] * (end[1] - org[1]) + DODGE_BACK_OFF;
        look[0] = org[0] + along * path->lookaheadDir[0];
        look[1] = org[1] + along * path->lookaheadDir[1];
        if (!Clear(end, look, entities, count, ignore, mask) ||
            !Clear(look, pt->vOrigPoint, entities, count, ignore, mask))
            return false;
        Path_CheckNodeCountForDodge(path, 3, &pt, &index);
        pt->fOrigLength = Path_GetPathDir(pt->fDir2D, look, pt->vOrigPoint);
        Copy3(look, path->pts[index + 1].vOrigPoint);
        path->pts[index + 1].iNodeNum = -1;
        InsertDodge(path, org, index + 1, start, end);
        return true;
    }
    if (!Clear(look, pt->vOrigPoint, entities, count, ignore, mask))
        return false;
    Path_CheckNodeCountForDodge(path, 3, &pt, &index);
    const float segLen = SegmentLength(path, index);
    const float* prev = SegmentStart(path, index);
    const float back = path->fLookaheadDistToNextNode;
    pathpoint_t* split = &path->pts[index + 1];
    // Worked out in a local, because prev can point at the very point that split overwrites. The
    // height is interpolated: with back 30, a segment of 120, and heights of 0 at prev and 40 at
    // pt, it is 40 - 30 * 40 / 120 = 30.
    float splitPoint[3];
    splitPoint[0] = pt->vOrigPoint[0] - back * pt->fDir2D[0];
    splitPoint[1] = pt->vOrigPoint[1] - back * pt->fDir2D[1];
    splitPoint[2] =
        segLen > 0.0f ? pt->vOrigPoint[2] - back * (pt->vOrigPoint[2] - prev[2]) / segLen : pt->vOrigPoint[2];
    Copy3(splitPoint, split->vOrigPoint);
    split->iNodeNum = -1;
    pt->fOrigLength = back;
    path->lookaheadNextNode = static_cast<int16_t>(index + 1);
    path->fLookaheadDistToNextNode = 0.0f;
    InsertDodge(path, org, index + 1, start, end);
    return true;
}

bool Actor_Negotiation_Start(actor_s* self, ai_state_t previous)
{
    (void)previous;
    if (!Path_HasNegotiationNode(&self->Path))
        return false;
    self->CodeOrient.eMode = AI_ORIENT_DONT_CHANGE;
    self->eTraverseMode = AI_TRAVERSE_NOGRAVITY;
    self->prevMoveDir[0] = 0.0f;
    self->prevMoveDir[1] = 0.0f;
    return true;
}

bool Actor_Negotiation_Think(actor_s* self)
{
    // Chosen again on each think, so a change of eTraverseMode while the script runs takes effect.
    ai_animmode_t mode = AI_ANIM_USE_BOTH_DELTAS_NOGRAVITY;
    if (self->eTraverseMode == AI_TRAVERSE_GRAVITY)
        mode = AI_ANIM_USE_BOTH_DELTAS;
    else if (self->eTraverseMode == AI_TRAVERSE_NOCLIP)
        mode = AI_ANIM_USE_BOTH_DELTAS_NOCLIP;
    Actor_AnimSpecific(self, &self->AnimScriptSpecific, mode, true);
    self->pushable = false;
    if (Actor_IsAnimScriptAlive(self))
    {
        self->pszDebugInfo = "negotiation";
        Actor_PreThink(self);
        Actor_UpdateOriginAndAngles(self);
        return false;
    }
    path_t* path = &self->Path;
    if (Path_HasNegotiationNode(path))
    {
        sentient_s* sentient = self->sentient;
        // The crossing is over, so the point one index lower than the negotiation start, its far
        // side, becomes the nearest node. This is done before the path is recalculated below.
        sentient->pNearestNode = Path_ConvertIndexToNode(path->pts[path->wNegotiationStartNode - 1].iNodeNum);
        sentient->bNearestNodeValid = 1;
        sentient->bNearestNodeBad = 0;
    }
    for (int i = 0; i < 3; ++i)
    {
        self->Physics.vWishDelta[i] = 0.0f;
        self->Physics.vVelocity[i] = 0.0f;
    }
    const float yaw = self->fDesiredBodyYaw * (3.14159265f / 180.0f);
    self->prevMoveDir[0] = cosf(yaw);
    self->prevMoveDir[1] = sinf(yaw);
    Actor_RecalcPath(self);
    Actor_PopState(self);
    return true;
}
