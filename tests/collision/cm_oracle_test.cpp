// The tree walks against brute force: every brush tested directly, over random sweeps of the sample maps;
// the fraction, the solid flags and every other field the traces write.
#include "tests/collision/cm_fixture.h"

#include "core/q_angles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// What the order of the tests may change: a brush the sweep starts in and leaves writes its contents
// whenever it is tested, the nearest hit writes its own.
// Where brushes stop the sweep at the same fraction, the first tested gives the surface.
struct OracleOrder
{
    int hitContents = 0;
    std::vector<int> leftContents;
    std::vector<trace_t> alone; // each brush's sweep by itself
};

trace_t OracleTrace(const float* start, const float* end, const Shape& s, int mask, int firstBrush,
                    int brushCount, bool triangles = true, bool borders = true, OracleOrder* order = nullptr)
{
    trace_t tr = trace_t();
    tr.fraction = 1.0f;
    tr.boneIndex = 254; // as CM_BoxTrace starts a trace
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
        {
            const float before = tr.fraction;
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &tr);
            trace_t alone = trace_t();
            alone.fraction = 1.0f;
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &alone);
            if (order && tr.fraction < before)
                order->hitContents = tr.contents;
            if (order && alone.startsolid && !alone.allsolid)
                order->leftContents.push_back(cm.brushes[b].contents);
            if (order && alone.fraction < 1.0f)
                order->alone.push_back(alone);
        }
    }
    // The terrain's one tree: its root's material stands for every triangle.
    const dmaterial_t& terrain = cm.materials[cm.aabbTreeCount ? cm.aabbTrees[0].materialIndex : 0];
    auto takeTerrainMaterial = [&]
    {
        tr.surfaceFlags = terrain.surfaceFlags;
        tr.contents = terrain.contentFlags;
        tr.material = terrain.material;
    };
    // A shape standing still is solid when it overlaps any triangle.
    if (triangles && position && firstBrush == 0 && (cm.materials[1].contentFlags & mask) && !tr.allsolid)
    {
        for (int t = 0; t < cm.triCount && !tr.allsolid; ++t)
            CM_PositionTestCapsuleInTriangle(&tw, &cm.triIndices[3 * t], &tr);
        if (tr.allsolid)
            takeTerrainMaterial();
    }
    // Every triangle whose tree nodes the box cull keeps: the cull grows the nodes by the box, not by the
    // clip epsilon, so a hit in that last 0.125 beyond a node is the cull's to drop (the builder's trees are
    // a root over partition nodes).
    if (triangles && !position && firstBrush == 0 && (cm.materials[1].contentFlags & mask))
        for (int n = 0; n < cm.aabbTreeCount; ++n)
        {
            const CollisionAabbTree& node = cm.aabbTrees[n];
            if (node.childCount)
                continue;
            const CollisionAabbTree& root = cm.aabbTrees[0];
            if (CM_CullBox(&tw, hybrid_vector(root.origin), hybrid_vector(root.halfSize)) ||
                CM_CullBox(&tw, hybrid_vector(node.origin), hybrid_vector(node.halfSize)))
                continue;
            const CollisionPartition& part = cm.partitions[node.u.partitionIndex];
            const float before = tr.fraction;
            for (int t = part.firstTri; t < part.firstTri + part.triCount; ++t)
            {
                if (tw.isPoint)
                    CM_TracePointThroughTriangle(&tw, &cm.triIndices[3 * t], &tr);
                else
                    CM_TraceSphereThroughTriangle(&tw, t, &tr);
            }
            bool sideways = borders && (tw.delta[0] != 0.0f || tw.delta[1] != 0.0f);
            for (int k = 0; k < part.borderCount && !tw.isPoint && tw.offsetZ != 0.0f && sideways; ++k)
                CM_TraceCapsuleThroughBorder(&tw, &part.borders[k], &tr);
            if (tr.fraction < before)
            {
                takeTerrainMaterial();
                if (order)
                    order->hitContents = tr.contents;
            }
        }
    // As every trace ends: ground under a normal that leans up at most 45 degrees or so.
    if (!tr.walkable && !tr.startsolid)
        tr.walkable = tr.normal[2] >= 0.7f;
    return tr;
}

// Distance from p to the nearest triangle of the clip map.
double NearestTriangle(const double* p)
{
    double best = 1e30;
    for (int t = 0; t < cm.triCount; ++t)
    {
        double a[3], b[3], c[3], q[3];
        for (int k = 0; k < 3; ++k)
        {
            a[k] = cm.verts[cm.triIndices[3 * t]][k];
            b[k] = cm.verts[cm.triIndices[3 * t + 1]][k];
            c[k] = cm.verts[cm.triIndices[3 * t + 2]][k];
        }
        auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        double ab[3], ac[3], ap[3], bp[3], cp[3];
        for (int k = 0; k < 3; ++k)
        {
            ab[k] = b[k] - a[k];
            ac[k] = c[k] - a[k];
            ap[k] = p[k] - a[k];
            bp[k] = p[k] - b[k];
            cp[k] = p[k] - c[k];
        }
        double d1 = dot(ab, ap), d2 = dot(ac, ap), d3 = dot(ab, bp), d4 = dot(ac, bp), d5 = dot(ab, cp),
               d6 = dot(ac, cp);
        double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        for (int k = 0; k < 3; ++k)
        {
            if (d1 <= 0 && d2 <= 0)
                q[k] = a[k];
            else if (d3 >= 0 && d4 <= d3)
                q[k] = b[k];
            else if (vc <= 0 && d1 >= 0 && d3 <= 0)
                q[k] = a[k] + d1 / (d1 - d3) * ab[k];
            else if (d6 >= 0 && d5 <= d6)
                q[k] = c[k];
            else if (vb <= 0 && d2 >= 0 && d6 <= 0)
                q[k] = a[k] + d2 / (d2 - d6) * ac[k];
            else if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
                q[k] = b[k] + (d4 - d3) / ((d4 - d3) + (d5 - d6)) * (c[k] - b[k]);
            else
                q[k] = a[k] + ab[k] * vb / (va + vb + vc) + ac[k] * vc / (va + vb + vc);
        }
        double d[3] = {p[0] - q[0], p[1] - q[1], p[2] - q[2]};
        best = std::min(best, std::sqrt(dot(d, d)));
    }
    return best;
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
    if (cm.materials[1].contentFlags & mask)
        for (int t = 0; t < cm.triCount && tr.fraction == 1.0f; ++t)
        {
            if (tw.isPoint)
                CM_TracePointThroughTriangle(&tw, &cm.triIndices[3 * t], &tr);
            else
                CM_TraceSphereThroughTriangle(&tw, t, &tr);
        }
    if ((cm.materials[1].contentFlags & mask) && tw.offsetZ != 0.0f &&
        (tw.delta[0] != 0.0f || tw.delta[1] != 0.0f))
        for (int b = 0; b < cm.borderCount && tr.fraction == 1.0f; ++b)
            CM_TraceCapsuleThroughBorder(&tw, &cm.borders[b], &tr);
    return tr.fraction < 1.0f;
}

// The fields of two traces other than the fraction and the solid flags that differ, named with both values.
// Where either trace starts in solid, the order of the tests may leave another brush's contents, and
// the solid flag it sets keeps the normal from making the hit walkable.
std::string OtherFieldsDiffer(const trace_t& got, const trace_t& wanted, const OracleOrder& order)
{
    trace_t want = wanted;
    int hitContents = order.hitContents;
    for (const trace_t& alone : order.alone)
        if (alone.fraction == want.fraction && alone.surfaceFlags == got.surfaceFlags &&
            alone.material == got.material && memcmp(&alone.normal, &got.normal, sizeof(float) * 3) == 0)
        {
            want.normal = alone.normal;
            want.surfaceFlags = alone.surfaceFlags;
            want.material = alone.material;
            want.contents = want.contents == hitContents ? alone.contents : want.contents;
            hitContents = alone.contents;
        }
    std::string out;
    auto field = [&](const char* name, double a, double b)
    {
        if (a != b)
            out += std::string(", ") + name + " " + std::to_string(a) + " / " + std::to_string(b);
    };
    for (int i = 0; i < 3; ++i)
        field("normal", got.normal[i], want.normal[i]);
    field("surfaceFlags", got.surfaceFlags, want.surfaceFlags);
    const bool startsInSolid = got.startsolid || want.startsolid;
    const bool contentsByOrder =
        got.contents == hitContents || std::find(order.leftContents.begin(), order.leftContents.end(),
                                                 got.contents) != order.leftContents.end();
    if (!startsInSolid || !contentsByOrder)
        field("contents", got.contents, want.contents);
    if (got.startsolid == want.startsolid)
        field("walkable", got.walkable, want.walkable);
    field("hitType", got.hitType, want.hitType);
    field("hitId", got.hitId, want.hitId);
    field("modelIndex", got.modelIndex, want.modelIndex);
    field("partName", got.partName, want.partName);
    field("boneIndex", got.boneIndex, want.boneIndex);
    field("partGroup", got.partGroup, want.partGroup);
    if (got.material != want.material)
        out += std::string(", material ") + (got.material ? got.material : "(none)") + " / " +
               (want.material ? want.material : "(none)");
    return out;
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
    int surfaceHits = 0; // hits whose normal, surface and contents are compared
    int triangleHits = 0;
    int sphereTerrainHits = 0;
    int terrainSolid = 0;
    int borderHits = 0;
    int mismatches = 0;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        CMB_Description d = CMB_SampleDescription(seed, 60 * (int)seed);
        // The later maps hold many brushes per leaf, sorted by deep brush trees.
        d.leafBrushLimit = seed <= 2 ? 4 : 40;
        d.brushTreeLimit = seed <= 2 ? 4 : 1;
        // Every side of a brush its own surface, so that the side that stops a sweep shows in its flags.
        const int firstSurface = (int)d.materials.size();
        for (int k = 0; k < 7; ++k)
            d.materials.push_back(
                {"surface" + std::to_string(k), (k + 1) << 20 | SURF_NOMARKS, CONTENTS_SOLID});
        for (size_t b = 0; b < d.brushes.size(); ++b)
        {
            d.brushes[b].material = firstSurface + (int)(b % 7);
            for (int row = 0; row < 2; ++row)
                for (int axis = 0; axis < 3; ++axis)
                    d.brushes[b].axialMaterials[row][axis] =
                        firstSurface + (int)((b + 3 * row + axis + 1) % 7);
        }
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
            if (i % 20 == 5 || i % 20 == 2) // a point under MASK_SHOT, a sphere of radius 10
            {
                // Down through the terrain patch, at a slant.
                std::uniform_real_distribution<float> patch(0.0f, 320.0f);
                float top[3] = {-480 + patch(rng), 120 + patch(rng), 60 + height(rng)};
                float low[3] = {top[0] + nudge(rng), top[1] + nudge(rng), -20};
                memcpy(start, top, sizeof(start));
                memcpy(end, low, sizeof(end));
            }
            if (i % 20 == 1)
            {
                // A standing player walking sideways into the terrain patch's outer edge.
                std::uniform_real_distribution<float> patch(0.0f, 320.0f);
                std::uniform_real_distribution<float> low(0.0f, 45.0f);
                float from[3] = {-480 + patch(rng), 120 - 20 - patch(rng) / 16, low(rng)};
                float to[3] = {from[0] + nudge(rng), 160, from[2] + nudge(rng) / 8};
                memcpy(start, from, sizeof(start));
                memcpy(end, to, sizeof(end));
            }
            if (i % 20 == 8)
            {
                // Standing still just over (or in) the terrain patch.
                std::uniform_real_distribution<float> patch(0.0f, 320.0f);
                std::uniform_real_distribution<float> low(-10.0f, 50.0f);
                float at[3] = {-480 + patch(rng), 120 + patch(rng), low(rng)};
                memcpy(start, at, sizeof(start));
                memcpy(end, at, sizeof(end));
            }
            int mask = masks[(i / 5) % std::size(masks)];
            trace_t got;
            CM_BoxTrace(&got, start, end, shape.mins, shape.maxs, 0, mask);
            OracleOrder order;
            trace_t want = OracleTrace(start, end, shape, mask, 0, worldBrushes, true, true, &order);
            // A world walk stops at the first fraction 0, so past it the solid flags may be unset; and a
            // triangle's face hit sets startsolid outright, so with triangles the flag follows the order.
            bool meshes = shape.mins[0] != 0.0f && (cm.materials[1].contentFlags & mask) && kind != 0;
            bool same =
                got.fraction == want.fraction && (!got.allsolid || want.allsolid) &&
                (want.fraction == 0.0f || meshes || (got.startsolid == want.startsolid && !got.allsolid));
            // What the hit says of the surface, where the order of the tests cannot decide it: not at a
            // fraction of 0, where the walk stops and later contacts at 0 may still write the record.
            std::string fields;
            if (same && want.fraction > 0.0f)
                fields = OtherFieldsDiffer(got, want, order);
            same = same && fields.empty();
            if (got.fraction < 1.0f)
                ++hits;
            if (want.fraction > 0.0f && want.fraction < 1.0f)
                ++surfaceHits;
            if (i % 20 == 2 && want.fraction > 0.0f && !want.startsolid)
            {
                // A sphere stopped by the terrain touches it at radius + 0.125, and not before.
                trace_t brushesOnly = OracleTrace(start, end, shape, mask, 0, worldBrushes, false);
                if (want.fraction < brushesOnly.fraction)
                {
                    ++sphereTerrainHits;
                    for (int k = 0; k <= 10; ++k)
                    {
                        double f = want.fraction * k / 10.0;
                        double c[3];
                        for (int a = 0; a < 3; ++a)
                            c[a] = start[a] + f * (end[a] - start[a]);
                        double dist = NearestTriangle(c);
                        if (k == 10)
                            same = same && std::fabs(dist - 10.125) < 0.01;
                        else
                            same = same && dist > 10.125 - 0.01;
                    }
                }
            }
            if (kind == 0 && want.allsolid)
            {
                trace_t brushesOnly = OracleTrace(start, end, shape, mask, 0, worldBrushes, false);
                terrainSolid += !brushesOnly.allsolid;
            }
            if (shape.maxs[2] == 72.0f && kind != 0)
            {
                trace_t noBorders = OracleTrace(start, end, shape, mask, 0, worldBrushes, true, false);
                borderHits += want.fraction < noBorders.fraction;
            }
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
                              << blocked << fields;
        }
        CM_Shutdown();
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(sweeps, 100000);
    // The sweeps must reach geometry, or the agreement proves nothing.
    EXPECT_GT(hits, sweeps / 4);
    EXPECT_GT(surfaceHits, sweeps / 5);
    EXPECT_GT(triangleHits, 200); // the terrain decides some of them
    EXPECT_GT(sphereTerrainHits, 200);
    EXPECT_GT(terrainSolid, 200); // shapes standing in the terrain
    EXPECT_GT(borderHits, 20);    // a capsule's middle stopped by the terrain's outer edges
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
        // One brush decides: the surface, the solid flags and walkable (judged in the model's frame, as the
        // trace is) are the brush's own; the record was cleared, so no bone is named.
        ASSERT_EQ(got.surfaceFlags, want.surfaceFlags) << "sweep " << i;
        ASSERT_EQ(got.material, want.material) << "sweep " << i;
        ASSERT_EQ(got.contents, want.contents) << "sweep " << i;
        ASSERT_EQ(got.walkable, want.walkable) << "sweep " << i;
        ASSERT_EQ(got.startsolid, want.startsolid) << "sweep " << i;
        ASSERT_EQ(got.allsolid, want.allsolid) << "sweep " << i;
        ASSERT_EQ(got.boneIndex, 0) << "sweep " << i;
        ASSERT_EQ(got.hitType, TRACE_HITTYPE_NONE) << "sweep " << i;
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
