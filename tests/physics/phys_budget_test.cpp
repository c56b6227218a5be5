// The largest configuration on this host: the requirements its plan lists, every pool filled to its count
// in an arena of the plan's size, and the largest scene run in that arena with the high-water mark of
// every buffer lent to the library (found by painting the buffer and looking for the highest byte that
// changed) under its budget.
//
// Units as the kit's scenes: z up, 10 units to the metre, gravity 98 units/s^2 down, 60 frames a second,
// the world's longest sub-step 1 s and 8 velocity iterations, as the game sets them.
#include "physics/phys_broad_phase.h"
#include "physics/phys_budget.h"
#include "physics/phys_collision.h"
#include "physics/phys_contact_manifold.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "support/phys_kit_env.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_ragdoll_chain.h"
#include "support/phys_test_vehicle.h"
#include "support/phys_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <vector>

namespace
{
using math::Dir3;

constexpr float kFrame = 1.0f / 60.0f;
const Dir3 kGravity(0.0f, 0.0f, -98.0f);
constexpr unsigned char kPaint = 0xA5;

void Paint(char* block, int size)
{
    std::memset(block, kPaint, static_cast<size_t>(size));
}
// One past the highest byte that is no longer the paint; 0 when none changed.
int HighWater(const char* block, int size)
{
    for (int i = size; i > 0; --i)
        if (static_cast<unsigned char>(block[i - 1]) != kPaint)
            return i;
    return 0;
}

// The game's arena for the library: the plan carved from one block of its sum, the broad phase and the
// world started in it, and the step's scratch taken from it after them, as the game takes it.
class BudgetArena
{
  public:
    BudgetArena()
    {
        m_planned = phys_budget_plan(&m_list) && m_pmm.calc_size(m_list);
        m_size = m_pmm.m_memory_buffer_size;
        const size_t alignment = static_cast<size_t>(std::max(m_pmm.m_memory_buffer_alignment, 16));
        m_block = static_cast<char*>(std::aligned_alloc(
            alignment, (static_cast<size_t>(m_size) + alignment - 1) / alignment * alignment));
        m_pmm.set_buffer(m_block, m_size);
        m_bpmi = phys_budget_broad_phase_info();
        m_pmi = phys_budget_mem_info();
        broad_phase_system_init(m_bpmi, m_pmm);
        phys_sys::phys_init(m_pmi, m_pmm);
        m_scratch = m_pmm.m_allocater.allocate(PHYS_BUDGET_STEP_SCRATCH_SIZE,
                                               PHYS_BUDGET_STEP_SCRATCH_ALIGNMENT, "step scratch");
        if (g_physics_system)
        {
            m_contact_points[0] = g_physics_system->m_contact_point_buffer_1.m_buffer_start;
            m_contact_points[1] = g_physics_system->m_contact_point_buffer_2.m_buffer_start;
        }
    }
    ~BudgetArena()
    {
        g_physics_system = nullptr;
        G_BPM = nullptr;
        g_axis_aligned_sweep_and_prune = nullptr;
        g_phys_proftimer_callbacks = phys_proftimer_callbacks{};
        g_phys_cpi_params_callback = nullptr;
        std::free(m_block);
    }
    BudgetArena(const BudgetArena&) = delete;
    BudgetArena& operator=(const BudgetArena&) = delete;

    bool started() const { return m_planned && G_BPM && g_physics_system && m_scratch; }
    int left() const
    {
        return static_cast<int>(m_pmm.m_allocater.m_buffer_end - m_pmm.m_allocater.m_buffer_cur);
    }

    phys_memory_pool_info_list m_list;
    phys_memory_manager_new m_pmm;
    phys_mem_info m_pmi;
    broad_phase_memory_info m_bpmi;
    bool m_planned = false;
    int m_size = 0;
    char* m_block = nullptr;
    char* m_scratch = nullptr;
    char* m_contact_points[2] = {};
};

// The requirements in the plan's order, each with the count the largest configuration gives it and, for
// a pool, how to take one more of its slots.
struct Requirement
{
    const char* name;
    int count;
    std::function<bool()> take; // empty for a single block
    int budget = 0;             // a block sized by its budget: its bytes
};

TEST(Budget, EveryPoolFillsToItsCountInAnArenaOfThePlansSize)
{
    BudgetArena arena;
    ASSERT_TRUE(arena.started());
    EXPECT_EQ(arena.m_size, phys_budget_arena_size());
    EXPECT_EQ(arena.m_pmm.m_memory_buffer_alignment, 16);

    std::vector<rigid_body*> bodies;
    rigid_body* env = phys_sys::get_environment_rigid_body();
    auto body = [&bodies](size_t i) { return bodies[i % bodies.size()]; };
    int contact_pair = 0; // walks the pairs (i, j), i < j, of the bodies
    auto next_contact = [&]()
    {
        const int n = static_cast<int>(bodies.size());
        int k = contact_pair++;
        for (int i = 0; i < n; ++i)
        {
            if (k < n - 1 - i)
                return phys_sys::create_rbc_contact(bodies[static_cast<size_t>(i)],
                                                    bodies[static_cast<size_t>(i + 1 + k)], 0) != nullptr;
            k -= n - 1 - i;
        }
        return false;
    };
    size_t joint = 0;
    axis_aligned_sweep_and_prune* sap = g_axis_aligned_sweep_and_prune;
    const Requirement requirements[] = {
        {"broad-phase record", 1, {}},
        {"GJK cache records", PHYS_BUDGET_GJK_CACHE_RECORDS,
         [] { return G_BPM->g_phys_gjk_cache_system.m_list_phys_gjk_cache_info_internal.add(0, nullptr); }},
        {"broad-phase entries", PHYS_BUDGET_BROAD_PHASE_ENTRIES,
         [] { return create_broad_phase_info() != nullptr; }},
        {"broad-phase groups", PHYS_BUDGET_BROAD_PHASE_GROUPS,
         [] { return create_broad_phase_group() != nullptr; }},
        {"forced pairs", PHYS_BUDGET_FORCED_PAIRS,
         [] { return create_broad_phase_collision_pair() != nullptr; }},
        {"sweep and prune", 1, {}},
        {"sweep-and-prune nodes", PHYS_BUDGET_SAP_NODES,
         [sap] { return sap->m_list_sap_node.add(0, nullptr); }},
        {"pair GJK caches", PHYS_BUDGET_SAP_ACTIVE_PAIRS,
         [sap] { return sap->g_bpi_list_phys_gjk_cache_info.add(0, nullptr); }},
        {"sweep-and-prune pairs", PHYS_BUDGET_SAP_ACTIVE_PAIRS,
         [sap] { return sap->m_list_active_pair.add(0, nullptr); }},
        {"world", 1, {}},
        {"user bodies", PHYS_BUDGET_USER_RIGID_BODIES,
         [] { return phys_sys::create_user_rigid_body(0) != nullptr; }},
        {"bodies", PHYS_BUDGET_RIGID_BODIES,
         [&bodies]
         {
             rigid_body* rb = phys_sys::create_rigid_body(0);
             if (rb)
                 bodies.push_back(rb);
             return rb != nullptr;
         }},
        {"contacts", PHYS_BUDGET_CONTACTS, next_contact},
        {"contact points 1", 1, {}, PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE},
        {"contact points 2", 1, {}, PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE},
        {"point joints", PHYS_BUDGET_POINTS,
         [&] { return phys_sys::create_rbc_point(body(joint++), env, 0); }},
        {"hinges", PHYS_BUDGET_HINGES, [&] { return phys_sys::create_rbc_hinge(body(joint++), env, 0); }},
        {"distance joints", PHYS_BUDGET_DISTANCES,
         [&] { return phys_sys::create_rbc_dist(body(joint++), env, 0); }},
        {"ragdoll joints", PHYS_BUDGET_RAGDOLLS,
         [&] { return phys_sys::create_rbc_ragdoll(body(joint++), env, 0); }},
        {"wheels", PHYS_BUDGET_WHEELS, [&] { return phys_sys::create_rbc_wheel(body(joint++), env, 0); }},
        {"custom orientations", PHYS_BUDGET_CUSTOM_ORIENTATIONS,
         [&] { return phys_sys::create_rbc_custom_orientation(body(joint++), env, 0); }},
        {"custom paths", PHYS_BUDGET_CUSTOM_PATHS,
         [&] { return phys_sys::create_rbc_custom_path(body(joint++), env, 0); }},
        {"angular actuators", PHYS_BUDGET_ANGULAR_ACTUATORS,
         [&] { return phys_sys::create_rbc_angular_actuator(body(joint++), env, 0); }},
        {"uprights", PHYS_BUDGET_UPRIGHTS,
         [&] { return phys_sys::create_rbc_upright(body(joint++), env, 0); }},
        {"step scratch", 1, {}, PHYS_BUDGET_STEP_SCRATCH_SIZE},
    };
    ASSERT_EQ(arena.m_list.m_list_pmpi_count, static_cast<int>(std::size(requirements)));

    std::printf("%-24s %10s %6s %6s %10s\n", "requirement", "slot", "align", "count", "bytes");
    long long sum = 0;
    for (int i = 0; i < arena.m_list.m_list_pmpi_count; ++i)
    {
        const phys_memory_pool_info& info = arena.m_list.m_list_pmpi[i];
        const Requirement& r = requirements[i];
        const long long bytes = static_cast<long long>(info.m_object_size) * info.m_object_count;
        std::printf("%-24s %10d %6d %6d %10lld\n", r.name, info.m_object_size, info.m_object_alignment,
                    info.m_object_count, bytes);
        sum += bytes;
        SCOPED_TRACE(r.name);
        EXPECT_EQ(info.m_object_count, r.count);
        EXPECT_EQ(info.m_is_memory_pool, static_cast<bool>(r.take));
        if (r.budget)
        {
            EXPECT_EQ(info.m_object_size, r.budget);
        }
        if (!r.take)
            continue;
        EXPECT_EQ(info.m_object_alignment, PHYS_SLOT_ALIGNMENT);
        int taken = 0;
        while (taken < r.count && r.take())
            ++taken;
        EXPECT_EQ(taken, r.count);
    }
    std::printf("%-24s %10s %6d %6s %10d\n", "arena", "", arena.m_pmm.m_memory_buffer_alignment, "",
                arena.m_size);
    // Every pool at its count leaves the arena full: the plan's sum is what the pools, the world and the
    // scratch take, with nothing lost between them.
    EXPECT_GE(arena.m_size, sum);
    EXPECT_LT(arena.left(), PHYS_SLOT_ALIGNMENT);
    EXPECT_EQ(phys_sys::create_rigid_body(0), nullptr);
}

// The largest scene built from what the library has: a pile of boxes, spheres and columns dropped onto
// the ground, doors hinged to the world and swung, ropes of distance joints and chains of point joints
// hanging from it, ragdoll chains dropped onto the pile and others hung from the world with a servo at
// every joint, and test vehicles, one for each orientation keeper, driven hard round circles into each
// other, and path followers trailing user bodies that carry their paths; every body of the pool in use.
class LargestScene
{
  public:
    static constexpr int kDoors = 16;
    static constexpr int kRopes = 4;
    static constexpr int kRopeLinks = PHYS_BUDGET_DISTANCES / kRopes;
    static constexpr int kChains = 4;
    static constexpr int kChainLinks = PHYS_BUDGET_POINTS / kChains;
    static constexpr int kVehicles = PHYS_BUDGET_CUSTOM_ORIENTATIONS;
    // Hung ragdoll chains have a joint for every bone, dropped ones one fewer; between them every ragdoll
    // joint and every servo is in use.
    static constexpr int kRagdolls = 8;
    static constexpr int kRagdollJoints = PHYS_BUDGET_RAGDOLLS / kRagdolls;
    static_assert(kRagdollJoints * kRagdolls == PHYS_BUDGET_RAGDOLLS &&
                  PHYS_BUDGET_ANGULAR_ACTUATORS == PHYS_BUDGET_RAGDOLLS);
    static constexpr int kRagdollBones = kRagdolls / 2 * (2 * kRagdollJoints + 1);
    static constexpr int kFollowers = PHYS_BUDGET_CUSTOM_PATHS;
    static_assert(kFollowers <= PHYS_BUDGET_USER_RIGID_BODIES);
    static constexpr int kPile = PHYS_BUDGET_RIGID_BODIES - kDoors - kRopes * kRopeLinks -
                                 kChains * kChainLinks - kVehicles - kRagdollBones - kFollowers;

    // Without ragdolls their bodies go to the pile, the heaviest load on the collision's buffers.
    LargestScene(BudgetArena& arena, bool ragdolls)
        : m_arena(arena), m_ragdolls_on(ragdolls), m_pile(ragdolls ? kPile : kPile + kRagdollBones)
    {
        for (int k = 0; k < kColumnPoints; ++k)
        {
            const float a = 6.2831853f * static_cast<float>(k % 8) / 8.0f;
            m_column_points[k] = Dir3(5.0f * std::cos(a), 5.0f * std::sin(a), k < 8 ? -5.0f : 5.0f);
        }
        s_scene = this;
        PhysKitInstall(&m_environment);
        phys_sys::set_collision_callback(Collide);
        phys_sys::set_max_delta_t(1.0f);
        phys_sys::set_v_tol(8);
    }
    ~LargestScene()
    {
        s_scene = nullptr;
        phys_collision_multithreaded::g_manifold_scratch_watch = nullptr;
    }
    LargestScene(const LargestScene&) = delete;
    LargestScene& operator=(const LargestScene&) = delete;

    bool build()
    {
        rigid_body* env = phys_sys::get_environment_rigid_body();
        // The pile: layers of 5 x 5, boxes, spheres and eight-sided columns in turn, 12 apart, falling
        // onto each other.
        for (int i = 0; i < m_pile; ++i)
        {
            const int layer = i / 25;
            const Dir3 pos(12.0f * static_cast<float>(i % 5) + 0.7f * static_cast<float>(layer % 2),
                           12.0f * static_cast<float>((i / 5) % 5), 8.0f + 12.0f * static_cast<float>(layer));
            rigid_body* rb = body(10.0f, Dir3(10.0f, 10.0f, 10.0f), pos);
            if (!rb)
                return false;
            phys_gjk_geom* shape = nullptr;
            if (i % 3 == 0)
                shape = &m_boxes.emplace_back(Dir3(5, 5, 5));
            else if (i % 3 == 1)
                shape = &m_spheres.emplace_back(5.0f);
            else
                shape = &m_columns.emplace_back(m_column_points, kColumnPoints);
            if (!entry(rb, shape))
                return false;
        }
        // Doors of 40 x 4 x 80, hinged along an edge to the world clear of the ground, swung hard.
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        for (int i = 0; i < kDoors; ++i)
        {
            const Dir3 hinge(-400.0f + 100.0f * static_cast<float>(i % 8),
                             200.0f + 100.0f * static_cast<float>(i / 8), 50.0f);
            rigid_body* door = body(20.0f, Dir3(40.0f, 4.0f, 80.0f), hinge + Dir3(20.0f, 0.0f, 0.0f));
            if (!door)
                return false;
            const float spin = (i % 2) ? 12.0f : -12.0f;
            door->m_a_vel = Dir3(0.0f, 0.0f, spin);
            door->m_t_vel = Dir3(0.0f, 20.0f * spin, 0.0f);
            rigid_body_constraint_hinge* h = phys_sys::create_rbc_hinge(door, env, 0);
            if (!h || !entry(door, &m_boxes.emplace_back(Dir3(20.0f, 2.0f, 40.0f))))
                return false;
            h->set(Dir3(-20.0f, 0.0f, 0.0f), hinge, z, z, x, x, -0.5f, 0.5f, 20000.0f);
        }
        // Ropes and chains released level from a hook of the world: links of 8 x 2 x 2 joined end to
        // end, a rope's ends kept within 10 of each other (1 apart at the start), a chain's joined.
        for (int r = 0; r < kRopes + kChains; ++r)
        {
            const bool rope = r < kRopes;
            const int links = rope ? kRopeLinks : kChainLinks;
            const float pitch = rope ? 9.0f : 8.0f;
            const Dir3 hook(-300.0f + 60.0f * static_cast<float>(r), -200.0f, 400.0f);
            const Dir3 front(-4.0f, 0.0f, 0.0f);
            const Dir3 back(4.0f, 0.0f, 0.0f);
            rigid_body* above = env;
            for (int k = 0; k < links; ++k)
            {
                rigid_body* link = body(2.0f, Dir3(8.0f, 2.0f, 2.0f),
                                        hook + Dir3(4.0f + pitch * static_cast<float>(k), 0.0f, 0.0f));
                if (!link)
                    return false;
                const Dir3 at_above = above == env ? hook : back;
                if (rope)
                {
                    rigid_body_constraint_distance* d = phys_sys::create_rbc_dist(link, above, 0);
                    if (!d)
                        return false;
                    d->set(front, at_above, 0.0f, 10.0f);
                }
                else
                {
                    rigid_body_constraint_point* p = phys_sys::create_rbc_point(link, above, 0);
                    if (!p)
                        return false;
                    p->set(front, at_above);
                }
                above = link;
            }
        }
        for (int c = 0; m_ragdolls_on && c < kRagdolls; ++c)
        {
            const bool hang = c % 2 == 0;
            PhysRagdollChainDesc desc;
            desc.bones = hang ? kRagdollJoints : kRagdollJoints + 1;
            desc.hang = hang;
            desc.stable_min_contact_count = hang ? 0 : 1;
            desc.damp_k = 300.0f;
            desc.geom_id_base = 0x5A000000u + 0x100u * static_cast<unsigned int>(c);
            desc.frame.x = Dir3(0.0f, 0.0f, -1.0f);
            desc.frame.y = Dir3(0.0f, 1.0f, 0.0f);
            desc.frame.z = Dir3(1.0f, 0.0f, 0.0f);
            desc.frame.w = hang ? Dir3(200.0f, -200.0f + 40.0f * static_cast<float>(c), 300.0f)
                                : Dir3(-40.0f, 5.0f + 12.0f * static_cast<float>(c),
                                       70.0f + 15.0f * static_cast<float>(c));
            PhysRagdollChain& chain = m_ragdolls.emplace_back(desc);
            if (!chain.build())
                return false;
            // Every joint, the hanger too, a servo holding the chain straight.
            for (int j = hang ? -1 : 0; j + 1 < chain.bones(); ++j)
            {
                rigid_body* b1 = j < 0 ? env : chain.bone(j);
                rigid_body_constraint_angular_actuator* servo =
                    phys_sys::create_rbc_angular_actuator(b1, chain.bone(j + 1), 0);
                if (!servo)
                    return false;
                servo->set(500.0f, PHYS_IDENTITY_MATRIX);
            }
        }
        // Followers, weightless, 150 above the ground, each led along the path its user body carries.
        for (int i = 0; i < kFollowers; ++i)
        {
            math::Mat43& carried = m_carried[i];
            carried = PHYS_IDENTITY_MATRIX;
            carried.w = Dir3(-400.0f, 100.0f + 20.0f * static_cast<float>(i), 150.0f);
            user_rigid_body* carrier = phys_sys::create_user_rigid_body(0);
            rigid_body* led = body(2.0f, Dir3(2.0f, 1.0f, 0.5f), toDir3(carried.w));
            if (!carrier || !led)
                return false;
            carrier->set(&carried);
            led->m_gravity_acc_vec = math::Dir3_Zero();
            rigid_body_constraint_custom_path* path = phys_sys::create_rbc_custom_path(led, carrier, 0);
            if (!path)
                return false;
            path->m_urb = carrier;
            path->m_path_mat = carried;
            path->b1_r_loc = math::Dir3_Zero();
        }
        for (int i = 0; i < kVehicles; ++i)
        {
            PhysTestVehicleParams params;
            params.position =
                Dir3(-250.0f + 100.0f * static_cast<float>(i % 5),
                     -400.0f - 100.0f * static_cast<float>(i / 5), PhysTestVehicle::RestHeight());
            params.geom_id = 0x1000u + static_cast<unsigned int>(i);
            if (!PhysTestVehicleBuild(&m_vehicles.emplace_back(), params))
                return false;
            m_vehicles.back().KeepUpright(true);
        }
        const int joints = m_ragdolls_on ? PHYS_BUDGET_RAGDOLLS : 0;
        return phys_sys::get_rigid_body_alloc_count() == PHYS_BUDGET_RIGID_BODIES &&
               phys_sys::get_rbc_ragdoll_alloc_count() == joints &&
               phys_sys::get_rbc_angular_actuator_alloc_count() == joints &&
               phys_sys::get_rbc_custom_path_alloc_count() == PHYS_BUDGET_CUSTOM_PATHS;
    }

    // Runs the frames with every lent buffer painted first, and keeps each one's high-water mark.
    void run(int frames)
    {
        for (char* block : m_arena.m_contact_points)
            Paint(block, PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE);
        Paint(m_arena.m_scratch, PHYS_BUDGET_STEP_SCRATCH_SIZE);
        phys_collision_multithreaded::g_manifold_scratch_watch = WatchPairScratch;
        for (int frame = 0; frame < frames; ++frame)
        {
            // The carriers drive along x, swinging their headings.
            const float heading = 0.5f * std::sin(0.02f * static_cast<float>(frame));
            for (math::Mat43& carried : m_carried)
            {
                carried.x = Dir3(std::cos(heading), std::sin(heading), 0.0f);
                carried.y = Dir3(-std::sin(heading), std::cos(heading), 0.0f);
                carried.w.v.x += 0.5f;
            }
            if (frame == 30)
            {
                for (size_t i = 0; i < m_vehicles.size(); ++i)
                {
                    m_vehicles[i].Drive(50.0f, 1.0f);
                    m_vehicles[i].Steer(i % 2 ? 0.3f : -0.3f);
                }
            }
            phys_sys::solver_memory_buffer_set(m_arena.m_scratch, PHYS_BUDGET_STEP_SCRATCH_SIZE);
            phys_sys::phys_frame_advance(kFrame);
            phys_sys::solver_memory_buffer_nullify();
            m_most_contacts = std::max(m_most_contacts, phys_sys::get_rbc_contact_alloc_count());
        }
        phys_collision_multithreaded::g_manifold_scratch_watch = nullptr;
        for (const char* block : m_arena.m_contact_points)
            m_contact_point_mark =
                std::max(m_contact_point_mark, HighWater(block, PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE));
        m_step_scratch_mark = HighWater(m_arena.m_scratch, PHYS_BUDGET_STEP_SCRATCH_SIZE);
    }

    int m_contact_point_mark = 0;
    int m_step_scratch_mark = 0;
    int m_pair_scratch_mark = 0;
    int m_most_contacts = 0;

  private:
    rigid_body* body(float mass, const Dir3& sides, const Dir3& pos)
    {
        return PhysTestWorld::box(mass, sides, pos, kGravity);
    }
    bool entry(rigid_body* rb, phys_gjk_geom* shape)
    {
        broad_phase_info* bpi = PhysKitAddEntry(rb, shape, m_next_geom_id++);
        if (!bpi)
            return false;
        aasap_add_node(bpi);
        return bpi->m_sap_node != nullptr;
    }

    // The collision callback of the game: the broad phase in the same scratch the solver is lent.
    static void Collide() { broad_phase_process(s_scene->m_arena.m_scratch, PHYS_BUDGET_STEP_SCRATCH_SIZE); }
    static void WatchPairScratch(char* scratch, int size, bool done)
    {
        if (!done)
            Paint(scratch, size);
        else
            s_scene->m_pair_scratch_mark = std::max(s_scene->m_pair_scratch_mark, HighWater(scratch, size));
    }

    static LargestScene* s_scene;
    BudgetArena& m_arena;
    bool m_ragdolls_on;
    int m_pile;
    PhysKitEnvironment m_environment;
    std::deque<PhysKitBox> m_boxes;
    std::deque<PhysKitSphere> m_spheres;
    std::deque<PhysTestVehicle> m_vehicles;
    std::deque<PhysRagdollChain> m_ragdolls;
    math::Mat43 m_carried[kFollowers];
    static constexpr int kColumnPoints = 16;
    Dir3 m_column_points[kColumnPoints];
    std::deque<PhysKitHull> m_columns;
    unsigned int m_next_geom_id = 1;
};
LargestScene* LargestScene::s_scene = nullptr;

TEST(Budget, TheLargestSceneKeepsEveryBufferUnderItsBudget)
{
    for (const bool ragdolls : {true, false})
    {
        SCOPED_TRACE(ragdolls ? "with ragdolls" : "the pile in their place");
        BudgetArena arena;
        ASSERT_TRUE(arena.started());
        LargestScene scene(arena, ragdolls);
        ASSERT_TRUE(scene.build());
        scene.run(600);
        // The scene stays within the configuration whose budgets it proves.
        EXPECT_LE(scene.m_most_contacts, PHYS_BUDGET_CONTACTS);

        struct Mark
        {
            const char* name;
            int mark;
            int budget;
        };
        const Mark marks[] = {
            {"contact points (each)", scene.m_contact_point_mark, PHYS_BUDGET_CONTACT_POINT_BUFFER_SIZE},
            {"step scratch", scene.m_step_scratch_mark, PHYS_BUDGET_STEP_SCRATCH_SIZE},
            {"pair scratch", scene.m_pair_scratch_mark, PHYS_CONTACT_MANIFOLD_SCRATCH_SIZE},
        };
        std::printf("%-24s %10s %10s  (%s; most contacts %d of %d)\n", "buffer", "high water", "budget",
                    ragdolls ? "with ragdolls" : "the pile in their place", scene.m_most_contacts,
                    PHYS_BUDGET_CONTACTS);
        for (const Mark& m : marks)
        {
            std::printf("%-24s %10d %10d\n", m.name, m.mark, m.budget);
            EXPECT_GT(m.mark, 0) << m.name;
            EXPECT_LT(m.mark, m.budget) << m.name;
        }
    }
}
} // namespace
