// World traces through the clip map's trees against two peers on the same maps and segments, interleaved
// block of segments by block of segments in each round: every brush and triangle tested directly (the
// brute-force oracle), and Bullet's ray and sphere sweeps against the same triangles (the boxes' faces, then
// a terrain mesh) under its bounding-volume tree. Prints the ratio of each round and the minimum, median and
// maximum.
#include "collision/collision.h"
#include "core/threads.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kSegmentCount = 20000;
constexpr int kRounds = 7;
constexpr float kSphereRadius = 15.0f;

struct Segment
{
    float start[3];
    float end[3];
};

std::vector<Segment> MakeSegments()
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f);
    std::uniform_real_distribution<float> height(5.0f, 250.0f);
    std::vector<Segment> out(kSegmentCount);
    for (Segment& s : out)
    {
        float a[3] = {across(rng), across(rng), height(rng)};
        float b[3] = {across(rng), across(rng), height(rng)};
        for (int i = 0; i < 3; ++i)
        {
            s.start[i] = a[i];
            s.end[i] = b[i];
        }
    }
    return out;
}

// Boxes and stairs only, so that Bullet's triangles are exactly the brushes' faces.
CMB_Description BoxMap()
{
    CMB_Description d = CMB_SampleDescription(9, 300);
    std::vector<CMB_Brush> boxes;
    for (const CMB_Brush& b : d.brushes)
        if (b.cuts.empty())
            boxes.push_back(b);
    d.brushes = boxes;
    d.meshes.clear();
    return d;
}

// Three corners a triangle.
using Triangles = std::vector<btVector3>;

Triangles BoxTriangles(const std::vector<CMB_Brush>& brushes)
{
    Triangles out;
    for (const CMB_Brush& b : brushes)
    {
        btVector3 c[8];
        for (int k = 0; k < 8; ++k)
            c[k] = btVector3(k & 1 ? b.maxs[0] : b.mins[0], k & 2 ? b.maxs[1] : b.mins[1],
                             k & 4 ? b.maxs[2] : b.mins[2]);
        static const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                        {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const int* f : faces)
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]})
                out.push_back(c[k]);
    }
    return out;
}

Triangles MeshTriangles(const CMB_Description& d)
{
    Triangles out;
    for (const CMB_Mesh& mesh : d.meshes)
        for (uint16_t v : mesh.tris)
            out.push_back(btVector3(mesh.verts[3 * v], mesh.verts[3 * v + 1], mesh.verts[3 * v + 2]));
    return out;
}

struct BulletWorld
{
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    btDefaultCollisionConfiguration config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btCollisionObject object;
    btSphereShape sphere{kSphereRadius};

    explicit BulletWorld(const Triangles& tris)
    {
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            mesh.addTriangle(tris[i], tris[i + 1], tris[i + 2]);
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
        dispatcher = std::make_unique<btCollisionDispatcher>(&config);
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &config);
        object.setCollisionShape(shape.get());
        world->addCollisionObject(&object);
        world->updateAabbs();
    }
};

using Clock = std::chrono::steady_clock;

// The segments from first up to end, one call each; the time taken.
template <typename F> double TimeSegments(const Segment* first, const Segment* end, F&& f)
{
    auto t0 = Clock::now();
    float sum = 0.0f;
    for (const Segment* s = first; s != end; ++s)
        sum += f(*s);
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// A round times every case over all the segments, taking the cases in turn over one block of segments
// at a time, so that a change of the machine's load within the round falls on every case alike.
constexpr size_t kBlockSegments = 500;

template <typename... F> void TimeRound(const std::vector<Segment>& segs, double* times, F&&... cases)
{
    for (size_t at = 0; at < segs.size(); at += kBlockSegments)
    {
        const Segment* first = segs.data() + at;
        const Segment* end = segs.data() + std::min(segs.size(), at + kBlockSegments);
        int k = 0;
        ((times[k++] += TimeSegments(first, end, cases)), ...);
    }
}

float TreeTrace(const Segment& s, const float* half)
{
    float mins[3] = {-half[0], -half[1], -half[2]};
    trace_t tr;
    CM_BoxTrace(&tr, s.start, s.end, mins, half, 0, MASK_PLAYERSOLID);
    return tr.fraction;
}

float BruteTrace(const Segment& s, const float* half)
{
    float mins[3] = {-half[0], -half[1], -half[2]};
    traceWork_t tw;
    CM_BuildTraceWork(&tw, s.start, s.end, mins, half, MASK_PLAYERSOLID);
    tw.isPoint = tw.size[2] + (tw.size[0] + tw.size[1]) == 0.0f;
    tw.radiusOffset[0] = tw.radius;
    tw.radiusOffset[1] = tw.radius;
    tw.radiusOffset[2] = tw.radius + tw.offsetZ;
    trace_t tr = trace_t();
    tr.fraction = 1.0f;
    for (unsigned b = 0; b < cm.numBrushes; ++b)
        if (cm.brushes[b].contents & MASK_PLAYERSOLID)
            CM_TraceThroughBrush(&tw, &cm.brushes[b], &tr);
    for (int t = 0; t < cm.triCount; ++t)
    {
        if (tw.isPoint)
            CM_TracePointThroughTriangle(&tw, &cm.triIndices[3 * t], &tr);
        else
            CM_TraceSphereThroughTriangle(&tw, t, &tr);
    }
    return tr.fraction;
}

// A height field of 40 x 40 cells (3,200 triangles) and nothing else.
CMB_Description TerrainMap()
{
    CMB_Description d;
    float origin[3] = {-500, -500, 0};
    CMB_AddTerrain(&d, origin, 40, 25, 11, 0);
    return d;
}

// Segments over the terrain: from above it to anywhere from just under it to high over it.
std::vector<Segment> TerrainSegments()
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> across(-500.0f, 500.0f);
    std::uniform_real_distribution<float> high(40.0f, 250.0f);
    std::uniform_real_distribution<float> low(-20.0f, 250.0f);
    std::vector<Segment> out(kSegmentCount);
    for (Segment& s : out)
    {
        float a[3] = {across(rng), across(rng), high(rng)};
        float b[3] = {across(rng), across(rng), low(rng)};
        for (int i = 0; i < 3; ++i)
        {
            s.start[i] = a[i];
            s.end[i] = b[i];
        }
    }
    return out;
}

void PrintRatios(const char* what, std::vector<double> ratios)
{
    std::printf("%-44s", what);
    for (double r : ratios)
        std::printf(" %6.2f", r);
    std::sort(ratios.begin(), ratios.end());
    std::printf("   min %.2f median %.2f max %.2f\n", ratios.front(), ratios[ratios.size() / 2],
                ratios.back());
}
} // namespace

namespace
{
// Times the tree traces against the brute force and Bullet on one map, round by round.
void RunSection(const char* title, const CMB_Description& d, const Triangles& tris,
                const std::vector<Segment>& segs)
{
    std::unique_ptr<CMB_Map> map = CMB_Build(d);
    CMB_Install(map.get());
    CM_ValidateMap();
    static TraceThreadInfo info;
    static cbrush_t boxBrush;
    static cmodel_t boxModel;
    static PhysGeomList* geoms;
    static std::vector<int> partitionMarks;
    boxBrush = *cm.box_brush;
    boxModel = cm.box_model;
    partitionMarks.assign((size_t)cm.partitionCount + 1, 0);
    info = TraceThreadInfo();
    info.box_brush = &boxBrush;
    info.box_model = &boxModel;
    info.geoms = &geoms;
    info.checkcount.partitions = partitionMarks.data();
    Sys_SetValue(THREAD_VALUE_TRACE, &info);
    BulletWorld bullet(tris);
    const float point[3] = {0, 0, 0};
    const float sphere[3] = {kSphereRadius, kSphereRadius, kSphereRadius};

    // The peers must agree on what is hit, or the timing compares different work.
    int agree = 0;
    for (const Segment& s : segs)
    {
        btCollisionWorld::ClosestRayResultCallback cb(btVector3(s.start[0], s.start[1], s.start[2]),
                                                      btVector3(s.end[0], s.end[1], s.end[2]));
        bullet.world->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
        agree += (TreeTrace(s, point) < 1.0f) == cb.hasHit();
    }
    std::printf("\n%s: %d brushes, %d triangles, %d segments; tree and Bullet agree on hit or miss for %d "
                "rays\n",
                title, cm.numBrushes, cm.triCount, (int)segs.size(), agree);

    std::vector<double> rayBrute;
    std::vector<double> rayBullet;
    std::vector<double> sweepBrute;
    std::vector<double> sweepBullet;
    auto bulletRay = [&](const Segment& s)
    {
        btCollisionWorld::ClosestRayResultCallback cb(btVector3(s.start[0], s.start[1], s.start[2]),
                                                      btVector3(s.end[0], s.end[1], s.end[2]));
        bullet.world->rayTest(cb.m_rayFromWorld, cb.m_rayToWorld, cb);
        return cb.m_closestHitFraction;
    };
    auto bulletSweep = [&](const Segment& s)
    {
        btTransform from;
        btTransform to;
        from.setIdentity();
        to.setIdentity();
        from.setOrigin(btVector3(s.start[0], s.start[1], s.start[2]));
        to.setOrigin(btVector3(s.end[0], s.end[1], s.end[2]));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        bullet.world->convexSweepTest(&bullet.sphere, from, to, cb);
        return cb.m_closestHitFraction;
    };
    for (int round = 0; round < kRounds; ++round)
    {
        double ray[3] = {0.0, 0.0, 0.0}; // tree, brute force, Bullet
        TimeRound(
            segs, ray, [&](const Segment& s) { return TreeTrace(s, point); },
            [&](const Segment& s) { return BruteTrace(s, point); }, bulletRay);
        double sweep[3] = {0.0, 0.0, 0.0};
        TimeRound(
            segs, sweep, [&](const Segment& s) { return TreeTrace(s, sphere); },
            [&](const Segment& s) { return BruteTrace(s, sphere); }, bulletSweep);
        rayBrute.push_back(ray[1] / ray[0]);
        rayBullet.push_back(ray[2] / ray[0]);
        sweepBrute.push_back(sweep[1] / sweep[0]);
        sweepBullet.push_back(sweep[2] / sweep[0]);
        if (round == 0)
            std::printf(
                "round 0: point traces %.0f/s, sphere traces %.0f/s (Bullet rays %.0f/s, sweeps %.0f/s)\n",
                segs.size() / ray[0], segs.size() / sweep[0], segs.size() / ray[2], segs.size() / sweep[2]);
    }
    std::printf("speed-up of the tree traces (peer time / tree time), per round:\n");
    PrintRatios("point traces vs every brush and triangle", rayBrute);
    PrintRatios("point traces vs Bullet ray tests", rayBullet);
    PrintRatios("sphere traces vs every brush and triangle", sweepBrute);
    PrintRatios("sphere traces vs Bullet sphere sweeps", sweepBullet);
    CM_Shutdown();
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    OSInit();
    Sys_InitMainThread();
    CMB_Description boxes = BoxMap();
    RunSection("boxes and stairs", boxes, BoxTriangles(boxes.brushes), MakeSegments());
    CMB_Description terrain = TerrainMap();
    RunSection("terrain", terrain, MeshTriangles(terrain), TerrainSegments());
    benchmark::Shutdown();
    return 0;
}
