// The client collision world's area queries against Bullet's dynamic bounding-volume broad phase
// (btDbvtBroadphase, used here only, as the peer) over the same boxes: 1,024 client entities, every one
// modelled, linked over a world of 8192 by 6144 units, and the queries of a 128-command replay of a
// player crossing it (the box the player sweeps in each command, grown by the reach of item touches),
// with a contents mask that passes every entity.
//
// Before any timing every query is answered by both and the entity sets compared; a difference fails the
// benchmark (exit code 1) and no ratio is printed. Goal: the sector tree no slower than the peer.
#include "anim/anim.h"
#include "anim/dobj.h"
#include "cgame/cg_main_services.h"
#include "cgame/cg_world.h"
#include "collision/collision.h"
#include "core/com_dobj.h"
#include "core/threads.h"
#include "host/os/os.h"
#include "platform/sys_main.h"
#include "ratio_report.h"
#include "script/scr_memorytree.h"
#include "script/scr_stringlist.h"
#include "tests/support/cg_arrays.h"
#include "tools/cm_builder.h"

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr int kEntities = 1024;
constexpr int kCommands = 128;
constexpr int kMaxFound = 1024;

struct Query
{
    float mins[3];
    float maxs[3];
};

struct World
{
    std::unique_ptr<CMB_Map> map;
    std::unique_ptr<CgArrays> arrays;
    XModel models[4]{};
    uint16_t boneName = 0;
    DObjAnimMat base{{0, 0, 0, 1}, {0, 0, 0}, 2};
    DObjModel_s lists[4]{};
    std::vector<Query> queries;
    std::unique_ptr<btDbvtBroadphase> peer;
    std::vector<btBroadphaseProxy*> proxies;
};

World* g_world;

// Collects the entity numbers of the proxies a box touches.
struct Collector : btBroadphaseAabbCallback
{
    std::vector<int>* found;
    bool process(const btBroadphaseProxy* proxy) override
    {
        found->push_back(static_cast<int>(reinterpret_cast<intptr_t>(proxy->m_clientObject)));
        return true;
    }
};

void Build(World* w)
{
    CMB_Description d;
    const float floorMins[3] = {-4096.0f, -3072.0f, -16.0f};
    const float floorMaxs[3] = {4096.0f, 3072.0f, 0.0f};
    CMB_AddBox(&d, floorMins, floorMaxs);
    w->map = CMB_Build(d);
    CMB_Install(w->map.get());
    w->arrays = std::make_unique<CgArrays>();
    cgArray = w->arrays->cg.get();
    cgCollWorldLocalClientNum = 0;
    CG_ClearEntityCollWorld(0);
    const float radii[4] = {8.0f, 20.0f, 48.0f, 120.0f};
    for (int m = 0; m < 4; ++m)
    {
        XModel& model = w->models[m];
        model.name = "bench_model";
        model.numBones = 1;
        model.numRootBones = 1;
        model.boneNames = &w->boneName;
        model.baseMat = &w->base;
        model.radius = radii[m];
        model.contents = m % 2 ? CONTENTS_SOLID : CONTENTS_BODY;
        w->lists[m] = {&model, 0, false};
    }
    std::mt19937 rng(1024);
    std::uniform_real_distribution<float> x(-4000.0f, 4000.0f);
    std::uniform_real_distribution<float> y(-3000.0f, 3000.0f);
    w->peer = std::make_unique<btDbvtBroadphase>();
    for (int n = 0; n < kEntities; ++n)
    {
        // The network entities, then client-only ones: 1,024 numbers among the 2,048.
        const int num = n < 768 ? n : 1024 + n;
        centity_s* cent =
            num < CG_MAX_ENTITIES ? &w->arrays->entities[num] : &w->arrays->fake[0][num - 1024].cent;
        cent->nextState.number = num;
        cent->nextState.eType = ET_GENERAL;
        cent->pose.origin[0] = x(rng);
        cent->pose.origin[1] = y(rng);
        cent->pose.origin[2] = static_cast<float>(rng() % 64);
        DObj_s* obj = Com_ClientDObjCreate(&w->lists[rng() % 4], 1, nullptr, num, 0);
        if (!obj)
        {
            std::printf("no animated object for entity %d\n", num);
            std::exit(1);
        }
        CG_LinkEntity(0, num);
        float mins[3];
        float maxs[3];
        float absMins[3];
        float absMaxs[3];
        CG_GetEntityDobjBounds(cent, obj, mins, maxs, absMins, absMaxs);
        w->proxies.push_back(w->peer->createProxy(
            btVector3(absMins[0], absMins[1], absMins[2]), btVector3(absMaxs[0], absMaxs[1], absMaxs[2]), 0,
            reinterpret_cast<void*>(static_cast<intptr_t>(num)), 1, -1, nullptr));
    }
    // The player crossing the world at running speed, turning now and then: each command's swept box,
    // 36 units across and 88 high, grown by 128 on each side.
    float pos[2] = {-3800.0f, -2600.0f};
    float yaw = 0.6f;
    for (int c = 0; c < kCommands; ++c)
    {
        if (c % 16 == 0)
            yaw += 0.35f * static_cast<float>(static_cast<int>(rng() % 5) - 2);
        const float step[2] = {60.0f * std::cos(yaw), 60.0f * std::sin(yaw)};
        Query q;
        for (int i = 0; i < 2; ++i)
        {
            const float from = pos[i];
            const float to = pos[i] + step[i];
            q.mins[i] = std::min(from, to) - 18.0f - 128.0f;
            q.maxs[i] = std::max(from, to) + 18.0f + 128.0f;
            pos[i] = to;
        }
        q.mins[2] = -128.0f;
        q.maxs[2] = 88.0f + 128.0f;
        w->queries.push_back(q);
    }
}

std::vector<int> Ours(const Query& q)
{
    int list[kMaxFound];
    const int count = CG_AreaEntities(q.mins, q.maxs, list, kMaxFound, -1);
    return std::vector<int>(list, list + count);
}

std::vector<int> Peer(const Query& q)
{
    std::vector<int> found;
    Collector collect;
    collect.found = &found;
    g_world->peer->aabbTest(btVector3(q.mins[0], q.mins[1], q.mins[2]),
                            btVector3(q.maxs[0], q.maxs[1], q.maxs[2]), collect);
    return found;
}

bool SameAnswers()
{
    size_t total = 0;
    for (size_t i = 0; i < g_world->queries.size(); ++i)
    {
        std::vector<int> a = Ours(g_world->queries[i]);
        std::vector<int> b = Peer(g_world->queries[i]);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b)
        {
            std::printf("query %zu: the sector tree finds %zu entities, Bullet %zu: no ratio is printed\n", i,
                        a.size(), b.size());
            return false;
        }
        total += a.size();
    }
    std::printf("all %zu queries agree (%zu entities found in all)\n", g_world->queries.size(), total);
    return total > 0;
}

void BM_SectorTree(benchmark::State& state)
{
    int list[kMaxFound];
    for (auto _ : state)
        for (const Query& q : g_world->queries)
            benchmark::DoNotOptimize(CG_AreaEntities(q.mins, q.maxs, list, kMaxFound, -1));
}

void BM_BulletDbvt(benchmark::State& state)
{
    std::vector<int> found;
    found.reserve(kMaxFound);
    Collector collect;
    collect.found = &found;
    for (auto _ : state)
        for (const Query& q : g_world->queries)
        {
            found.clear();
            g_world->peer->aabbTest(btVector3(q.mins[0], q.mins[1], q.mins[2]),
                                    btVector3(q.maxs[0], q.maxs[1], q.maxs[2]), collect);
            benchmark::DoNotOptimize(found.data());
        }
}
} // namespace

BENCHMARK(BM_SectorTree);
BENCHMARK(BM_BulletDbvt);

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    OSInit();
    Sys_RunStaticInitialisers();
    Sys_InitMainThread();
    SL_Init(SCRIPTINSTANCE_SERVER);
    MT_Init(SCRIPTINSTANCE_SERVER);
    XAnimInit();
    DObjInit();
    Com_InitDObj();
    static World world;
    g_world = &world;
    Build(&world);
    if (!SameAnswers())
        return 1;
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nspeed-up of the sector tree (peer time / tree time, same %d queries):\n", kCommands);
    reporter.PrintRatio("area queries vs btDbvtBroadphase::aabbTest", "BM_BulletDbvt", "BM_SectorTree",
                        "1.0 or more");
    // The broad phase's proxies are its callers' to give back; its destructor frees only its trees.
    for (btBroadphaseProxy* proxy : world.proxies)
        world.peer->destroyProxy(proxy, nullptr);
    world.proxies.clear();
    return 0;
}
