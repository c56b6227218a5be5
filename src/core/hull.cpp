// The 2D convex hull.
#include "core/hull.h"

#include "core/q_math.h"

// Points closer than this to a hull edge are never added.
static constexpr float HULL_EPSILON = 0.001f;

// The outward normal of the hull edge from s to e, and its distance from the origin.
static void Com_HullEdgePlane(const float* s, const float* e, float* normal, float* dist)
{
    const float n[2] = {s[1] - e[1], e[0] - s[0]};
    Vec2NormalizeTo(n, normal);
    *dist = normal[0] * s[0] + normal[1] * s[1];
}

static float Com_HullPointDist(const float* p, const float* normal, float dist)
{
    return normal[0] * p[0] + normal[1] * p[1] - dist;
}

void Com_SwapHullPoints(unsigned int* order, int i, int j)
{
    const unsigned int t = order[i];
    order[i] = order[j];
    order[j] = t;
}

int Com_AddPointToHull(unsigned int pointIndex, int insertAt, unsigned int* hull, int hullCount)
{
    for (int i = hullCount; i > insertAt; --i)
        hull[i] = hull[i - 1];
    hull[insertAt] = pointIndex;
    return hullCount + 1;
}

void Com_TranslatePoints(float (*points)[2], int count, const float* offset)
{
    for (int i = 0; i < count; ++i)
    {
        points[i][0] += offset[0];
        points[i][1] += offset[1];
    }
}

void Com_InitialHull(const float (*points)[2], unsigned int* order, int count, unsigned int* hull)
{
    for (int i = 0; i < count; ++i)
        order[i] = static_cast<unsigned int>(i);
    // The hull grows from these two, so they must be corners: among points of equal height the highest
    // takes the one furthest right and the lowest the one furthest left, never one in the middle of a
    // level edge, which would stay in the hull as a corner of a straight side.
    int minIdx = 0;
    int maxIdx = 0;
    for (int i = 1; i < count; ++i)
    {
        const float* p = points[i];
        const float* hi = points[maxIdx];
        const float* lo = points[minIdx];
        if (p[1] > hi[1] || (p[1] == hi[1] && p[0] > hi[0]))
            maxIdx = i;
        else if (p[1] < lo[1] || (p[1] == lo[1] && p[0] < lo[0]))
            minIdx = i;
    }
    hull[0] = static_cast<unsigned int>(minIdx);
    hull[1] = static_cast<unsigned int>(maxIdx);
    // order is still the identity, so an index is its own position; the larger one goes first so
    // that moving it cannot disturb the smaller one.
    const int larger = minIdx > maxIdx ? minIdx : maxIdx;
    const int smaller = minIdx > maxIdx ? maxIdx : minIdx;
    Com_SwapHullPoints(order, larger, count - 1);
    Com_SwapHullPoints(order, smaller, count - 2);
}

int Com_RecursivelyGrowHull(const float (*points)[2], unsigned int* order, int count, int edgeStart,
                            int edgeEnd, unsigned int* hull, int hullCount)
{
    float normal[2], dist;
    Com_HullEdgePlane(points[hull[edgeStart]], points[hull[edgeEnd]], normal, &dist);

    // Keep the points outside the edge at the front of order; the rest are inside the hull for good.
    int kept = 0;
    int farthest = -1;
    float farthestDist = HULL_EPSILON;
    for (int i = 0; i < count; ++i)
    {
        const float d = Com_HullPointDist(points[order[i]], normal, dist);
        if (d <= 0.0f)
            continue;
        Com_SwapHullPoints(order, i, kept);
        if (d > farthestDist)
        {
            farthestDist = d;
            farthest = kept;
        }
        ++kept;
    }
    if (farthest < 0)
        return hullCount;

    Com_SwapHullPoints(order, farthest, kept - 1);
    hullCount = Com_AddPointToHull(order[kept - 1], edgeStart + 1, hull, hullCount);
    if (kept == 1)
        return hullCount;
    if (edgeEnd != 0)
        edgeEnd = edgeStart + 2;
    // The later edge first, so that its insertions leave the earlier indices where they are.
    hullCount = Com_RecursivelyGrowHull(points, order, kept - 1, edgeStart + 1, edgeEnd, hull, hullCount);
    return Com_RecursivelyGrowHull(points, order, kept - 1, edgeStart, edgeStart + 1, hull, hullCount);
}

int Com_GrowInitialHull(const float (*points)[2], unsigned int* order, int count, unsigned int* hull)
{
    // The edge from the highest point B back to the lowest A: positive distances lie on the side the
    // hull passes on its way down, negative ones on its way up.
    const float* a = points[hull[0]];
    const float* b = points[hull[1]];
    const float n[2] = {b[1] - a[1], a[0] - b[0]};
    float normal[2];
    Vec2NormalizeTo(n, normal);
    const float dist = normal[0] * a[0] + normal[1] * a[1];

    int lo = 0;
    int hi = count - 1;
    int posAt = -1;
    int negAt = -1;
    float posDist = HULL_EPSILON;
    float negDist = -HULL_EPSILON;
    for (;;)
    {
        while (lo <= hi)
        {
            const float d = Com_HullPointDist(points[order[lo]], normal, dist);
            if (d < 0.0f)
                break;
            if (d > posDist)
            {
                posDist = d;
                posAt = lo;
            }
            ++lo;
        }
        while (lo <= hi)
        {
            const float d = Com_HullPointDist(points[order[hi]], normal, dist);
            if (d > 0.0f)
                break;
            if (d < negDist)
            {
                negDist = d;
                negAt = hi;
            }
            --hi;
        }
        if (lo > hi)
            break;
        // Neither entry has been recorded yet: each is examined again from its new side.
        Com_SwapHullPoints(order, lo, hi);
    }
    if (posAt < 0 && negAt < 0)
        return 0;

    // order[0 .. lo-1] holds d >= 0, order[lo .. count-1] holds d <= 0.
    int hullCount = 2;
    if (posAt >= 0)
    {
        const int posCount = lo;
        Com_SwapHullPoints(order, posAt, posCount - 1);
        hullCount = Com_AddPointToHull(order[posCount - 1], 2, hull, hullCount);
        if (posCount > 1)
        {
            hullCount = Com_RecursivelyGrowHull(points, order, posCount - 1, 2, 0, hull, hullCount);
            hullCount = Com_RecursivelyGrowHull(points, order, posCount - 1, 1, 2, hull, hullCount);
        }
    }
    if (negAt >= 0)
    {
        const int negCount = count - lo;
        unsigned int* neg = order + lo;
        Com_SwapHullPoints(neg, negAt - lo, 0);
        hullCount = Com_AddPointToHull(neg[0], 1, hull, hullCount);
        if (negCount > 1)
        {
            hullCount = Com_RecursivelyGrowHull(points, neg + 1, negCount - 1, 1, 2, hull, hullCount);
            hullCount = Com_RecursivelyGrowHull(points, neg + 1, negCount - 1, 0, 1, hull, hullCount);
        }
    }
    return hullCount;
}

int Com_ConvexHull(float (*points)[2], int count, float (*hull)[2])
{
    // Outside the index arrays' size there is nothing sound to compute.
    if (count < 2 || count > HULL_MAX_POINTS)
        return 0;

    const float offset[2] = {-points[0][0], -points[0][1]};
    Com_TranslatePoints(points, count, offset);

    unsigned int order[HULL_MAX_POINTS];
    unsigned int hullIndex[HULL_MAX_POINTS];
    Com_InitialHull(points, order, count, hullIndex);
    const int hullCount = Com_GrowInitialHull(points, order, count - 2, hullIndex);
    for (int i = 0; i < hullCount; ++i)
    {
        hull[i][0] = points[hullIndex[i]][0] - offset[0];
        hull[i][1] = points[hullIndex[i]][1] - offset[1];
    }
    return hullCount;
}
