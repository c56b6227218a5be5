// Spline curves: building, evaluation, movement with node notifies, and the stored record.
#include "core/curve.h"

#include "core/curve_manager.h"
#include "core/q_math.h"
#include "game/g_scr_entry.h"
#include "game_script/scr_const.h"
#include "script/scr_vm.h"

#include <cstring>

// Builds, evaluates and plays back spline curves of up to 100 nodes, and converts a curve to and
// from a fixed-size record. Nodes are appended with a length or a duration per segment; Build then
// derives the velocities, or pads the node list of a B-spline, and GetPosition turns a fraction of
// mDistance into a point. Update and ServerUpdate move two separate positions along mDistance, and
// the server one also sends script notifies as nodes are reached. Build has to follow the last
// AddNode or Sort, because neither of them recomputes velocities.
static_assert(CURVE_MAX_NODES * CURVE_NODE_RECORD_SIZE == 3600);
// The notify code indexes g_entities with any number other than CURVE_NO_ENTITY, so this marker
// has to agree with the engine's own.
static_assert(CURVE_NO_ENTITY == ENTITYNUM_NONE);

// Carries the reference point and direction from Sort to Curve_CompareNodes. It is one global, so
// two sorts must not overlap.
CurveSortArgs gCurveSortArgs;

// Below this a Bezier segment is empty.
static constexpr float EPSILON = 0.000001f;

// Rows belong to u cubed, u squared, u and 1; columns give the weights of start point, end point,
// start tangent and end tangent. At u = 0 only the last row counts, giving 1, 0, 0, 0, the start
// point. At u = 1 the columns sum to 0, 1, 0, 0, the end point.
static const float gHermiteMatrix[4][4] = {
    {2.0f, -2.0f, 1.0f, 1.0f},
    {-3.0f, 3.0f, -2.0f, -1.0f},
    {0.0f, 0.0f, 1.0f, 0.0f},
    {1.0f, 0.0f, 0.0f, 0.0f},
};

// Leaves the root to the callers that need a real length; comparing distances works on squares.
static float Curve_LengthSq(const float* a, const float* b)
{
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Scales v to unit length by the bare reciprocal-square-root estimate; a zero vector stays zero.
static void Curve_NormalizeEstimate(float* v)
{
    const float lengthSq = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // Without this test a zero vector would ask for the reciprocal root of 0, which has no finite
    // value.
    if (lengthSq == 0.0f)
        return;
    const float inv = I_rsqrtEstimate(lengthSq);
    v[0] *= inv;
    v[1] *= inv;
    v[2] *= inv;
}

// The colour and the index are set here because Reset leaves both alone, so a curve that is reset
// later keeps its index.
cCurve::cCurve() : mDrawColor{0.0f, 0.0f, 0.0f, 0.0f}, mIndex(0)
{
    Reset();
}

cCurve::~cCurve() {}

void cCurve::Reset()
{
    // Clearing bytes is enough because all-zero bits read as 0.0f and false; it relies on nodeData
    // staying a plain data type.
    std::memset(mNodes, 0, sizeof(mNodes));
    mNotifyEntNum = CURVE_NO_ENTITY;
    mCameraEntNum = CURVE_NO_ENTITY;
    mNotifyLevel = false;
    mSpeed = CURVE_DEFAULT_SPEED;
    mNumNodes = 0;
    mActive = false;
    mCurveType = CURVE_RNS;
    mDistance = 0.0f;
    mDraw = false;
    mUseColor = false;
    // A fresh curve stands still: both update methods return at once while this is set.
    mPaused = true;
    mCurPos = 0.0f;
    mCurServerPos = 0.0f;
    mLastNode = -1;
}

// Rewinds playback but keeps nodes, velocities, type and speed. Clearing bReached lets the node
// notifies fire again on the next run.
void cCurve::ResetCurve()
{
    mCurPos = 0.0f;
    mCurServerPos = 0.0f;
    mPaused = true;
    for (nodeData& node : mNodes)
        node.bReached = false;
}

// Appends a node whose incoming segment measures `segment` (a length, or a duration on a timed
// curve); the first node has no incoming segment.
void cCurve::AppendNode(const float* pos, float segment)
{
    // There is no capacity check here; both AddNode overloads make it before calling.
    const int n = mNumNodes;
    mNodes[n].pos[0] = pos[0];
    mNodes[n].pos[1] = pos[1];
    mNodes[n].pos[2] = pos[2];
    if (n == 0)
    {
        mDistance = 0.0f;
    }
    else
    {
        // A segment is stored on the node where it starts, the running total on the node where it
        // ends. Segments of 3 and 4 give dist 3 and 4 on nodes 0 and 1, and totalDist 0, 3 and 7
        // on nodes 0 to 2.
        mNodes[n - 1].dist = segment;
        mDistance += segment;
        mNodes[n].totalDist = mDistance;
    }
    mNumNodes = n + 1;
}

// On a full curve the new node is dropped without any signal to the caller.
void cCurve::AddNode(const float* pos)
{
    const int n = mNumNodes;
    if (n >= CURVE_MAX_NODES)
        return;
    // The first node has no predecessor to measure from, so the test also keeps the index from
    // becoming -1.
    AppendNode(pos, n ? I_sqrt(Curve_LengthSq(mNodes[n - 1].pos, pos)) : 0.0f);
}

void cCurve::AddNode(const float* pos, float time)
{
    if (mNumNodes >= CURVE_MAX_NODES)
        return;
    // The time is the duration of the segment that ends at this node.
    AppendNode(pos, time);
    // One timed node turns the whole curve into a timed one, after which mDistance is read as a
    // duration.
    mCurveType = CURVE_TNS;
}

// Squared distances within 1 of each other compare equal.
static int Curve_CompareNodes(const nodeData& a, const nodeData& b)
{
    // The tolerance applies to squares: distances of 10 and 10.02 give 100 and about 100.4 and
    // count as equal, while 10 and 10.1 give 100 and 102.01 and do not.
    const float da = Curve_LengthSq(a.pos, gCurveSortArgs.point);
    const float db = Curve_LengthSq(b.pos, gCurveSortArgs.point);
    const float diff = gCurveSortArgs.nearestFirst ? da - db : db - da;
    if (diff >= 1.0f)
        return 1;
    if (diff <= -1.0f)
        return -1;
    return 0;
}

void cCurve::RebuildSegments()
{
    // After a sort, the node now in slot 0 may still carry the total from its old place.
    mNodes[0].totalDist = 0.0f;
    mDistance = 0.0f;
    for (int i = 1; i < mNumNodes; ++i)
    {
        // Lengths are measured again from the positions, since dist and totalDist moved along with
        // their nodes and describe the old neighbours.
        mNodes[i - 1].dist = I_sqrt(Curve_LengthSq(mNodes[i - 1].pos, mNodes[i].pos));
        mDistance += mNodes[i - 1].dist;
        mNodes[i].totalDist = mDistance;
    }
}

void cCurve::Sort(const float* point, bool nearestFirst)
{
    // RebuildSegments writes node 0 without looking at the count, so an empty curve stops here.
    if (mNumNodes < 1)
        return;
    gCurveSortArgs.nearestFirst = nearestFirst;
    gCurveSortArgs.point[0] = point[0];
    gCurveSortArgs.point[1] = point[1];
    gCurveSortArgs.point[2] = point[2];

    // An insertion sort: the comparison's equality is not transitive, which a library sort may not
    // survive, and a curve holds at most 100 nodes.
    for (int i = 1; i < mNumNodes; ++i)
    {
        // A copy is needed because the shifting below overwrites slot i.
        const nodeData node = mNodes[i];
        int j = i;
        // Only a strictly greater node is shifted, so nodes that compare equal keep their relative
        // order.
        while (j > 0 && Curve_CompareNodes(mNodes[j - 1], node) > 0)
        {
            mNodes[j] = mNodes[j - 1];
            --j;
        }
        mNodes[j] = node;
    }
    RebuildSegments();
}

// Gives the velocity at node i for which the cubic to node i + 1 starts with zero second
// derivative, given the velocity at i + 1. Node i + 1 must exist. For a chord of 10 along x, dist
// 10 and a next velocity of 1, the result is 0.5 * (10 * 0.3 - 1) = 1.
void cCurve::GetStartVelocity(int i, float* out) const
{
    // A segment of value 0 has no chord speed to contribute.
    const float dist = mNodes[i].dist;
    const float scale = dist != 0.0f ? 3.0f / dist : 0.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = 0.5f * ((mNodes[i + 1].pos[k] - mNodes[i].pos[k]) * scale - mNodes[i + 1].vel[k]);
}

// The mirror case: zero second derivative where the segment from node i - 1 ends, so i must be at
// least 1.
void cCurve::GetEndVelocity(int i, float* out) const
{
    const float dist = mNodes[i - 1].dist;
    const float scale = dist != 0.0f ? 3.0f / dist : 0.0f;
    for (int k = 0; k < 3; ++k)
        out[k] = 0.5f * ((mNodes[i].pos[k] - mNodes[i - 1].pos[k]) * scale - mNodes[i - 1].vel[k]);
}

// Needs at least two nodes, which BuildNonUniform ensures. With exactly two the loop is skipped
// and just the end velocities change.
void cCurve::Smooth()
{
    // Each write trails the reads by one node, so every new velocity comes from the old ones.
    const int last = mNumNodes - 1;
    // Holds the new velocity of node i - 1 while the old one is still being read.
    float pending[3];
    GetStartVelocity(0, pending);
    for (int i = 1; i < last; ++i)
    {
        float e[3], s[3], next[3];
        GetEndVelocity(i, e);
        GetStartVelocity(i, s);
        const float total = mNodes[i - 1].dist + mNodes[i].dist;
        for (int k = 0; k < 3; ++k)
        {
            // Each side is weighted by the other segment's dist, so the shorter segment counts
            // more. With 1 before the node and 3 after it, the incoming velocity weighs 3/4 and
            // the outgoing one 1/4.
            const float sum = e[k] * mNodes[i].dist + s[k] * mNodes[i - 1].dist;
            next[k] = total != 0.0f ? sum / total : 0.0f;
        }
        for (int k = 0; k < 3; ++k)
        {
            mNodes[i - 1].vel[k] = pending[k];
            pending[k] = next[k];
        }
    }
    float endVel[3];
    // This reads the old velocity of node last - 1, so it has to run before pending is stored
    // there.
    GetEndVelocity(last, endVel);
    for (int k = 0; k < 3; ++k)
    {
        mNodes[last].vel[k] = endVel[k];
        mNodes[last - 1].vel[k] = pending[k];
    }
}

// Slows a timed curve at inner nodes where the average speed changes from one segment to the next;
// the direction of the velocity stays the same.
void cCurve::Constrain()
{
    for (int i = 1; i < mNumNodes - 1; ++i)
    {
        const float d0 = mNodes[i - 1].dist;
        const float d1 = mNodes[i].dist;
        // Straight-line length over duration, the average speed of the segment; a duration of 0
        // counts as speed 0.
        const float r0 = d0 != 0.0f ? I_sqrt(Curve_LengthSq(mNodes[i].pos, mNodes[i - 1].pos)) / d0 : 0.0f;
        const float r1 = d1 != 0.0f ? I_sqrt(Curve_LengthSq(mNodes[i + 1].pos, mNodes[i].pos)) / d1 : 0.0f;
        const float sum = r0 + r1;
        // Two speeds of 0 would give 0 / 0 below, so the velocity is left as it is. If only one is
        // 0, the scale becomes 0 and the curve comes to rest at the node. Speeds of 1 and 3 give 4
        // * 3 / 16 = 0.75.
        if (sum == 0.0f)
            continue;
        // 1 when both segments are travelled at one speed, smaller the more the speeds differ.
        const float scale = 4.0f * r0 * r1 / (sum * sum);
        for (int k = 0; k < 3; ++k)
            mNodes[i].vel[k] *= scale;
    }
}

// Fewer than two nodes have no segment, and the code below reads a neighbour of each end node.
void cCurve::BuildNonUniform()
{
    if (mNumNodes < 2)
        return;
    const int last = mNumNodes - 1;
    for (int i = 1; i < last; ++i)
    {
        float a[3], b[3];
        for (int k = 0; k < 3; ++k)
        {
            a[k] = mNodes[i + 1].pos[k] - mNodes[i].pos[k];
            b[k] = mNodes[i - 1].pos[k] - mNodes[i].pos[k];
        }
        // Unit vectors make the tangent depend on the directions to both neighbours and not on how
        // far away they are. If both lie in the same direction, the difference is zero and so is
        // the velocity.
        Curve_NormalizeEstimate(a);
        Curve_NormalizeEstimate(b);
        for (int k = 0; k < 3; ++k)
            mNodes[i].vel[k] = a[k] - b[k];
        Curve_NormalizeEstimate(mNodes[i].vel);
    }
    float v[3];
    // The end velocities are derived from those of their neighbours, so the inner nodes must be
    // done first.
    GetStartVelocity(0, v);
    for (int k = 0; k < 3; ++k)
        mNodes[0].vel[k] = v[k];
    GetEndVelocity(last, v);
    for (int k = 0; k < 3; ++k)
        mNodes[last].vel[k] = v[k];

    // This type keeps the direction-based tangents; the others use them as the starting point for
    // three smoothing passes.
    if (mCurveType == CURVE_RNS)
        return;
    for (int pass = 0; pass < 3; ++pass)
    {
        // Smooth replaces the velocities that Constrain scaled, which is why the limit is applied
        // again in each pass.
        Smooth();
        if (mCurveType == CURVE_TNS)
            Constrain();
    }
}

void cCurve::BuildBSpline()
{
    if (mNumNodes < 1)
        return;
    // The evaluator takes nodes in groups of four that share their end nodes, so the count must be
    // 4, 7, 10 and so on. Five nodes are padded to seven. The limit of 100 fits the pattern
    // itself, as 99 is divisible by 3. A second call adds nothing.
    while ((mNumNodes < 4 || (mNumNodes - 1) % 3 != 0) && mNumNodes < CURVE_MAX_NODES)
    {
        const float pos[3] = {mNodes[mNumNodes - 1].pos[0], mNodes[mNumNodes - 1].pos[1],
                              mNodes[mNumNodes - 1].pos[2]};
        // The repeated position adds a segment of length 0, so mDistance stays the same, and this
        // overload leaves the curve type alone.
        AddNode(pos);
    }
}

void cCurve::Build()
{
    if (mCurveType == CURVE_BSPLINE)
        BuildBSpline();
    else
        BuildNonUniform();
}

void cCurve::GetPositionOnCubic(const float* p0, const float* t0, const float* p1, const float* t1, float u,
                                float* out)
{
    const float powers[4] = {u * u * u, u * u, u, 1.0f};
    float h[4];
    for (int j = 0; j < 4; ++j)
    {
        // Multiplies the row of powers by column j of the matrix.
        h[j] = powers[0] * gHermiteMatrix[0][j] + powers[1] * gHermiteMatrix[1][j] +
               powers[2] * gHermiteMatrix[2][j] + powers[3] * gHermiteMatrix[3][j];
    }
    // The matrix columns run point, point, tangent, tangent, unlike the parameter order, so h[1]
    // belongs to p1 and h[2] to t0.
    for (int k = 0; k < 3; ++k)
        out[k] = h[0] * p0[k] + h[1] * p1[k] + h[2] * t0[k] + h[3] * t1[k];
}

// A cubic Bezier segment: it passes through p0 and p3, while p1 and p2 only pull on it. The
// weights sum to 1; at u = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
void cCurve::GetPositionOnSpine(const float* p0, const float* p1, const float* p2, const float* p3, float u,
                                float* out)
{
    const float v = 1.0f - u;
    const float b0 = v * v * v;
    const float b1 = 3.0f * u * v * v;
    const float b2 = 3.0f * u * u * v;
    const float b3 = u * u * u;
    for (int k = 0; k < 3; ++k)
        out[k] = b0 * p0[k] + b1 * p1[k] + b2 * p2[k] + b3 * p3[k];
}

// Takes a fraction of the whole curve, limits it to 0 to 1 and scales it to a distance, or to a
// time on a timed curve, before looking for the segment.
void cCurve::GetPosition(float t, float* out) const
{
    // Written so that the 0 / 0 of a curve without length starts at the first node.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    const float d = t * mDistance;

    if (mCurveType == CURVE_BSPLINE)
    {
        // The segment search never leaves the node array, built or not.
        const int limit = mNumNodes < CURVE_MAX_NODES ? mNumNodes : CURVE_MAX_NODES;
        int i = 0;
        while (i < limit && mNodes[i].totalDist < d)
            ++i;
        if (i > CURVE_MAX_NODES - 1)
            i = CURVE_MAX_NODES - 1;
        // Finds the first node of the group that contains node i: 0 to 3 give 0, 4 to 6 give 3, 7
        // to 9 give 6. The largest i, 99, gives 96, so n[3] is still inside the array.
        const int s = i < 4 ? 0 : 3 * ((i - 4) / 3 + 1);
        const nodeData* n = &mNodes[s];
        float u;
        // On a built curve the group's first node lies before d and its last at or beyond it, so
        // the divisor is positive.
        if (s > 0)
            u = (d - n[0].totalDist) / (n[3].totalDist - n[0].totalDist);
        else
            u = n[3].totalDist > EPSILON ? d / n[3].totalDist : 1.0f;
        // A group without length collapses to its first node.
        if (n[3].totalDist > EPSILON)
        {
            GetPositionOnSpine(n[0].pos, n[1].pos, n[2].pos, n[3].pos, u, out);
        }
        else
        {
            out[0] = n[0].pos[0];
            out[1] = n[0].pos[1];
            out[2] = n[0].pos[2];
        }
        return;
    }

    int i = 0;
    float sum = 0.0f;
    // Stops at the last segment, so node i + 1 exists when there are at least two nodes. With
    // segments 3, 4, 5 and d = 8 it ends at i = 2 with sum 7, giving r = 1 and u = 0.2.
    while (i < mNumNodes - 2 && sum + mNodes[i].dist < d)
    {
        sum += mNodes[i].dist;
        ++i;
    }
    const float r = d - sum;
    const float dist = mNodes[i].dist;
    const float u = dist != 0.0f ? r / dist : r;
    float t0[3], t1[3];
    for (int k = 0; k < 3; ++k)
    {
        // Velocities are per unit of dist, while the cubic expects tangents per unit of u, hence
        // the factor.
        t0[k] = dist * mNodes[i].vel[k];
        t1[k] = dist * mNodes[i + 1].vel[k];
    }
    GetPositionOnCubic(mNodes[i].pos, t0, mNodes[i + 1].pos, t1, u, out);
}

void cCurve::GetPos(float t, float* out) const
{
    GetPosition(t, out);
}

void cCurve::GetCurClientPos(float* out) const
{
    GetPosition(mCurPos / mDistance, out);
}

void cCurve::GetCurServerPos(float* out) const
{
    GetPosition(mCurServerPos / mDistance, out);
}

float cCurve::GetLength() const
{
    // On other types mDistance already is the sum of the segment lengths. On a timed curve it is a
    // duration, so the path is sampled and measured.
    if (mCurveType != CURVE_TNS)
        return mDistance;
    float length = 0.0f;
    float start = 0.0f;
    for (int i = 0; i < mNumNodes; ++i)
    {
        const float dist = mNodes[i].dist;
        // The factor is 1/32, so kNumSteps has to be 32 for the steps to cover the segment
        // exactly.
        const float step = ((start + dist) - start) * 0.03125f;
        float prev[3];
        GetPosition(start / mDistance, prev);
        float time = start;
        for (int k = 0; k < kNumSteps; ++k)
        {
            time += step;
            float cur[3];
            GetPosition(time / mDistance, cur);
            // Adds up short straight pieces, so the result approximates the arc length from below.
            length += I_sqrt(Curve_LengthSq(cur, prev));
            prev[0] = cur[0];
            prev[1] = cur[1];
            prev[2] = cur[2];
        }
        start += dist;
    }
    return length;
}

void cCurve::Update(float dt)
{
    if (mPaused)
        return;
    // A timed curve measures its position in time and ignores mSpeed. Otherwise a speed of 200 and
    // a dt of 0.05 move it by 10.
    mCurPos += mCurveType == CURVE_TNS ? dt : mSpeed * dt;
    if (mCurPos > mDistance)
        mCurPos = mDistance;
}

void cCurve::ServerUpdate(float dt)
{
    if (mPaused)
        return;
    mCurServerPos += mCurveType == CURVE_TNS ? dt : mSpeed * dt;
    // The last node's totalDist was stored from the same running sum as mDistance, so the clamped
    // position still satisfies the comparison below and the end node is reported.
    if (mCurServerPos > mDistance)
        mCurServerPos = mDistance;
    // At most one node per update: nodes passed together are announced on the following updates.
    for (int i = 0; i < mNumNodes; ++i)
    {
        // Scanning from 0 announces nodes in order. Node 0 has a total of 0, so it is reported on
        // the first update that isn't paused.
        if (!mNodes[i].bReached && mNodes[i].totalDist <= mCurServerPos)
        {
            mNodes[i].bReached = true;
            NotifyNodeReached(i);
            return;
        }
    }
}

static void Curve_NotifyEntity(int entnum, unsigned short name, int curveIndex)
{
    // Arguments are pushed before the notify, and the count passed to Scr_Notify must match the
    // number pushed.
    Scr_AddInt(curveIndex, SCRIPTINSTANCE_SERVER);
    Scr_Notify(&g_entities[entnum], name, 1);
}

static void Curve_NotifyEntityNode(int entnum, int nodeIndex, int curveIndex)
{
    Scr_AddInt(nodeIndex, SCRIPTINSTANCE_SERVER);
    Scr_AddInt(curveIndex, SCRIPTINSTANCE_SERVER);
    Scr_Notify(&g_entities[entnum], scr_const.curve_nodehit, 2);
}

// An end node sends its start or end notify first and then the general node hit. The notify entity
// takes precedence over the level, while the camera entity is told in addition to either.
void cCurve::NotifyNodeReached(int index) const
{
    if (index == 0 || index == mNumNodes - 1)
    {
        // On a curve with a single node, index 0 is both first and last, and the start name wins.
        const unsigned short name = index == 0 ? scr_const.curve_start : scr_const.curve_end;
        if (mNotifyEntNum != CURVE_NO_ENTITY)
            Curve_NotifyEntity(mNotifyEntNum, name, mIndex);
        else if (mNotifyLevel)
            cCurveManager::NotifyLevel(name, mIndex, -1);
        if (mCameraEntNum != CURVE_NO_ENTITY)
            Curve_NotifyEntity(mCameraEntNum, name, mIndex);
    }
    if (mNotifyEntNum != CURVE_NO_ENTITY)
        Curve_NotifyEntityNode(mNotifyEntNum, index, mIndex);
    else if (mNotifyLevel)
        cCurveManager::NotifyLevel(scr_const.curve_nodehit, mIndex, index);
    if (mCameraEntNum != CURVE_NO_ENTITY)
        Curve_NotifyEntityNode(mCameraEntNum, index, mIndex);
}

// A null colour still turns drawing on but clears mUseColor; the colour stored earlier is kept.
void cCurve::SetDraw(const float* color)
{
    mDraw = true;
    if (color)
    {
        for (int k = 0; k < 4; ++k)
            mDrawColor[k] = color[k];
        mUseColor = true;
    }
    else
    {
        mUseColor = false;
    }
}

// ---- the stored record -----------------------------------------------------------------------------

static void Curve_WriteU32(uint8_t* out, uint32_t v)
{
    // The highest byte goes first whatever the host's byte order: 3600 is 0x0E10 and is stored as
    // 00 00 0E 10.
    out[0] = static_cast<uint8_t>(v >> 24);
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
}

static void Curve_WriteInt(uint8_t* out, int v)
{
    Curve_WriteU32(out, static_cast<uint32_t>(v));
}

static void Curve_WriteFloat(uint8_t* out, float v)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the value, so 1.0f is stored as 3F 80 00 00.
    std::memcpy(&bits, &v, sizeof(bits));
    Curve_WriteU32(out, bits);
}

static uint32_t Curve_ReadU32(const uint8_t* in)
{
    // Each byte is widened to unsigned before the shift, because a byte of 0x80 or more shifted by
    // 24 doesn't fit a signed int.
    return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
           (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}

static int Curve_ReadInt(const uint8_t* in)
{
    return static_cast<int>(Curve_ReadU32(in));
}

static float Curve_ReadFloat(const uint8_t* in)
{
    const uint32_t bits = Curve_ReadU32(in);
    float v;
    std::memcpy(&v, &bits, sizeof(v));
    return v;
}

// Offsets of the record's fields after the 100 nodes.
enum CurveRecordOffset
{
    // 100 nodes of 36 bytes take up the first 3600 bytes.
    CURVE_REC_NOTIFY_ENT = 3600,
    CURVE_REC_CAMERA_ENT = 3604,
    CURVE_REC_NOTIFY_LEVEL = 3608,
    CURVE_REC_SPEED = 3612,
    CURVE_REC_NUM_NODES = 3616,
    CURVE_REC_ACTIVE = 3620,
    CURVE_REC_TYPE = 3624,
    CURVE_REC_DISTANCE = 3628,
    CURVE_REC_DRAW = 3632,
    CURVE_REC_DRAW_COLOR = 3636,
    // The two flags sit side by side, and two padding bytes follow before the float at 3656.
    CURVE_REC_USE_COLOR = 3652,
    CURVE_REC_PAUSED = 3653,
    CURVE_REC_CUR_POS = 3656,
    CURVE_REC_CUR_SERVER_POS = 3660,
    CURVE_REC_LAST_NODE = 3664,
    CURVE_REC_INDEX = 3668,
};
static_assert(CURVE_REC_INDEX + 4 == CURVE_RECORD_SIZE);

// Writes all 100 node slots whatever mNumNodes is, so the size is fixed; out must have room for
// CURVE_RECORD_SIZE bytes.
void cCurve::WriteRecord(uint8_t* out) const
{
    // Padding bytes are written as zero.
    std::memset(out, 0, CURVE_RECORD_SIZE);
    for (int i = 0; i < CURVE_MAX_NODES; ++i)
    {
        uint8_t* rec = out + i * CURVE_NODE_RECORD_SIZE;
        const nodeData& node = mNodes[i];
        for (int k = 0; k < 3; ++k)
        {
            Curve_WriteFloat(rec + 4 * k, node.pos[k]);
            Curve_WriteFloat(rec + 12 + 4 * k, node.vel[k]);
        }
        Curve_WriteFloat(rec + 24, node.dist);
        Curve_WriteFloat(rec + 28, node.totalDist);
        // Bytes 33 to 35 fill the node up to 36 and keep their zeros.
        rec[32] = node.bReached ? 1 : 0;
    }
    Curve_WriteInt(out + CURVE_REC_NOTIFY_ENT, mNotifyEntNum);
    Curve_WriteInt(out + CURVE_REC_CAMERA_ENT, mCameraEntNum);
    out[CURVE_REC_NOTIFY_LEVEL] = mNotifyLevel ? 1 : 0;
    Curve_WriteFloat(out + CURVE_REC_SPEED, mSpeed);
    Curve_WriteInt(out + CURVE_REC_NUM_NODES, mNumNodes);
    out[CURVE_REC_ACTIVE] = mActive ? 1 : 0;
    Curve_WriteInt(out + CURVE_REC_TYPE, mCurveType);
    Curve_WriteFloat(out + CURVE_REC_DISTANCE, mDistance);
    out[CURVE_REC_DRAW] = mDraw ? 1 : 0;
    for (int k = 0; k < 4; ++k)
        Curve_WriteFloat(out + CURVE_REC_DRAW_COLOR + 4 * k, mDrawColor[k]);
    out[CURVE_REC_USE_COLOR] = mUseColor ? 1 : 0;
    out[CURVE_REC_PAUSED] = mPaused ? 1 : 0;
    Curve_WriteFloat(out + CURVE_REC_CUR_POS, mCurPos);
    Curve_WriteFloat(out + CURVE_REC_CUR_SERVER_POS, mCurServerPos);
    Curve_WriteInt(out + CURVE_REC_LAST_NODE, mLastNode);
    Curve_WriteInt(out + CURVE_REC_INDEX, mIndex);
}

// CURVE_NO_ENTITY itself passes, as it stands for having no entity.
static bool Curve_ValidEntity(int entnum)
{
    return entnum >= 0 && entnum <= CURVE_NO_ENTITY;
}

// Checks the counts and numbers before writing any member, so a result of false leaves the curve
// as it was. The caller must supply CURVE_RECORD_SIZE bytes, since no length is passed.
bool cCurve::ReadRecord(const uint8_t* in)
{
    const int numNodes = Curve_ReadInt(in + CURVE_REC_NUM_NODES);
    const int type = Curve_ReadInt(in + CURVE_REC_TYPE);
    const int notifyEnt = Curve_ReadInt(in + CURVE_REC_NOTIFY_ENT);
    const int cameraEnt = Curve_ReadInt(in + CURVE_REC_CAMERA_ENT);
    // These index the node array and the entity array.
    if (numNodes < 0 || numNodes > CURVE_MAX_NODES || type < CURVE_RNS || type > CURVE_BSPLINE ||
        !Curve_ValidEntity(notifyEnt) || !Curve_ValidEntity(cameraEnt))
        return false;

    for (int i = 0; i < CURVE_MAX_NODES; ++i)
    {
        const uint8_t* rec = in + i * CURVE_NODE_RECORD_SIZE;
        nodeData& node = mNodes[i];
        for (int k = 0; k < 3; ++k)
        {
            node.pos[k] = Curve_ReadFloat(rec + 4 * k);
            node.vel[k] = Curve_ReadFloat(rec + 12 + 4 * k);
        }
        node.dist = Curve_ReadFloat(rec + 24);
        node.totalDist = Curve_ReadFloat(rec + 28);
        node.bReached = rec[32] != 0;
    }
    mNotifyEntNum = notifyEnt;
    mCameraEntNum = cameraEnt;
    mNotifyLevel = in[CURVE_REC_NOTIFY_LEVEL] != 0;
    mSpeed = Curve_ReadFloat(in + CURVE_REC_SPEED);
    mNumNodes = numNodes;
    mActive = in[CURVE_REC_ACTIVE] != 0;
    // The cast relies on the range check above.
    mCurveType = static_cast<eCurveType>(type);
    mDistance = Curve_ReadFloat(in + CURVE_REC_DISTANCE);
    mDraw = in[CURVE_REC_DRAW] != 0;
    for (int k = 0; k < 4; ++k)
        mDrawColor[k] = Curve_ReadFloat(in + CURVE_REC_DRAW_COLOR + 4 * k);
    mUseColor = in[CURVE_REC_USE_COLOR] != 0;
    mPaused = in[CURVE_REC_PAUSED] != 0;
    mCurPos = Curve_ReadFloat(in + CURVE_REC_CUR_POS);
    mCurServerPos = Curve_ReadFloat(in + CURVE_REC_CUR_SERVER_POS);
    mLastNode = Curve_ReadInt(in + CURVE_REC_LAST_NODE);
    // The curve takes over the stored index, which is then the one its notifies report.
    mIndex = Curve_ReadInt(in + CURVE_REC_INDEX);
    return true;
}
