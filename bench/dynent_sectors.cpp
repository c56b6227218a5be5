// The props' sector trees against Bullet's dynamic bounding-volume broad phase (btDbvtBroadphase, used
// here only, as the peer) over the same boxes: 2,000 brush props of four sizes, turned every way, linked
// over a world of 10,000 by 10,000 units.
//
// Area queries: 256 boxes from 100 to 1,500 units across (explosions and flame sweeps), answered by
// DynEntCl_AreaEntities and by aabbTest collecting every proxy it touches.
// Point queries: 256 segments up to 2,000 units long at the props' height (bullets), answered by
// DynEntCl_PointTrace and by rayTest; Bullet's broad phase hands over candidates only, so its callback
// runs the same per-prop steps as the tree's walk (the bounding-sphere cull at the current fraction, then
// the brush trace) and keeps the nearest hit. A client prop may turn without being relinked, so its link
// box does not bound it for traces: the point peer holds each prop's bounding-sphere cube (pose origin
// +- radius, what the tree's walk culls with), the area peer its link box (what area queries test).
//
// Before any timing every query is answered by both: area id sets and point hits (prop, fraction) must
// agree, else the benchmark fails (exit code 1) and no ratio is printed. Goal: the trees no slower.
#include "collision/cm_world.h"
#include "collision/collision.h"
#include "core/hunk.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "core/threads.h"
#include "effects/fx_dynent.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace
{
// Ids run from 0 to kProps - 1. They index the brush lists and also travel through Bullet as
// client objects cast back to uint16_t, so the number of props must stay within 16 bits.
constexpr int kProps = 2000;
constexpr int kQueries = 256;
// More than twice kProps, so a list has room for every prop and no query is cut short. A full list
// would make the two answers depend on the order of each walk.
constexpr uint16_t kMaxFound = 4096;
constexpr float kHalfWorld = 5000.0f;
// Half the edge of each cube. Build turns entry i into model i + 1, so the props' brushModel runs
// from 1 to 4.
constexpr float kBrushHalf[4] = {8.0f, 24.0f, 64.0f, 200.0f};

struct Box
{
    float mins[3];
    float maxs[3];
};

struct Segment
{
    float start[3];
    float end[3];
};

// Owns the storage that the collision globals and both peers refer to. Build hands out raw
// pointers into the vectors of defs, poses, clients, servers and colls, so these must not grow or
// be reassigned afterwards.
struct World
{
    std::unique_ptr<CMB_Map> map;
    std::vector<DynEntityDef> defs[DYNENT_DRAW_COUNT];
    std::vector<DynEntityPose> poses[DYNENT_DRAW_COUNT];
    std::vector<DynEntityClient> clients[DYNENT_DRAW_COUNT];
    std::vector<DynEntityServer> servers[DYNENT_DRAW_COUNT];
    std::vector<DynEntityColl> colls[DYNENT_COLL_COUNT];
    std::vector<Box> areas;
    std::vector<Segment> segments;
    // Entry i is made from segments[i]. The tree takes the clip alone, the peer takes both, so the
    // two lists must stay in step.
    std::vector<pointtrace_t> clips;
    std::unique_ptr<btDbvtBroadphase> peer;      // link boxes
    std::unique_ptr<btDbvtBroadphase> pointPeer; // bounding-sphere cubes
    // Kept only so that ReleaseProxies can hand them back; queries reach proxies through the broad
    // phase.
    std::vector<btBroadphaseProxy*> proxies;
    std::vector<btBroadphaseProxy*> pointProxies;
};

// The benchmark functions and Bullet's callbacks have no parameter for the world, so main sets
// this before anything reads it.
World* g_world;

// The caller supplies a list with room for kMaxFound ids. PeerArea resets the count, so one
// collector can serve many queries.
struct AreaCollector : btBroadphaseAabbCallback
{
    uint16_t* list = nullptr;
    int count = 0;
    bool process(const btBroadphaseProxy* proxy) override
    {
        // The check guards the write: once the list is full, further ids are dropped while the
        // walk goes on.
        if (count < kMaxFound)
            list[count++] = static_cast<uint16_t>(reinterpret_cast<intptr_t>(proxy->m_clientObject));
        return true;
    }
};

// The tree walk's per-prop steps on each candidate the ray meets.
struct RayCollector : btBroadphaseRayCallback
{
    const pointtrace_t* clip = nullptr;
    trace_t* results = nullptr;
    float length = 0.0f;
    bool process(const btBroadphaseProxy* proxy) override
    {
        const uint16_t id = static_cast<uint16_t>(reinterpret_cast<intptr_t>(proxy->m_clientObject));
        const DynEntityDef* def = &g_world->defs[DYNENT_DRAW_BRUSH][id];
        const DynEntityPose* pose = &g_world->poses[DYNENT_DRAW_BRUSH][id];
        // The content mask is tested first because it is the cheapest way to reject a candidate.
        if (!(def->contents & clip->contentmask))
            return true;
        // A true result means the sphere cannot hold a hit nearer than the present fraction, so
        // the brush trace is skipped. Each hit lowers the fraction and makes this cull stricter
        // for later candidates.
        if (CM_TraceSphere(&clip->extents, pose->pose.origin, pose->radius, results->fraction))
            return true;
        DynEnt_PointTraceToBrush(def, &pose->pose, clip, results);
        // The fraction runs from 0 to 1 over the segment, but this limit is a distance along the
        // unit direction. A hit at 0.25 of an 800 unit segment sets it to 200.
        m_lambda_max = results->fraction * length;
        return true;
    }
};

void PeerArea(const Box& q, AreaCollector* collect)
{
    collect->count = 0;
    g_world->peer->aabbTest(btVector3(q.mins[0], q.mins[1], q.mins[2]),
                            btVector3(q.maxs[0], q.maxs[1], q.maxs[2]), *collect);
}

// Fills in the ray fields that rayTest reads from its callback, then lets RayCollector narrow the
// results. The results must come in fresh, and the segment must not have zero length, since its
// direction is normalised; Build makes each at least 100 units long.
void PeerPoint(const Segment& s, const pointtrace_t* clip, trace_t* results)
{
    const btVector3 from(s.start[0], s.start[1], s.start[2]);
    const btVector3 to(s.end[0], s.end[1], s.end[2]);
    RayCollector collect;
    collect.clip = clip;
    collect.results = results;
    btVector3 dir = to - from;
    // The length has to be read before normalize, which scales the vector to 1.
    collect.length = dir.length();
    dir.normalize();
    for (int i = 0; i < 3; ++i)
    {
        // An axis the ray does not move along has no finite inverse, so a very large number takes
        // its place and the division by zero is avoided.
        collect.m_rayDirectionInverse[i] =
            dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
        // The sign picks which side of a box the ray meets first on this axis: 1 where it travels
        // towards lower coordinates.
        collect.m_signs[i] = collect.m_rayDirectionInverse[i] < 0.0 ? 1 : 0;
    }
    collect.m_lambda_max = collect.length;
    g_world->pointPeer->rayTest(from, to, collect);
}

// A fraction of 1 means nothing was hit. A result left at all zeros would read as a hit at the
// start of the segment and cull every prop behind it.
trace_t Fresh()
{
    trace_t tr{};
    tr.fraction = 1.0f;
    return tr;
}

// The order matters: the map is installed first, then the globals are pointed at sized lists and
// the collision world is cleared, and only then are props linked. Every prop goes into the tree
// and both peers under the same id.
void Build(World* w)
{
    CMB_Description d;
    const float floorMins[3] = {-kHalfWorld, -kHalfWorld, -16.0f};
    const float floorMaxs[3] = {kHalfWorld, kHalfWorld, 0.0f};
    CMB_AddBox(&d, floorMins, floorMaxs);
    for (float half : kBrushHalf)
    {
        CMB_Brush brush{};
        for (int i = 0; i < 3; ++i)
        {
            // The cubes are centred on their own origin, so a sphere about the pose origin
            // encloses them however they are turned.
            brush.mins[i] = -half;
            brush.maxs[i] = half;
        }
        brush.contents = CONTENTS_SOLID;
        d.models.push_back({brush});
    }
    w->map = CMB_Build(d);
    CMB_Install(w->map.get());
    CM_ValidateMap();
    CM_InitAllThreadData();
    cm.isInUse = 1;

    cm.originalDynEntCount = 0;
    // Entry 1 is the size of the brush lists that hold the props. The collision lists pick their
    // size by the low bit of their index, which tells the two draw types apart.
    const size_t counts[2] = {DYNENT_SPARE_MODELS, kProps};
    for (int t = 0; t < DYNENT_DRAW_COUNT; ++t)
    {
        w->defs[t].assign(counts[t], DynEntityDef{});
        w->poses[t].assign(counts[t], DynEntityPose{});
        w->clients[t].assign(counts[t], DynEntityClient{});
        w->servers[t].assign(counts[t], DynEntityServer{});
        // The vectors already have their final size here, so the addresses stay valid.
        cm.dynEntDefList[t] = w->defs[t].data();
        cm.dynEntPoseList[t] = w->poses[t].data();
        cm.dynEntClientList[t] = w->clients[t].data();
        cm.dynEntServerList[t] = w->servers[t].data();
    }
    for (int c = 0; c < DYNENT_COLL_COUNT; ++c)
    {
        w->colls[c].assign(counts[c & 1], DynEntityColl{});
        cm.dynEntCollList[c] = w->colls[c].data();
    }
    cm.dynEntCount[DYNENT_COLL_CLIENT_BRUSH] = kProps;
    DynEnt_ClearCollWorld(DYNENT_COLL_CLIENT_BRUSH);

    // The seed is fixed so that runs of one build get the same props and queries. All draws share
    // this generator: adding, removing or moving one changes everything drawn after it.
    std::mt19937 rng(2000);
    auto uniform = [&rng](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    w->peer = std::make_unique<btDbvtBroadphase>();
    w->pointPeer = std::make_unique<btDbvtBroadphase>();
    for (uint16_t id = 0; id < kProps; ++id)
    {
        DynEntityDef& def = w->defs[DYNENT_DRAW_BRUSH][id];
        def.type = DYNENT_TYPE_CLUTTER;
        def.contents = CONTENTS_SOLID;
        const unsigned roll = rng() % 20;
        // Of the 20 equally likely rolls, 0 to 9 give the smallest cube, 10 to 15 the next, 16 to
        // 18 the third and 19 the largest: 50, 30, 15 and 5 percent.
        def.brushModel = static_cast<uint16_t>(roll < 10 ? 1 : roll < 16 ? 2 : roll < 19 ? 3 : 4);
        DynEntityPose& pose = w->poses[DYNENT_DRAW_BRUSH][id];
        pose.pose.origin[0] = uniform(-4900, 4900);
        pose.pose.origin[1] = uniform(-4900, 4900);
        pose.pose.origin[2] = uniform(0, 100);
        float q[4] = {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        // The four numbers are scaled to unit length because UnitQuatToAxis expects a unit
        // quaternion.
        const float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (int i = 0; i < 4; ++i)
            pose.pose.quat[i] = q[i] / len;
        float mins[3];
        float maxs[3];
        CM_ModelBounds(def.brushModel, mins, maxs);
        pose.radius = RadiusFromBounds(mins, maxs);
        float axis[3][3];
        UnitQuatToAxis(pose.pose.quat, axis);
        float absMins[3];
        float absMaxs[3];
        // The bounds start inside out, so the first corner added sets both ends.
        ClearBounds(absMins, absMaxs);
        for (int corner = 0; corner < 8; ++corner)
        {
            // Each bit of the counter chooses one axis: corner 5, binary 101, takes the upper x,
            // the lower y and the upper z.
            const float local[3] = {corner & 1 ? maxs[0] : mins[0], corner & 2 ? maxs[1] : mins[1],
                                    corner & 4 ? maxs[2] : mins[2]};
            float world[3];
            for (int j = 0; j < 3; ++j)
                world[j] = pose.pose.origin[j] + local[0] * axis[0][j] + local[1] * axis[1][j] +
                           local[2] * axis[2][j];
            AddPointToBounds(world, absMins, absMaxs);
        }
        w->clients[DYNENT_DRAW_BRUSH][id].flags = DYNENT_CL_ACTIVE | DYNENT_CL_VISIBLE;
        // The tree and the area peer receive the same bounds; any difference would make their area
        // answers disagree.
        DynEnt_LinkEntity(DYNENT_COLL_CLIENT_BRUSH, id, absMins, absMaxs);
        w->proxies.push_back(w->peer->createProxy(
            btVector3(absMins[0], absMins[1], absMins[2]), btVector3(absMaxs[0], absMaxs[1], absMaxs[2]), 0,
            reinterpret_cast<void*>(static_cast<intptr_t>(id)), 1, -1, nullptr));
        const btVector3 centre(pose.pose.origin[0], pose.pose.origin[1], pose.pose.origin[2]);
        const btVector3 reach(pose.radius, pose.radius, pose.radius);
        w->pointProxies.push_back(
            w->pointPeer->createProxy(centre - reach, centre + reach, 0,
                                      reinterpret_cast<void*>(static_cast<intptr_t>(id)), 1, -1, nullptr));
    }
    // The broad phase's trees settle over its first updates; give them what a running level would.
    for (int i = 0; i < 64; ++i)
    {
        w->peer->calculateOverlappingPairs(nullptr);
        w->pointPeer->calculateOverlappingPairs(nullptr);
    }

    for (int i = 0; i < kQueries; ++i)
    {
        Box b;
        const float size = uniform(100, 1500);
        for (int k = 0; k < 2; ++k)
        {
            // The upper limit is lowered by the size to keep the box over the floor: one 1,500
            // units wide starts at 3,500 at most and ends at 5,000.
            b.mins[k] = uniform(-kHalfWorld, kHalfWorld - size);
            b.maxs[k] = b.mins[k] + size;
        }
        b.mins[2] = -size * 0.5f;
        b.maxs[2] = size * 0.5f;
        w->areas.push_back(b);

        Segment s;
        const float reach = uniform(100, 2000);
        const float heading = uniform(0, 6.2831853f);
        s.start[0] = uniform(-4800, 4800);
        s.start[1] = uniform(-4800, 4800);
        s.start[2] = uniform(10, 90);
        // The reach is measured on the ground plane, and the end may lie beyond the floor's edge.
        s.end[0] = s.start[0] + reach * std::cos(heading);
        s.end[1] = s.start[1] + reach * std::sin(heading);
        s.end[2] = s.start[2] + uniform(-20, 20);
        w->segments.push_back(s);
        pointtrace_t clip{};
        clip.extents.start = hybrid_vector(s.start);
        clip.extents.end = hybrid_vector(s.end);
        // The extents hold values derived from both ends, so this must follow their assignment.
        CM_CalcTraceExtents(&clip.extents);
        clip.contentmask = CONTENTS_SOLID;
        clip.bLocational = 1;
        w->clips.push_back(clip);
    }
}

bool SameAnswers()
{
    std::vector<uint16_t> ours(kMaxFound);
    std::vector<uint16_t> theirs(kMaxFound);
    AreaCollector collect;
    collect.list = theirs.data();
    size_t found = 0;
    for (size_t i = 0; i < g_world->areas.size(); ++i)
    {
        const Box& q = g_world->areas[i];
        const uint16_t count =
            DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, q.mins, q.maxs, -1, kMaxFound, ours.data());
        PeerArea(q, &collect);
        // The two walks meet props in different orders, so the ids are sorted before comparing.
        // Only the filled part is sorted; beyond it lie leftovers of earlier queries.
        std::sort(ours.begin(), ours.begin() + count);
        std::sort(theirs.begin(), theirs.begin() + collect.count);
        if (count != collect.count || !std::equal(ours.begin(), ours.begin() + count, theirs.begin()))
        {
            std::printf("area %zu: the sector tree finds %u props, Bullet %d: no ratio is printed\n", i,
                        count, collect.count);
            return false;
        }
        found += count;
    }
    int hits = 0;
    for (size_t i = 0; i < g_world->segments.size(); ++i)
    {
        // Each side gets its own fresh result, since a fraction shortened by one would cull props
        // for the other.
        trace_t tree = Fresh();
        DynEntCl_PointTrace(&g_world->clips[i], &tree);
        trace_t peer = Fresh();
        PeerPoint(g_world->segments[i], &g_world->clips[i], &peer);
        // A segment that starts inside several props stops at whichever is tested first.
        if (tree.fraction != peer.fraction || tree.hitType != peer.hitType ||
            (tree.hitType != TRACE_HITTYPE_NONE && tree.fraction != 0.0f && tree.hitId != peer.hitId))
        {
            std::printf("segment %zu: the sector tree hits prop %u at %g, Bullet prop %u at %g: no ratio is "
                        "printed\n",
                        i, tree.hitId, tree.fraction, peer.hitId, peer.fraction);
            return false;
        }
        hits += tree.hitType != TRACE_HITTYPE_NONE;
    }
    std::printf(
        "all %zu area queries agree (%zu props found in all); all %zu segments agree (%d hit a prop)\n",
        g_world->areas.size(), found, g_world->segments.size(), hits);
    // Two sides that find nothing also agree, so at least one prop found and one hit are required
    // for the comparison to count.
    return found > 0 && hits > 0;
}

// The broad phase's proxies are its callers' to give back; its destructor frees only its trees.
void ReleaseProxies(World* w)
{
    // Each proxy must go back to the broad phase that created it, which is why the two lists are
    // kept apart.
    for (btBroadphaseProxy* proxy : w->proxies)
        w->peer->destroyProxy(proxy, nullptr);
    for (btBroadphaseProxy* proxy : w->pointProxies)
        w->pointPeer->destroyProxy(proxy, nullptr);
    w->proxies.clear();
    w->pointProxies.clear();
}

// One iteration answers all the area queries. The list is allocated outside the timed loop.
void BM_AreaSectorTree(benchmark::State& state)
{
    std::vector<uint16_t> list(kMaxFound);
    for (auto _ : state)
        for (const Box& q : g_world->areas)
            benchmark::DoNotOptimize(
                DynEntCl_AreaEntities(DYNENT_DRAW_BRUSH, q.mins, q.maxs, -1, kMaxFound, list.data()));
}

void BM_AreaBulletDbvt(benchmark::State& state)
{
    std::vector<uint16_t> list(kMaxFound);
    AreaCollector collect;
    collect.list = list.data();
    for (auto _ : state)
        for (const Box& q : g_world->areas)
        {
            PeerArea(q, &collect);
            benchmark::DoNotOptimize(collect.count);
        }
}

void BM_PointSectorTree(benchmark::State& state)
{
    for (auto _ : state)
        for (const pointtrace_t& clip : g_world->clips)
        {
            // The result is renewed for every clip; a hit kept from the previous one would shorten
            // this trace.
            trace_t tr = Fresh();
            DynEntCl_PointTrace(&clip, &tr);
            benchmark::DoNotOptimize(tr.fraction);
        }
}

void BM_PointBulletDbvt(benchmark::State& state)
{
    for (auto _ : state)
        for (size_t i = 0; i < g_world->segments.size(); ++i)
        {
            trace_t tr = Fresh();
            // The time includes PeerPoint's setup of the direction and its inverses.
            PeerPoint(g_world->segments[i], &g_world->clips[i], &tr);
            benchmark::DoNotOptimize(tr.fraction);
        }
}
} // namespace

// The function names become the benchmark names by which PrintRatio finds the times in main, so a
// renamed function needs its string changed there too.
BENCHMARK(BM_AreaSectorTree);
BENCHMARK(BM_AreaBulletDbvt);
BENCHMARK(BM_PointSectorTree);
BENCHMARK(BM_PointBulletDbvt);

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    Com_InitHunkMemory();
    // Static, so the lists the collision globals point into outlive main's own frame.
    static World world;
    g_world = &world;
    Build(&world);
    if (!SameAnswers())
    {
        // The proxies are given back on this path too, while the broad phases still exist.
        ReleaseProxies(&world);
        return 1;
    }
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nspeed-up of the sector trees (peer time / tree time, same %d queries each):\n", kQueries);
    // The peer's time is divided by the tree's, so 300 against 200 microseconds gives 1.5 and a
    // value above 1 means the tree is faster.
    reporter.PrintRatio("area queries vs btDbvtBroadphase::aabbTest", "BM_AreaBulletDbvt",
                        "BM_AreaSectorTree", "1.0 or more");
    reporter.PrintRatio("point traces vs btDbvtBroadphase::rayTest", "BM_PointBulletDbvt",
                        "BM_PointSectorTree", "1.0 or more");
    ReleaseProxies(&world);
    return 0;
}
