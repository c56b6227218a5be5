// The tree walks against brute force: every brush tested directly, over random sweeps of the sample maps.
#include "tests/collision/cm_fixture.h"

#include "core/q_angles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace
{
struct Shape
{
    float mins[3];
    float maxs[3];
};

const Shape kShapes[] = {
    {{0, 0, 0}, {0, 0, 0}},        // a point
    {{-16, -16, 0}, {16, 16, 72}}, // a standing player
    {{-20, -20, -10}, {20, 20, 10}}, {{-4, -4, -4}, {4, 4, 4}}, {{-15, -15, -15}, {15, 15, 15}},
};

// The work record CM_Trace builds for a swept trace.
traceWork_t SweptWork(const float* start, const float* end, const Shape& s, int mask)
{
    traceWork_t tw;
    CM_BuildTraceWork(&tw, start, end, s.mins, s.maxs, mask);
    tw.isPoint = tw.size[2] + (tw.size[0] + tw.size[1]) == 0.0f;
    tw.radiusOffset[0] = tw.radius;
    tw.radiusOffset[1] = tw.radius;
    tw.radiusOffset[2] = tw.radius + tw.offsetZ;
    return tw;
}

trace_t OracleTrace(const float* start, const float* end, const Shape& s, int mask, int firstBrush,
                    int brushCount, bool triangles = true)
{
    trace_t tr = trace_t();
    tr.fraction = 1.0f;
    bool position = start[0] == end[0] && start[1] == end[1] && start[2] == end[2];
    traceWork_t tw = SweptWork(start, end, s, mask);
    if (position)
        tw.radiusOffset = hybrid_vector();
    for (int b = firstBrush; b < firstBrush + brushCount; ++b)
    {
        if (!(cm.brushes[b].contents & mask))
            continue;
        if (position)
            CM_TestBoxInBrush(&tw, &cm.brushes[b], &tr);
        else
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &tr);
    }
    // Triangles: swept points (the mesh tests of moving spheres and of positions are not built).
    if (triangles && !position && tw.isPoint && firstBrush == 0)
        for (int t = 0; t < cm.triCount; ++t)
            if (cm.materials[1].contentFlags & mask)
                CM_TracePointThroughTriangle(&tw, &cm.triIndices[3 * t], &tr);
    return tr;
}

int OracleContents(const float* p, int firstBrush, int brushCount)
{
    int c = 0;
    for (int b = firstBrush; b < firstBrush + brushCount; ++b)
    {
        const cbrush_t& br = cm.brushes[b];
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            inside = inside && p[i] >= br.mins[i] && p[i] <= br.maxs[i];
        for (unsigned s = 0; s < br.numsides && inside; ++s)
        {
            const cplane_s* pl = br.sides[s].plane;
            inside = pl->normal[0] * p[0] + pl->normal[1] * p[1] + pl->normal[2] * p[2] <= pl->dist;
        }
        if (inside)
            c |= br.contents;
    }
    return c;
}

bool OracleSight(const float* start, const float* end, const Shape& s, int mask)
{
    trace_t tr = trace_t();
    tr.fraction = 1.0f;
    traceWork_t tw = SweptWork(start, end, s, mask);
    for (int b = 0; b < cm.numBrushes - 2; ++b)
        if ((cm.brushes[b].contents & mask) && CM_SightTraceThroughBrush(&tw, &cm.brushes[b], b, &tr))
            return true;
    if (tw.isPoint && (cm.materials[1].contentFlags & mask))
        for (int t = 0; t < cm.triCount && tr.fraction == 1.0f; ++t)
            CM_TracePointThroughTriangle(&tw, &cm.triIndices[3 * t], &tr);
    return tr.fraction < 1.0f;
}

class CollisionOracleTest : public CollisionTest
{
};

TEST_F(CollisionOracleTest, WorldTracesSightTracesAndContentsAgreeWithEveryBrushTestedDirectly)
{
    const int masks[] = {MASK_PLAYERSOLID, MASK_SHOT, CONTENTS_WATER, CONTENTS_SOLID | CONTENTS_GLASS};
    std::mt19937 rng(18);
    std::uniform_real_distribution<float> across(-520.0f, 520.0f);
    std::uniform_real_distribution<float> height(-30.0f, 280.0f);
    std::uniform_real_distribution<float> nudge(-40.0f, 40.0f);
    int sweeps = 0;
    int hits = 0;
    int triangleHits = 0;
    int mismatches = 0;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        CMB_Description d = CMB_SampleDescription(seed, 60 * (int)seed);
        // The later maps hold many brushes per leaf, sorted by deep brush trees.
        d.leafBrushLimit = seed <= 2 ? 4 : 40;
        d.brushTreeLimit = seed <= 2 ? 4 : 1;
        Load(d);
        // The two inline models' brushes come last and are not part of the world tree.
        int worldBrushes = cm.numBrushes - 2;
        for (int i = 0; i < 25000; ++i, ++sweeps)
        {
            float start[3] = {across(rng), across(rng), height(rng)};
            float end[3];
            int kind = i % 4;
            for (int k = 0; k < 3; ++k)
                end[k] = kind == 0   ? start[k]
                         : kind == 1 ? start[k] + nudge(rng)
                                     : (k == 2 ? height(rng) : across(rng));
            if (kind == 3)
            {
                // Straight down onto floors, steps and slopes.
                end[0] = start[0];
                end[1] = start[1];
            }
            const Shape& shape = kShapes[i % std::size(kShapes)];
            if (i % 20 == 5) // a point, under MASK_SHOT
            {
                // Down through the terrain patch, at a slant.
                std::uniform_real_distribution<float> patch(0.0f, 320.0f);
                float top[3] = {-480 + patch(rng), 120 + patch(rng), 60 + height(rng)};
                float low[3] = {top[0] + nudge(rng), top[1] + nudge(rng), -20};
                memcpy(start, top, sizeof(start));
                memcpy(end, low, sizeof(end));
            }
            int mask = masks[(i / 5) % std::size(masks)];
            trace_t got;
            CM_BoxTrace(&got, start, end, shape.mins, shape.maxs, 0, mask);
            trace_t want = OracleTrace(start, end, shape, mask, 0, worldBrushes);
            // A world walk stops at the first fraction 0, so past it the solid flags may be unset.
            bool same = got.fraction == want.fraction && (!got.allsolid || want.allsolid) &&
                        (want.fraction == 0.0f || (got.startsolid == want.startsolid && !got.allsolid));
            if (got.fraction < 1.0f)
                ++hits;
            if (shape.mins[0] == 0.0f && kind != 0)
            {
                trace_t brushesOnly = OracleTrace(start, end, shape, mask, 0, worldBrushes, false);
                triangleHits += want.fraction < brushesOnly.fraction;
            }
            bool blocked = CM_BoxSightTrace(0, start, end, shape.mins, shape.maxs, 0, mask) != 0;
            if (kind != 0)
                same = same && blocked == OracleSight(start, end, shape, mask);
            if (shape.mins[0] == 0.0f)
            {
                same = same &&
                       (CM_SightTracePoint(0, start, end, mask) != 0) == OracleSight(start, end, shape, mask);
                same = same && CM_PointContents(start, 0) == OracleContents(start, 0, worldBrushes);
            }
            if (!same && mismatches++ < 10)
                ADD_FAILURE() << "seed " << seed << " sweep " << i << " from (" << start[0] << " " << start[1]
                              << " " << start[2] << ") to (" << end[0] << " " << end[1] << " " << end[2]
                              << ") shape " << i % std::size(kShapes) << " mask " << mask << ": fraction "
                              << got.fraction << " / " << want.fraction << ", solid " << got.startsolid
                              << got.allsolid << " / " << want.startsolid << want.allsolid << ", sight "
                              << blocked;
        }
        CM_Shutdown();
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(sweeps, 100000);
    // The sweeps must reach geometry, or the agreement proves nothing.
    EXPECT_GT(hits, sweeps / 4);
    EXPECT_GT(triangleHits, 200); // the terrain decides some of them
}

TEST_F(CollisionOracleTest, PlacedAndRotatedModelsTraceAsTheirBrushesMovedIntoPlace)
{
    Load(CMB_SampleDescription(1, 0));
    int firstModelBrush = cm.numBrushes - 2;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> near(-120.0f, 120.0f);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    int hits = 0;
    for (int i = 0; i < 4000; ++i)
    {
        unsigned model = 1 + (unsigned)(i & 1);
        float origin[3] = {40.0f, -20.0f, 10.0f};
        float angles[3] = {i % 3 == 0 ? 0.0f : angle(rng), i % 3 == 0 ? 0.0f : angle(rng), 0.0f};
        float start[3] = {origin[0] + near(rng), origin[1] + near(rng), origin[2] + near(rng) * 0.5f};
        float end[3] = {origin[0] + near(rng), origin[1] + near(rng), origin[2] + near(rng) * 0.5f};
        const Shape& shape = kShapes[i % 2 == 0 ? 0 : 3];
        trace_t got;
        CM_TransformedBoxTraceExternal(&got, start, end, shape.mins, shape.maxs, model, MASK_PLAYERSOLID,
                                       origin, angles);
        // The same sweep in the model's frame against its one brush.
        float axis[3][3];
        AnglesToAxis(angles, axis);
        float ls[3];
        float le[3];
        for (int k = 0; k < 3; ++k)
        {
            ls[k] = start[k] - origin[k];
            le[k] = end[k] - origin[k];
        }
        RotatePoint(ls, axis);
        RotatePoint(le, axis);
        trace_t want = OracleTrace(ls, le, shape, MASK_PLAYERSOLID, firstModelBrush + (int)model - 1, 1);
        ASSERT_EQ(got.fraction, want.fraction) << "sweep " << i;
        if (want.fraction < 1.0f)
        {
            ++hits;
            // The normal comes back in world axes: the model-frame normal turned by the model's axis.
            for (int k = 0; k < 3; ++k)
            {
                float world =
                    want.normal[0] * axis[0][k] + want.normal[1] * axis[1][k] + want.normal[2] * axis[2][k];
                ASSERT_NEAR(got.normal[k], world, 1e-5f) << "sweep " << i;
            }
        }
        bool blocked = CM_TransformedBoxSightTrace(0, start, end, shape.mins, shape.maxs, model,
                                                   MASK_PLAYERSOLID, origin, angles) != 0;
        trace_t sightRecord = trace_t();
        traceWork_t tw = SweptWork(ls, le, shape, MASK_PLAYERSOLID);
        EXPECT_EQ(blocked, CM_SightTraceThroughBrush(&tw, &cm.brushes[firstModelBrush + model - 1], 0,
                                                     &sightRecord) != 0)
            << "sweep " << i;
    }
    EXPECT_GT(hits, 200);
}
} // namespace
