// The rigid-body library's sweep and prune (its update and the narrow-phase pair list it fills, as one
// physics step runs them) against Bullet's 32-bit axis sweep with its hashed pair cache, on the same boxes
// moving a little every step, 234 and 1,024 of them. No two end points are ever equal on an axis, so
// Bullet's inclusive overlap and our tie rule cannot differ; both must give the same pair set every step
// before any time is printed, and our steps must not allocate.
#include "alloc_count.h"
#include "ratio_report.h"

#include "physics/phys_collision.h"
#include "physics/phys_contact_manifold.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/rigid_body.h"
#include "support/phys_world.h"

#include <btBulletCollisionCommon.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
using sap_t = axis_aligned_sweep_and_prune;
using PairSet = std::set<std::pair<int, int>>;

// Frames of boxes played forward then backward, so that every step moves each box by at most a unit.
struct Motion
{
    static constexpr int FRAMES = 48;
    int boxes = 0;
    float extent = 0.0f;
    std::vector<float> frames; // frame, box, then min x y z and max x y z

    explicit Motion(int count) : boxes(count)
    {
        // The same density at both sizes: some two pairs for every three boxes.
        const int side = static_cast<int>(std::lround(96.0 * std::cbrt(count / 1024.0)));
        extent = static_cast<float>(side + 16);
        std::mt19937 rng(1234u + static_cast<unsigned>(count));
        std::uniform_int_distribution<int> cell(0, side);
        std::uniform_int_distribution<int> size(2, 9);
        std::uniform_int_distribution<int> nudge(-1, 1);
        // Every end point keeps a fraction of its own, k / (4 * count): no two are ever equal, and all the
        // values are exact in a float.
        const float unit = 1.0f / static_cast<float>(4 * count);
        std::vector<int> lo(static_cast<size_t>(count) * 3);
        std::vector<int> len(lo.size());
        for (size_t i = 0; i < lo.size(); ++i)
        {
            lo[i] = cell(rng);
            len[i] = size(rng);
        }
        frames.resize(static_cast<size_t>(FRAMES) * static_cast<size_t>(count) * 6);
        for (int f = 0; f < FRAMES; ++f)
        {
            for (int b = 0; b < count; ++b)
            {
                float* out = &frames[(static_cast<size_t>(f) * static_cast<size_t>(count) + static_cast<size_t>(b)) * 6];
                for (int axis = 0; axis < 3; ++axis)
                {
                    const size_t k = static_cast<size_t>(b) * 3 + static_cast<size_t>(axis);
                    out[axis] = static_cast<float>(lo[k]) + unit * static_cast<float>(2 * b + 1);
                    out[3 + axis] = static_cast<float>(lo[k] + len[k]) + unit * static_cast<float>(2 * b + 2);
                }
            }
            for (size_t i = 0; i < lo.size(); ++i)
                if (rng() % 3 == 0)
                    lo[i] = std::clamp(lo[i] + nudge(rng), 0, side);
        }
    }
    // The boxes of a step: frames 0 … FRAMES-1 and back again.
    const float* Step(long long step) const
    {
        const long long period = 2LL * (FRAMES - 1);
        long long f = step % period;
        if (f >= FRAMES)
            f = period - f;
        return &frames[static_cast<size_t>(f) * static_cast<size_t>(boxes) * 6];
    }
};

PhysTestWorldCounts WorldCounts()
{
    PhysTestWorldCounts counts;
    counts.contact_point_buffer = 1 << 17; // the sort's three arrays of 2,048 pointers each
    return counts;
}

// Ours: the library's sweep and prune over entries whose boxes are written each step as the entries'
// prologs write them, the step's collision memory and pair list lent as the broad phase lends them.
// One world for both sizes: its free contact-point buffer lends the sorts their scratch, and its broad
// phase the collision memory's record.
PhysTestWorld& World()
{
    static PhysTestWorld world(WorldCounts());
    return world;
}

struct Ours
{
    const Motion& motion;
    std::vector<unsigned char> pool = std::vector<unsigned char>(32u << 20);
    phys_memory_manager_new pmm;
    std::unique_ptr<sap_t> sap = std::make_unique<sap_t>();
    std::vector<broad_phase_info> entries;
    std::vector<unsigned char> step_memory = std::vector<unsigned char>(4u << 20);
    phys_collision_multithreaded::list_phys_collide_data list{};
    long long step = 0;

    explicit Ours(const Motion& m) : motion(m), entries(static_cast<size_t>(m.boxes))
    {
        pmm.set_buffer(pool.data(), static_cast<int>(pool.size()));
        sap->m_list_sap_node.m_pmm = &pmm;
        sap->g_bpi_list_phys_gjk_cache_info.m_pmm = &pmm;
        sap->m_list_active_pair.m_pmm = &pmm;
        sap->m_max_num_active_pairs = 1 << 20;
        g_axis_aligned_sweep_and_prune = sap.get();
        rigid_body* body = World().box(1.0f, math::Dir3(1.0f, 1.0f, 1.0f), math::Dir3(0.0f, 0.0f, 0.0f),
                                     math::Dir3(0.0f, 0.0f, 0.0f));
        SetBoxes(motion.Step(0));
        for (size_t i = 0; i < entries.size(); ++i)
        {
            entries[i].m_flags = BPB_FLAG_IS_BPI;
            entries[i].m_rb = body;
            entries[i].m_gjk_geom_id = static_cast<unsigned int>(i);
            aasap_add_node(&entries[i]);
        }
    }
    ~Ours() { g_axis_aligned_sweep_and_prune = nullptr; }

    void SetBoxes(const float* boxes)
    {
        for (broad_phase_info& e : entries)
        {
            e.m_aabb_min_whace = math::Dir3(boxes[0], boxes[1], boxes[2]);
            e.m_aabb_max_whace = math::Dir3(boxes[3], boxes[4], boxes[5]);
            boxes += 6;
        }
    }
    // One step; the number of pairs queued.
    int Step()
    {
        SetBoxes(motion.Step(step++));
        G_BPM->g_collision_memory_buffer.set(step_memory.data(), static_cast<int>(step_memory.size()));
        list.m_pcd_list.remove_all();
        G_BPM->g_list_phys_collide_data = &list;
        sap->update();
        int count = 0;
        for (phys_collision_pair* p = list.m_pcd_list.m_first; p; p = p->m_next_link)
            ++count;
        G_BPM->g_list_phys_collide_data = nullptr;
        G_BPM->g_collision_memory_buffer = phys_memory_heap{};
        return count;
    }
    PairSet Live() const
    {
        PairSet out;
        for (const sap_t::active_pair* p = sap->m_list_bpi_bpi; p; p = p->m_next)
        {
            const int a = static_cast<int>(static_cast<const broad_phase_info*>(p->m_p1->m_bpb) - entries.data());
            const int b = static_cast<int>(static_cast<const broad_phase_info*>(p->m_p2->m_bpb) - entries.data());
            out.insert({std::min(a, b), std::max(a, b)});
        }
        return out;
    }
    PairSet Queued() const
    {
        PairSet out;
        for (phys_collision_pair* p = list.m_pcd_list.m_first; p; p = p->m_next_link)
        {
            const int a = static_cast<int>(p->m_bpi1 - entries.data());
            const int b = static_cast<int>(p->m_bpi2 - entries.data());
            out.insert({std::min(a, b), std::max(a, b)});
        }
        return out;
    }
};

// The peer: Bullet's axis sweep on the same boxes, moved through setAabb and asked for its pairs.
struct Peer
{
    const Motion& motion;
    bt32BitAxisSweep3 sweep;
    std::vector<btBroadphaseProxy*> proxies;
    long long step = 0;

    explicit Peer(const Motion& m)
        : motion(m), sweep(btVector3(-8, -8, -8), btVector3(m.extent, m.extent, m.extent),
                           static_cast<unsigned int>(m.boxes) + 1, nullptr, true)
    {
        const float* boxes = motion.Step(0);
        for (int i = 0; i < m.boxes; ++i, boxes += 6)
            proxies.push_back(sweep.createProxy(btVector3(boxes[0], boxes[1], boxes[2]),
                                                btVector3(boxes[3], boxes[4], boxes[5]), BOX_SHAPE_PROXYTYPE,
                                                reinterpret_cast<void*>(static_cast<intptr_t>(i)),
                                                btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter,
                                                nullptr));
    }
    ~Peer()
    {
        for (btBroadphaseProxy* p : proxies)
            sweep.destroyProxy(p, nullptr);
    }
    int Step()
    {
        const float* boxes = motion.Step(step++);
        for (btBroadphaseProxy* p : proxies)
        {
            sweep.setAabb(p, btVector3(boxes[0], boxes[1], boxes[2]), btVector3(boxes[3], boxes[4], boxes[5]),
                          nullptr);
            boxes += 6;
        }
        sweep.calculateOverlappingPairs(nullptr);
        btBroadphasePairArray& pairs = sweep.getOverlappingPairCache()->getOverlappingPairArray();
        int count = 0;
        for (int i = 0; i < pairs.size(); ++i)
            count += pairs[i].m_pProxy0 != nullptr;
        return count;
    }
    PairSet Pairs()
    {
        PairSet out;
        btBroadphasePairArray& pairs = sweep.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < pairs.size(); ++i)
        {
            const int a = static_cast<int>(reinterpret_cast<intptr_t>(pairs[i].m_pProxy0->m_clientObject));
            const int b = static_cast<int>(reinterpret_cast<intptr_t>(pairs[i].m_pProxy1->m_clientObject));
            out.insert({std::min(a, b), std::max(a, b)});
        }
        return out;
    }
};

struct Size
{
    Motion motion;
    Ours ours{motion};
    Peer peer{motion};
    explicit Size(int boxes) : motion(boxes) {}
};

Size& Boxes234()
{
    static Size s(234);
    return s;
}
Size& Boxes1024()
{
    static Size s(1024);
    return s;
}

// Both sides over a whole back-and-forth of the motion: the same pairs every step.
bool Agree(Size& s, const char* label)
{
    long long total = 0;
    for (int i = 0; i < 2 * Motion::FRAMES; ++i)
    {
        s.ours.Step();
        s.peer.Step();
        const PairSet ours = s.ours.Queued();
        const PairSet live = s.ours.Live();
        const PairSet peer = s.peer.Pairs();
        if (ours != peer || live != peer)
        {
            std::fprintf(stderr, "%s: step %d: %zu pairs queued of %zu live, Bullet has %zu\n", label, i,
                         ours.size(), live.size(), peer.size());
            return false;
        }
        total += static_cast<long long>(ours.size());
    }
    std::printf("%s: the same pairs over %d steps, %.1f per step\n", label, 2 * Motion::FRAMES,
                static_cast<double>(total) / (2 * Motion::FRAMES));
    return total > 0;
}

bool NothingAllocates(Size& s, const char* label)
{
    constexpr int STEPS = 2 * Motion::FRAMES;
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < STEPS; ++i)
        s.ours.Step();
    g_counting = false;
    return bench::ReportAllocationsPerFrame(label, g_allocations, STEPS);
}

void RunOurs(benchmark::State& state, Size& (*size)())
{
    Size& s = size();
    int pairs = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pairs = s.ours.Step());
    state.counters["pairs"] = pairs;
}
void RunPeer(benchmark::State& state, Size& (*size)())
{
    Size& s = size();
    int pairs = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pairs = s.peer.Step());
    state.counters["pairs"] = pairs;
}
} // namespace

int main(int argc, char** argv)
{
    bench::Initialize(&argc, argv);
    World();
    if (!G_BPM || !g_physics_system)
    {
        std::fprintf(stderr, "the broad phase did not start\n");
        return 1;
    }
    if (!Agree(Boxes234(), "234 boxes") || !Agree(Boxes1024(), "1,024 boxes"))
        return 1;
    if (!bench::AllocationCountSeesTheHeap())
        return 1;
    if (!NothingAllocates(Boxes234(), "234-box steps") || !NothingAllocates(Boxes1024(), "1,024-box steps"))
        return 1;
    benchmark::RegisterBenchmark("BM_SapStep234", RunOurs, &Boxes234);
    benchmark::RegisterBenchmark("BM_BulletStep234", RunPeer, &Boxes234);
    benchmark::RegisterBenchmark("BM_SapStep1024", RunOurs, &Boxes1024);
    benchmark::RegisterBenchmark("BM_BulletStep1024", RunPeer, &Boxes1024);
    bench::SpreadReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratio to the peer over paired repetitions (per step):\n");
    reporter.PrintRatio("234 boxes: ours / Bullet's axis sweep", "BM_SapStep234", "BM_BulletStep234", "at most 1");
    reporter.PrintRatio("1,024 boxes: ours / Bullet's axis sweep", "BM_SapStep1024", "BM_BulletStep1024",
                        "at most 1");
    benchmark::Shutdown();
    return 0;
}
