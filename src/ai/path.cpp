// An actor's path and its lookahead: progress along the points, backtracking, the area bookkeeping of
// completed parts and the lookahead that slides forward until it encloses the lookahead amount.
#include "ai/path.h"

#include "ai/ai_path.h"
#include "ai/path_search.h"

#include <cmath>
#include <cstring>

namespace
{
// Lookahead amounts are areas: for each segment ahead, the actor's distance to that segment's line
// times the segment's length, summed. A straight path therefore costs almost nothing and the
// lookahead reaches far, while a bend uses the amount up quickly.
constexpr float LOOKAHEAD_START_AMOUNT = 32768.0f;
constexpr float LOOKAHEAD_COVER_AMOUNT = 4096.0f;
constexpr float LOOKAHEAD_INCREASE_SCALE = 1.1764705f;
constexpr float LOOKAHEAD_INCREASE_ADD = 6.4f;
constexpr float LOOKAHEAD_MAX_AMOUNT = 65536.0f;
constexpr float LOOKAHEAD_PROVEN_REDUCE = 0.75f;
// 0.75 squared, so an amount not yet proven by a clear trace shrinks as much in one failure as a
// proven one would in two.
constexpr float LOOKAHEAD_REDUCE = 0.5625f;
constexpr float LOOKAHEAD_MIN_AMOUNT = 0.001f;
constexpr float LOOKAHEAD_TRIM_AMOUNT = 16384.0f;
constexpr float LOOKAHEAD_BACKTRACK_MIN = 64.0f;
// The growth part of LOOKAHEAD_INCREASE_SCALE (1.1764705 - 1), so one backtrack gives back about
// as much area as one successful trace adds.
constexpr float LOOKAHEAD_BACKTRACK_BUDGET = 0.17647052f;
// 256 units, squared to compare with DistSq2 without a root.
constexpr float BACKTRACK_MAX_DIST_SQ = 65536.0f;
constexpr float NONCODE_MOVE_MIN_AMOUNT = 1024.0f;
constexpr float FORWARD_START_DIST = 60.0f;
constexpr float CROSSING_BIAS = 0.0001f;
constexpr float LOOKAHEAD_TRACE_STEP = 18.0f;

// Shared by every actor around tentative path operations.
path_t pathBackup;

float Dot2(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1];
}

// a - b dotted with d, in 2D.
float DotDelta2(const float* d, const float* a, const float* b)
{
    return d[0] * (a[0] - b[0]) + d[1] * (a[1] - b[1]);
}

// Positive when b lies counterclockwise of a, negative when clockwise. Path_TransferLookahead
// compares these signs to tell which side of a line a point is on.
float Cross2(const float* a, const float* b)
{
    return a[0] * b[1] - a[1] * b[0];
}

float DistSq2(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

void Copy3(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Direction from start to point: a unit 2D vector with the height over the 2D distance as z.
void SetLookaheadDir(path_t* path, const float* start, const float* point)
{
    path->lookaheadDir[0] = point[0] - start[0];
    path->lookaheadDir[1] = point[1] - start[1];
    path->lookaheadDir[2] = point[2] - start[2];
    const float len = std::sqrt(path->lookaheadDir[0] * path->lookaheadDir[0] +
                                path->lookaheadDir[1] * path->lookaheadDir[1]);
    path->fLookaheadDist = len;
    if (len > 0.0f)
    {
        const float inv = 1.0f / len;
        path->lookaheadDir[0] *= inv;
        path->lookaheadDir[1] *= inv;
        path->lookaheadDir[2] *= inv;
    }
    else
    {
        // Without a 2D direction z would still hold the raw height difference instead of a slope,
        // so it is cleared. The fLookaheadDist of 0 stored above is what Path_TransferLookahead
        // takes as having no old direction.
        path->lookaheadDir[2] = 0.0f;
    }
}

// Length of segment i: what is left of the current one, else the whole.
float SegmentLength(const path_t* path, int i)
{
    return i == path->wPathLen - 2 ? path->fCurrLength : path->pts[i].fOrigLength;
}

// Points are stored goal first: segment i runs from pts[i + 1] to pts[i], and the actor walks
// towards lower indices. Segment wPathLen - 2 is the one being walked, and it starts at vCurrPoint
// rather than at its stored point.
const float* SegmentStart(const path_t* path, int i)
{
    return i == path->wPathLen - 2 ? path->vCurrPoint : path->pts[i + 1].vOrigPoint;
}

void Unit2(float* out, const float* from, const float* to)
{
    Path_GetPathDir(out, from, to);
}

// Where a walk along segment i from its start crosses the line through pos across dir (d1 the start's
// offset, d2 the end's): the crossing point, its remaining length and the fraction.
struct Crossing
{
    float along;
    float fraction;
    float length;
    const float* previous;
};

// Expects the segment's start at or behind the line through pos and its end ahead of it (d2 above
// 0). It reads wPathLen through the segment helpers, so call it before the path is shortened.
Crossing CrossSegment(const path_t* path, int i, const float* dir, const float* pos, float d2)
{
    Crossing c;
    c.length = SegmentLength(path, i);
    c.previous = SegmentStart(path, i);
    // The bias keeps d1 below zero even when the start lies exactly on the line, so d1 - d2 can't
    // be zero. With d1 = -3, d2 = 1 and a length of 8, the fraction is about 0.75 and along about
    // 6.
    const float d1 = DotDelta2(dir, c.previous, pos) - CROSSING_BIAS;
    c.fraction = d1 / (d1 - d2);
    c.along = c.fraction * c.length;
    return c;
}

// Lowers the amount to the area that reached the best aligned point, but not under 64, so the next
// lookahead ends near that point. An amount whose increased flag is set is left alone. It runs
// after the transfer's own update because that update sets or clears the flag.
void LimitAmountAfterTransfer(path_t* path, float bestArea)
{
    if (!(path->flags & PATHFLAG_LOOKAHEAD_INCREASED) && path->fLookaheadAmount > bestArea)
        path->fLookaheadAmount = std::fmax(bestArea, LOOKAHEAD_BACKTRACK_MIN);
}
} // namespace

// Makes an empty path with the default amount. Zeroing forgets a held negotiation node without
// lowering its user count; Path_Clear is the call that gives the node up.
void Path_Begin(path_t* path)
{
    std::memset(path, 0, sizeof(*path));
    path->fLookaheadAmount = LOOKAHEAD_START_AMOUNT;
    path->wDodgeEntity = PATH_NO_DODGE_ENTITY;
}

void Path_Clear(path_t* path)
{
    if (path->wNegotiationStartNode > 0)
    {
        // The node is found through wNegotiationStartNode, so its count has to drop before the
        // index is zeroed.
        Path_DecrementNodeUserCount(path);
        path->wNegotiationStartNode = 0;
    }
    path->wPathLen = 0;
    path->wOrigPathLen = 0;
}

// There is one shared slot, so a second backup overwrites the first: backup and restore pairs
// can't be nested, even for different actors.
void Path_Backup(const path_t* path)
{
    std::memcpy(&pathBackup, path, sizeof(pathBackup));
}

void Path_Restore(path_t* path)
{
    std::memcpy(path, &pathBackup, sizeof(*path));
    // The user count lives in the node, not in the copied record, so the restored path has to
    // count itself again. This relies on the count having been given up since the backup;
    // otherwise the path would be counted twice.
    if (Path_HasNegotiationNode(path))
        Path_IncrementNodeUserCount(path);
}

pathnode_t* Path_GetNegotiationNode(const path_t* path)
{
    return Path_ConvertIndexToNode(path->pts[path->wNegotiationStartNode].iNodeNum);
}

void Path_IncrementNodeUserCount(path_t* path)
{
    ++Path_GetNegotiationNode(path)->dynamic.userCount;
}

void Path_DecrementNodeUserCount(path_t* path)
{
    --Path_GetNegotiationNode(path)->dynamic.userCount;
}

// Returns the 2D length and writes the unit direction; height is ignored. From (0, 0) to (3, 4) it
// gives (0.6, 0.8) and returns 5.
float Path_GetPathDir(float* dir, const float* from, const float* to)
{
    const float dx = to[0] - from[0];
    const float dy = to[1] - from[1];
    const float len = std::sqrt(dx * dx + dy * dy);
    // Two points above one another have no direction; a zero one keeps every area and height at 0.
    if (len > 0.0f)
    {
        dir[0] = dx / len;
        dir[1] = dy / len;
    }
    else
    {
        dir[0] = 0.0f;
        dir[1] = 0.0f;
    }
    return len;
}

// The distance is to the endless 2D line through the segment, not to its nearer end, so it can be
// 0 for a point far beyond the segment. It depends on fDir2D being a unit vector; a zero direction
// gives 0.
float Path_GetDistToPathSegment(const float* pos, const pathpoint_t* pt)
{
    const float dx = pos[0] - pt->vOrigPoint[0];
    const float dy = pos[1] - pt->vOrigPoint[1];
    return std::fabs(dx * pt->fDir2D[1] - dy * pt->fDir2D[0]);
}

// Called after a clear trace: 1000 grows to about 1182.9, with a cap of 65536. The first success
// since a reduction sets one flag and the next sets the second, which Path_UpdateForwardLookahead
// waits for.
void Path_IncreaseLookaheadAmount(path_t* path)
{
    path->fLookaheadAmount = path->fLookaheadAmount * LOOKAHEAD_INCREASE_SCALE + LOOKAHEAD_INCREASE_ADD;
    if (path->fLookaheadAmount > LOOKAHEAD_MAX_AMOUNT)
        path->fLookaheadAmount = LOOKAHEAD_MAX_AMOUNT;
    if (path->flags & PATHFLAG_LOOKAHEAD_INCREASED)
        path->flags |= PATHFLAG_LOOKAHEAD_INCREASED_TWICE;
    else
        path->flags |= PATHFLAG_LOOKAHEAD_INCREASED;
}

// Scales base, not the current amount: 1000 becomes 750 if the last trace succeeded, else 562.5.
// The floor of 0.001 is the value Path_FailedLookahead tests for. Clearing the flags means success
// has to be proven anew.
void Path_ReduceLookaheadAmount(path_t* path, float base)
{
    path->fLookaheadAmount =
        base * ((path->flags & PATHFLAG_LOOKAHEAD_INCREASED) ? LOOKAHEAD_PROVEN_REDUCE : LOOKAHEAD_REDUCE);
    if (path->fLookaheadAmount < LOOKAHEAD_MIN_AMOUNT)
        path->fLookaheadAmount = LOOKAHEAD_MIN_AMOUNT;
    path->flags &=
        ~(PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_LOOKAHEAD_INCREASED | PATHFLAG_LOOKAHEAD_INCREASED_TWICE);
}

bool Path_FailedLookahead(const path_t* path)
{
    return path->fLookaheadAmount <= LOOKAHEAD_MIN_AMOUNT;
}

void Path_UpdateLookaheadAmount(path_t* path, const float* start, const float* point, bool reduce,
                                float distToNext, int nextIndex, float base)
{
    // Trimming may have shortened the path past the node the previous lookahead aimed at. The
    // index is pulled back to the last remaining point so that the segment lookup below stays
    // inside the path.
    if (path->lookaheadNextNode >= path->wPathLen - 1)
    {
        path->lookaheadNextNode = path->wPathLen - 1;
        path->fLookaheadDistToNextNode = 0.0f;
    }
    if (reduce)
    {
        Path_ReduceLookaheadAmount(path, base);
    }
    else if (Path_LookaheadPredictionTrace(path, start, point))
    {
        Path_IncreaseLookaheadAmount(path);
    }
    else
    {
        const float seg = path->lookaheadNextNode == path->wPathLen - 2
                              ? path->fCurrLength
                              : path->pts[path->lookaheadNextNode].fOrigLength;
        // Read before the reduction, which clears the increased flag. When the previous lookahead
        // was proven and its end still fits on its segment, the actor keeps that direction and
        // only the amount shrinks for the next try. Otherwise the new direction is taken although
        // its trace failed.
        const bool keepPrevious = (path->flags & PATHFLAG_LOOKAHEAD_INCREASED) &&
                                  path->lookaheadNextNode < path->wPathLen &&
                                  path->fLookaheadDistToNextNode <= seg;
        Path_ReduceLookaheadAmount(path, base);
        if (keepPrevious)
            return;
    }
    SetLookaheadDir(path, start, point);
    path->fLookaheadDistToNextNode = distToNext;
    path->lookaheadNextNode = static_cast<int16_t>(nextIndex);
}

// Walks from the current point towards the goal, adding up area until the amount is enclosed, and
// hands the point reached to Path_UpdateLookaheadAmount. It does not look past
// wNegotiationStartNode, which is 0, the goal, when the path has no negotiation.
void Path_CalcLookahead(path_t* path, const float* start, bool reduce)
{
    float totalArea = 0.0f;
    const float amount = path->fLookaheadAmount;
    bool atStart = true;
    for (int i = path->wPathLen - 2; i >= path->wNegotiationStartNode; --i)
    {
        const pathpoint_t* pt = &path->pts[i];
        const float height = Path_GetDistToPathSegment(start, pt);
        const float length = atStart ? path->fCurrLength : pt->fOrigLength;
        const float* previous = atStart ? path->vCurrPoint : path->pts[i + 1].vOrigPoint;
        totalArea += height * length;
        // Compares the next two segments with the straight line across both. If the second stays
        // within about 30 degrees of that line and the two differ by less than about 80 degrees,
        // the bend is mild enough to require one more segment before the lookahead may end.
        if (path->minLookAheadNodes == 2 && i == path->wPathLen - 3 && i >= 1)
        {
            float d[2];
            Unit2(d, path->pts[i + 1].vOrigPoint, path->pts[i - 1].vOrigPoint);
            if (Dot2(path->pts[i - 1].fDir2D, d) >= 0.866f &&
                Dot2(path->pts[i - 1].fDir2D, pt->fDir2D) >= 0.173f)
                path->minLookAheadNodes = 3;
        }
        // Segments this close add their area but can't hold the end of the lookahead. With
        // wPathLen 8 and minLookAheadNodes 2, segments 6 and 5 are passed over and 4 is the first
        // that may end it.
        if (i + path->minLookAheadNodes > path->wPathLen - 2)
        {
            atStart = false;
            continue;
        }
        if (totalArea >= amount)
        {
            // Each unit of this segment adds height to the area, so the excess divided by height
            // is how far to step back from its end: a total of 1200, an amount of 1000 and a
            // height of 20 give 10 units. The clamp below is needed because passed-over segments
            // may already have exceeded the amount.
            float backOff = height > 0.0f ? (totalArea - amount) / height : 0.0f;
            if (backOff > length)
                backOff = length;
            float point[3];
            point[0] = pt->vOrigPoint[0] - backOff * pt->fDir2D[0];
            point[1] = pt->vOrigPoint[1] - backOff * pt->fDir2D[1];
            point[2] = length > 0.0f
                           ? pt->vOrigPoint[2] - backOff * (pt->vOrigPoint[2] - previous[2]) / length
                           : pt->vOrigPoint[2];
            path->flags &= ~(PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD);
            Path_UpdateLookaheadAmount(path, start, point, reduce, backOff, i, amount);
            return;
        }
        atStart = false;
    }
    // The whole stretch fits within the amount. If the trace then fails, the reduction clears the
    // complete flag but leaves the attempted one, so the try stays visible.
    path->flags |= PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD;
    const float* point = path->wNegotiationStartNode == path->wPathLen - 1
                             ? path->vCurrPoint
                             : path->pts[path->wNegotiationStartNode].vOrigPoint;
    float target[3];
    Copy3(point, target);
    // The base is the area really enclosed, so that a failure shortens the next lookahead. With an
    // amount of 32768 and a total of 2000, the next amount is 1125, which ends before the goal;
    // 0.5625 of 32768 would enclose the whole path again.
    Path_UpdateLookaheadAmount(path, start, target, reduce, 0.0f, path->wNegotiationStartNode, totalArea);
    // Repeated success on a short path can't push the amount over 32768 unless the path itself
    // encloses more.
    path->fLookaheadAmount = std::fmin(path->fLookaheadAmount, std::fmax(totalArea, LOOKAHEAD_START_AMOUNT));
}

// Makes segment index the current one: with wPathLen 6 and index 2 the length becomes 4, and 2
// points are dropped. The points stay in pts and wOrigPathLen is unchanged, which lets
// Path_BacktrackCompletedPath bring them back. The caller sets vCurrPoint and fCurrLength.
void Path_RemoveCompletedPathPoints(path_t* path, int index)
{
    const int newLen = index + 2;
    const int dropped = path->wPathLen - newLen;
    path->wPathLen = static_cast<int16_t>(newLen);
    if (path->wDodgeCount >= 0)
    {
        // Dodge points are counted from the actor's end, so completed points come off the count
        // first. A negative count is left as it is.
        int count = path->wDodgeCount - dropped;
        path->wDodgeCount = static_cast<int16_t>(count < 0 ? 0 : count);
    }
}

// Moves the current point up to where the path crosses the line through the actor square to its
// lookahead direction. Points at or behind that line are completed. When no point up to
// wNegotiationStartNode is ahead, the path stays as it was.
void Path_TrimCompletedPath(path_t* path, const float* start)
{
    if (path->wPathLen - 2 < path->wNegotiationStartNode)
        return;
    int i = path->wPathLen - 2;
    float d2 = 0.0f;
    for (; i >= path->wNegotiationStartNode; --i)
    {
        d2 = DotDelta2(path->lookaheadDir, path->pts[i].vOrigPoint, start);
        if (d2 > 0.0f)
            break;
    }
    if (i < path->wNegotiationStartNode)
        return;
    const Crossing c = CrossSegment(path, i, path->lookaheadDir, start, d2);
    if (c.along < c.length)
    {
        const pathpoint_t* pt = &path->pts[i];
        float cur[3];
        cur[0] = c.previous[0] + c.along * pt->fDir2D[0];
        cur[1] = c.previous[1] + c.along * pt->fDir2D[1];
        cur[2] = c.previous[2] + c.fraction * (pt->vOrigPoint[2] - c.previous[2]);
        Copy3(cur, path->vCurrPoint);
        path->fCurrLength = c.length - c.along;
        Path_RemoveCompletedPathPoints(path, i);
    }
    else if (i > path->wNegotiationStartNode)
    {
        // The crossing falls on the segment's end, as with a zero-length segment, so the next
        // segment becomes current at its full length. The end segment has no successor and is left
        // alone.
        Copy3(path->pts[i].vOrigPoint, path->vCurrPoint);
        path->fCurrLength = path->pts[i - 1].fOrigLength;
        Path_RemoveCompletedPathPoints(path, i - 1);
    }
}

// Undoes completion when the current point lies ahead of the actor, for instance after it was
// pushed back. The loop finds how far to go back, the code after it moves the current point, and
// the area regained is added to the amount so the longer path doesn't shorten the lookahead.
void Path_BacktrackCompletedPath(path_t* path, const float* start)
{
    if (path->wPathLen < 2)
        return;
    const float budget = LOOKAHEAD_BACKTRACK_BUDGET * path->fLookaheadAmount;
    int i = path->wPathLen - 1;
    const pathpoint_t* next = &path->pts[i - 1];
    float height = Path_GetDistToPathSegment(start, next);
    // Starts negative by the part of the current segment not yet walked, so adding that segment's
    // whole area below counts only its walked part.
    float area = -height * path->fCurrLength;
    float fraction = 0.0f;
    enum
    {
        PLACE,
        SNAP,
        GIVE_BACK
    } outcome;
    // Each pass either ends or moves i one completed point further back, so wOrigPathLen bounds it.
    for (;;)
    {
        const pathpoint_t* pt = &path->pts[i];
        if (DistSq2(start, pt->vOrigPoint) > BACKTRACK_MAX_DIST_SQ)
        {
            path->flags |= PATHFLAG_BACKTRACK_TOO_FAR;
            outcome = SNAP;
            break;
        }
        const float d = DotDelta2(path->lookaheadDir, pt->vOrigPoint, start);
        if (d > 0.0f)
        {
            const float inc = height * next->fOrigLength;
            area += inc;
            if (area >= budget)
            {
                // Stops where the regained area meets the budget. With an amount of 1000 the
                // budget is about 176.5; a height of 10, a length of 40 and 10 units left give
                // -100 + 400 = 300, so the fraction is about 0.31. That leaves about 27.6 units
                // ahead, and -100 + 276.5 is the budget again.
                fraction = inc != 0.0f ? (area - budget) / inc : 0.0f;
                // The segment is only partly given back; its real share is added once the new
                // remaining length is known.
                area -= inc;
                outcome = PLACE;
                break;
            }
            ++i;
            // The oldest point is reached, so the path is whole again and starts there.
            if (i >= path->wOrigPathLen)
            {
                Copy3(pt->vOrigPoint, path->vCurrPoint);
                path->fCurrLength = next->fOrigLength;
                path->wPathLen = path->wOrigPathLen;
                outcome = GIVE_BACK;
                break;
            }
            next = pt;
            height = Path_GetDistToPathSegment(start, pt);
            continue;
        }
        const float d2 = DotDelta2(path->lookaheadDir, next->vOrigPoint, start);
        if (d2 <= 0.0f)
        {
            outcome = SNAP;
            break;
        }
        // This point is behind the actor and the next one ahead, so the crossing lies between
        // them: d = -3 and d2 = 1 give 0.75 of the way to the next point.
        fraction = d / (d - d2);
        outcome = PLACE;
        break;
    }
    const pathpoint_t* pt = &path->pts[i];
    if (outcome == PLACE)
    {
        const float along = fraction * next->fOrigLength;
        if (along >= next->fOrigLength)
        {
            --i;
            if (i <= path->wNegotiationStartNode)
                return;
            Copy3(next->vOrigPoint, path->vCurrPoint);
            path->fCurrLength = path->pts[i - 1].fOrigLength;
            path->wPathLen = static_cast<int16_t>(i + 1);
        }
        else
        {
            path->fCurrLength = next->fOrigLength - along;
            area += height * path->fCurrLength;
            float cur[3];
            cur[0] = pt->vOrigPoint[0] + along * next->fDir2D[0];
            cur[1] = pt->vOrigPoint[1] + along * next->fDir2D[1];
            cur[2] = pt->vOrigPoint[2] + fraction * (next->vOrigPoint[2] - pt->vOrigPoint[2]);
            Copy3(cur, path->vCurrPoint);
            path->wPathLen = static_cast<int16_t>(i + 1);
        }
    }
    else if (outcome == SNAP)
    {
        Copy3(next->vOrigPoint, path->vCurrPoint);
        // Point i - 1 becomes the current point, so the remaining length is that of segment i - 2.
        // At the negotiation start or the goal there is no such segment and the length is 0.
        path->fCurrLength = i > path->wNegotiationStartNode + 1 ? path->pts[i - 2].fOrigLength : 0.0f;
        area += height * next->fOrigLength;
        path->wPathLen = static_cast<int16_t>(i);
    }
    if (area > 0.0f)
    {
        // An amount without a recent clear trace gets only three quarters of the regained area.
        if (!(path->flags & PATHFLAG_LOOKAHEAD_INCREASED))
            area *= LOOKAHEAD_PROVEN_REDUCE;
        path->fLookaheadAmount += area;
        if (path->fLookaheadAmount > LOOKAHEAD_MAX_AMOUNT)
            path->fLookaheadAmount = LOOKAHEAD_MAX_AMOUNT;
    }
}

// Raises the amount by the area of completed path between the current point and the completed
// point nearest the actor. It does nothing when the lookahead's next node is already the last
// remaining point or beyond it.
void Path_AddTrimmedAmount(path_t* path, const float* start)
{
    if (path->wPathLen - 1 <= path->lookaheadNextNode)
        return;
    float closest = std::sqrt(DistSq2(path->pts[path->wPathLen - 2].vOrigPoint, start));
    float accumulated = 0.0f;
    float kept = 0.0f;
    for (int j = path->wPathLen - 1; j < path->wOrigPathLen; ++j)
    {
        const float dist = std::sqrt(DistSq2(path->pts[j].vOrigPoint, start));
        // Keeps the area gathered up to the nearest point so far; what lies beyond it counts only
        // if a later point is as near or nearer.
        if (dist <= closest)
        {
            closest = dist;
            kept = accumulated;
        }
        if (j + 1 < path->wOrigPathLen)
        {
            accumulated += Path_GetDistToPathSegment(start, &path->pts[j]) * path->pts[j].fOrigLength;
            if (accumulated > LOOKAHEAD_START_AMOUNT)
                break;
        }
    }
    const pathpoint_t* cur = &path->pts[path->wPathLen - 2];
    kept += Path_GetDistToPathSegment(start, cur) * (cur->fOrigLength - path->fCurrLength);
    path->fLookaheadAmount += kept;
}

// Takes the area of the completed part off the amount: the walked piece of the current segment,
// then the whole segments behind it. A height of 5 with 40 of 100 units walked takes off 200. The
// result is at least 64, the least amount at which backtracking is tried, even if it was lower
// before.
void Path_SubtractTrimmedAmount(path_t* path, const float* start)
{
    if (path->wPathLen == path->wOrigPathLen || path->wPathLen < 2)
        return;
    const pathpoint_t* cur = &path->pts[path->wPathLen - 2];
    float area = Path_GetDistToPathSegment(start, cur) * (cur->fOrigLength - path->fCurrLength);
    for (int j = path->wPathLen - 1; j <= path->wOrigPathLen - 2; ++j)
        area += Path_GetDistToPathSegment(start, &path->pts[j]) * path->pts[j].fOrigLength;
    path->fLookaheadAmount -= area;
    if (path->fLookaheadAmount < LOOKAHEAD_BACKTRACK_MIN)
        path->fLookaheadAmount = LOOKAHEAD_BACKTRACK_MIN;
}

// Gives a point up to 60 units along the lookahead, not beyond its end, at the actor's own height.
// When it returns false, out is not written.
bool Path_GetForwardStartPos(const path_t* path, const float* start, float* out)
{
    if (path->wPathLen <= 1 || (path->flags & PATHFLAG_COMPLETE_LOOKAHEAD))
        return false;
    const float dist = std::fmin(path->fLookaheadDist, FORWARD_START_DIST);
    out[0] = start[0] + dist * path->lookaheadDir[0];
    out[1] = start[1] + dist * path->lookaheadDir[1];
    out[2] = start[2];
    return true;
}

// Works out where the actor will head once it is a little further on, by repeating the area walk
// from the forward position. The path and its current point are not changed. Until two traces in a
// row have succeeded, the forward direction is just the lookahead direction.
void Path_UpdateForwardLookahead(path_t* path, const float* start)
{
    path->forwardLookaheadDir2D[0] = path->lookaheadDir[0];
    path->forwardLookaheadDir2D[1] = path->lookaheadDir[1];
    float fwd[3];
    if (!(path->flags & PATHFLAG_LOOKAHEAD_INCREASED_TWICE) || !Path_GetForwardStartPos(path, start, fwd))
        return;
    if (DotDelta2(path->lookaheadDir, path->vCurrPoint, fwd) > 0.0f)
        return;
    int i = path->wPathLen - 2;
    float d2 = 0.0f;
    for (; i >= path->wNegotiationStartNode; --i)
    {
        d2 = DotDelta2(path->lookaheadDir, path->pts[i].vOrigPoint, fwd);
        if (d2 > 0.0f)
            break;
    }
    if (i < path->wNegotiationStartNode)
        return;
    const Crossing c = CrossSegment(path, i, path->lookaheadDir, fwd, d2);
    float height = Path_GetDistToPathSegment(fwd, &path->pts[i]);
    // Only the part of this segment beyond the crossing counts, as the rest will be behind the
    // actor by then.
    float area = height * (c.length - c.along);
    const float amount = path->fLookaheadAmount;
    for (int j = i;; --j)
    {
        const pathpoint_t* pt = &path->pts[j];
        if (j != i)
        {
            height = Path_GetDistToPathSegment(fwd, pt);
            area += height * pt->fOrigLength;
        }
        if (area >= amount)
        {
            const float back = height > 0.0f ? (area - amount) / height : 0.0f;
            float point[2] = {pt->vOrigPoint[0] - back * pt->fDir2D[0],
                              pt->vOrigPoint[1] - back * pt->fDir2D[1]};
            Unit2(path->forwardLookaheadDir2D, fwd, point);
            return;
        }
        if (j <= path->wNegotiationStartNode)
            break;
    }
    Unit2(path->forwardLookaheadDir2D, fwd, path->pts[path->wNegotiationStartNode].vOrigPoint);
}

// The regular step: settle what is completed, then compute the lookahead, then the forward
// direction. Trimming and backtracking measure against the previous lookaheadDir, so they have to
// run before Path_CalcLookahead replaces it.
void Path_UpdateLookahead(path_t* path, const float* start, bool reduce, bool subtractTrimmed,
                          bool allowBacktrack)
{
    path->flags &= ~PATHFLAG_BACKTRACK_TOO_FAR;
    // No segment is left before the negotiation start or the goal, so the actor heads straight for
    // the current point without a trace.
    if (path->wNegotiationStartNode == path->wPathLen - 1)
    {
        SetLookaheadDir(path, start, path->vCurrPoint);
        path->fLookaheadDistToNextNode = 0.0f;
        path->lookaheadNextNode = path->wNegotiationStartNode;
        path->flags |= PATHFLAG_COMPLETE_LOOKAHEAD | PATHFLAG_ATTEMPTED_COMPLETE_LOOKAHEAD;
    }
    else
    {
        // The current point is level with or behind the actor, which means progress; otherwise it
        // is still ahead and backtracking is considered.
        if (DotDelta2(path->lookaheadDir, path->vCurrPoint, start) <= 0.0f)
        {
            if (Path_NeedsReevaluation(path))
            {
                float goal[3];
                // The goal sits inside the record the search rewrites, so it is passed as a copy.
                // The pass ends here, leaving the direction as the search left it.
                Copy3(path->vFinalGoal, goal);
                Path_FindPath(path, path->eTeam, start, goal,
                              (path->flags & PATHFLAG_ALLOW_NEGOTIATION) != 0);
                return;
            }
            // A large amount without a clear trace is not trusted to trim the path; completed
            // points stay until a trace succeeds or the amount falls to 16384.
            if ((path->flags & PATHFLAG_LOOKAHEAD_INCREASED) ||
                path->fLookaheadAmount <= LOOKAHEAD_TRIM_AMOUNT)
                Path_TrimCompletedPath(path, start);
            if (subtractTrimmed)
                Path_SubtractTrimmedAmount(path, start);
        }
        else if (allowBacktrack && path->fLookaheadAmount >= LOOKAHEAD_BACKTRACK_MIN)
        {
            Path_BacktrackCompletedPath(path, start);
        }
        Path_CalcLookahead(path, start, reduce);
    }
    Path_UpdateForwardLookahead(path, start);
}

// For moves made by something other than path following. The first point found between the move's
// two ends, measured along the move, becomes the current point. Moving from x = 0 to 50 with
// points at -5, 30 and 80 passes over -5 and continues from 30.
void Path_UpdateLookahead_NonCodeMove(path_t* path, const float* before, const float* after)
{
    const float move[2] = {after[0] - before[0], after[1] - before[1]};
    if (move[0] != 0.0f || move[1] != 0.0f)
    {
        for (int i = path->wPathLen - 2; i >= path->wNegotiationStartNode; --i)
        {
            if (DotDelta2(move, path->pts[i].vOrigPoint, before) < 0.0f)
                continue;
            if (DotDelta2(move, path->pts[i].vOrigPoint, after) > 0.0f)
                break;
            if (i > path->wNegotiationStartNode)
            {
                Copy3(path->pts[i].vOrigPoint, path->vCurrPoint);
                path->fCurrLength = path->pts[i - 1].fOrigLength;
                Path_RemoveCompletedPathPoints(path, i - 1);
            }
            break;
        }
    }
    // Lets the lookahead start from a useful length at the new place, even if earlier failures had
    // shrunk it.
    path->fLookaheadAmount = std::fmax(path->fLookaheadAmount, NONCODE_MOVE_MIN_AMOUNT);
    Path_UpdateLookahead(path, after, false, false, false);
}

// Restarts the lookahead from the current point. As the new direction points at vCurrPoint, the
// update sees that point as ahead and may backtrack, unless the actor stands exactly on it.
void Path_SetLookaheadToStart(path_t* path, const float* start, bool subtractTrimmed)
{
    SetLookaheadDir(path, start, path->vCurrPoint);
    path->fLookaheadDistToNextNode = 0.0f;
    path->lookaheadNextNode = static_cast<int16_t>(path->wPathLen - 1);
    Path_UpdateLookahead(path, start, false, subtractTrimmed, true);
}

// Carries the lookahead over to a changed path while staying close to the old direction. It walks
// the new path, remembers the point best aligned with that direction and the area needed to reach
// it, then restarts from the current point, limiting the amount if going further would turn the
// actor away.
void Path_TransferLookahead(path_t* path, const float* start)
{
    if (path->fLookaheadDist == 0.0f)
    {
        Path_SetLookaheadToStart(path, start, false);
        return;
    }
    const float old[2] = {path->lookaheadDir[0], path->lookaheadDir[1]};
    const float amount = path->fLookaheadAmount;
    float u[2];
    Unit2(u, start, path->vCurrPoint);
    const float toCurr[2] = {path->vCurrPoint[0] - start[0], path->vCurrPoint[1] - start[1]};
    float previousSide = Cross2(old, toCurr);
    float bestForward = Dot2(old, u);
    float bestArea = 0.0f;
    float total = 0.0f;
    bool atStart = true;
    for (int i = path->wPathLen - 2; i >= path->wNegotiationStartNode; --i)
    {
        const pathpoint_t* pt = &path->pts[i];
        const float offset[2] = {pt->vOrigPoint[0] - start[0], pt->vOrigPoint[1] - start[1]};
        const float length = atStart ? path->fCurrLength : pt->fOrigLength;
        const float h = Cross2(pt->fDir2D, offset);
        const float t = Cross2(pt->fDir2D, old);
        // Compared with previousSide: opposite signs mean the segment's two ends lie on different
        // sides of the line through the actor along the old direction.
        const float side = Cross2(old, offset);
        if (h * t < 0.0f && side * previousSide < 0.0f)
        {
            Path_UpdateLookahead(path, start, false, true, true);
            return;
        }
        total += std::fabs(h) * length;
        if (total >= amount)
        {
            const float back = h != 0.0f ? (total - amount) / std::fabs(h) : 0.0f;
            const float candidate[2] = {pt->vOrigPoint[0] - back * pt->fDir2D[0],
                                        pt->vOrigPoint[1] - back * pt->fDir2D[1]};
            float dir[2];
            Unit2(dir, start, candidate);
            // The point this amount reaches is less in line with the old direction than one passed
            // on the way, so the amount is cut back towards that better point.
            if (Dot2(old, dir) < bestForward)
            {
                Path_SetLookaheadToStart(path, start, true);
                LimitAmountAfterTransfer(path, bestArea);
            }
            else
            {
                Path_SetLookaheadToStart(path, start, false);
            }
            return;
        }
        previousSide = side;
        float unitOffset[2];
        const float zero[2] = {0.0f, 0.0f};
        Unit2(unitOffset, zero, offset);
        if (Dot2(old, unitOffset) >= bestForward)
        {
            bestForward = Dot2(old, unitOffset);
            bestArea = total;
        }
        atStart = false;
    }
    // bestArea is a copy of total, so the exact comparison is sound: they differ when the last
    // point added area and was not the best aligned one.
    if (bestArea != total)
    {
        Path_SetLookaheadToStart(path, start, true);
        LimitAmountAfterTransfer(path, bestArea);
    }
    else
    {
        Path_SetLookaheadToStart(path, start, false);
    }
}

// Removes points from the goal end, which is the front of the array, so every stored index moves
// down by count. A count that leaves one point or fewer ends in a one-point path at vCurrPoint.
void Path_TrimLastNodes(path_t* path, int count, bool keepGoal)
{
    if (count <= 0 || path->wPathLen == 0)
        return;
    path->wPathLen = static_cast<int16_t>(path->wPathLen - count);
    path->wOrigPathLen = static_cast<int16_t>(path->wOrigPathLen - count);
    if (path->wDodgeCount >= 0)
        path->wDodgeCount =
            static_cast<int16_t>(path->wDodgeCount - count < 0 ? 0 : path->wDodgeCount - count);
    path->lookaheadNextNode = static_cast<int16_t>(path->lookaheadNextNode - count);
    // The lookahead ended in the removed part, so it now ends on the new last point.
    if (path->lookaheadNextNode < 0)
    {
        path->lookaheadNextNode = 0;
        path->fLookaheadDistToNextNode = 0.0f;
    }
    if (path->wNegotiationStartNode - count <= 0)
    {
        // The negotiation start is cut off or becomes the goal: with count 2, index 5 turns into
        // 3, but index 2 gives the node up. The node is read from pts, so this has to come before
        // the points are moved.
        if (path->wNegotiationStartNode > 0)
            Path_DecrementNodeUserCount(path);
        path->wNegotiationStartNode = 0;
    }
    else
    {
        path->wNegotiationStartNode = static_cast<int16_t>(path->wNegotiationStartNode - count);
    }
    if (path->wPathLen <= 1)
    {
        // Cut down to where the actor is.
        path->wPathLen = 1;
        pathpoint_t* pt = &path->pts[0];
        Copy3(path->vCurrPoint, pt->vOrigPoint);
        pt->iNodeNum = -1;
        pt->fDir2D[0] = 0.0f;
        pt->fDir2D[1] = 0.0f;
        pt->fOrigLength = 0.0f;
        path->wOrigPathLen = 1;
        path->fCurrLength = 0.0f;
    }
    else
    {
        // wOrigPathLen is already reduced, so this moves the remaining points, including the
        // completed ones that backtracking may need. The ranges can overlap, hence memmove.
        std::memmove(&path->pts[0], &path->pts[count], path->wOrigPathLen * sizeof(pathpoint_t));
    }
    if (!keepGoal)
        Copy3(path->pts[0].vOrigPoint, path->vFinalGoal);
    path->flags &= ~PATHFLAG_INCOMPLETE;
    path->iPathEndTime = 0;
}
