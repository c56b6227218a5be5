// A fixed rigid-body scene stepped through a fixed list of varied frame times, every frame's state hashed:
// the same bits on every processor, with every variant of the C library's maths, in every build, and
// wherever the world's buffer lies.
//
// The scene, on the kit's ground (z up, 10 units to the metre, gravity 98 units/s^2 down): a pile of boxes
// and spheres dropped onto each other, a door hinged to the world and swung against its stops, a rope of
// distance joints hung from the world by a point joint, released level, a ten-bone ragdoll chain dropped
// with its neighbours twisting and swinging apart, and the test vehicle, kept
// upright, driven round a circle, then hard enough to slide its tyres, braked, and steered the other way.
// The world keeps its own longest sub-step, so the longest frames are split, and takes the game's 8
// velocity iterations.
#include "physics/phys_broad_phase.h"
#include "physics/phys_sweep_and_prune.h"
#include "physics/physics_system.h"
#include "support/heap_count.h"
#include "support/phys_kit_env.h"
#include "support/phys_kit_shapes.h"
#include "support/phys_ragdoll_chain.h"
#include "support/phys_test_vehicle.h"
#include "support/phys_world.h"
#include "tests/determinism/det_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace
{
using math::Dir3;

const Dir3 kGravity(0.0f, 0.0f, -98.0f);
// Frames of a game running unevenly; 1/15 s is longer than the world's longest sub-step.
constexpr float kFrameTimes[] = {1.0f / 60.0f, 1.0f / 50.0f, 1.0f / 30.0f, 1.0f / 60.0f, 1.0f / 40.0f,
                                 1.0f / 15.0f, 1.0f / 90.0f, 1.0f / 20.0f, 1.0f / 60.0f, 1.0f / 45.0f};
constexpr int kFrames = 600;
// The hash of the 600 frames; a change that moves any state by one unit in the last place changes it. A
// change to the library that moves the scene on purpose stores the new value the failure prints.
constexpr uint64_t kSceneHash = 0x97bc34a1d6efdd78ull;

constexpr int kChainBones = 10;

PhysTestWorldCounts SceneCounts()
{
    PhysTestWorldCounts c;
    c.bodies = 32;
    c.contacts = 64;
    c.contact_point_buffer = 65536;
    c.points = 2;
    c.hinges = 1;
    c.dists = 8;
    c.entries = 24;
    c.sap_nodes = 24;
    c.sap_pairs = 96;
    c.gjk_cache_records = 192;
    c.wheels = PhysTestVehicle::kWheels;
    c.custom_orientations = 1;
    PhysRagdollChainAddCounts(&c, kChainBones);
    return c;
}

// The chain lies along x, 25 above the ground, its bones' x axes pointing down.
PhysRagdollChainDesc ChainDesc()
{
    PhysRagdollChainDesc desc;
    desc.bones = kChainBones;
    desc.frame.x = Dir3(0.0f, 0.0f, -1.0f);
    desc.frame.y = Dir3(0.0f, 1.0f, 0.0f);
    desc.frame.z = Dir3(1.0f, 0.0f, 0.0f);
    desc.frame.w = Dir3(-60.0f, 200.0f, 25.0f);
    desc.damp_k = 300.0f;
    return desc;
}

// The world of PhysTestWorld, its buffer and the solver's scratch moved offset bytes into blocks of the
// scene's own, so that two runs can lay the same world out at different addresses.
class DetPhysScene
{
  public:
    static constexpr int kPileBoxes = 8;
    static constexpr int kPileSpheres = 4;
    static constexpr int kRopeLinks = 6;
    static constexpr size_t kQueryLog = 1 << 16;

    explicit DetPhysScene(size_t offset) : m_world(SceneCounts(), false), m_chain(ChainDesc())
    {
        m_arena_size = m_world.m_pmm.m_memory_buffer_size;
        m_scratch_size = m_world.m_scratch_size;
        m_arena.reset(
            static_cast<char*>(std::aligned_alloc(64, Rounded(static_cast<size_t>(m_arena_size) + offset))));
        m_scratch.reset(static_cast<char*>(
            std::aligned_alloc(64, Rounded(static_cast<size_t>(m_scratch_size) + offset))));
        m_arena_at = m_arena.get() + offset;
        m_scratch_at = m_scratch.get() + offset;
        // The environment logs every query; room for a long run is made before any frame.
        m_environment.m_query_min.reserve(kQueryLog);
        m_environment.m_query_max.reserve(kQueryLog);
        m_environment.m_query_flags.reserve(kQueryLog);
    }
    DetPhysScene(const DetPhysScene&) = delete;
    DetPhysScene& operator=(const DetPhysScene&) = delete;

    // Starts the world in the moved buffer and builds the scene; false when something did not fit.
    bool start()
    {
        m_world.m_pmm.set_buffer(m_arena_at, m_arena_size);
        m_world.start();
        PhysKitInstall(&m_environment);
        phys_sys::set_v_tol(8);
        return build();
    }

    void frame(int index)
    {
        drive(index);
        phys_sys::solver_memory_buffer_set(m_scratch_at, m_scratch_size);
        phys_sys::phys_frame_advance(kFrameTimes[static_cast<size_t>(index) % std::size(kFrameTimes)]);
        phys_sys::solver_memory_buffer_nullify();
    }

    void hash(DetHash* h) const
    {
        for (int i = 0; i < m_body_count; ++i)
        {
            const rigid_body* rb = m_bodies[i];
            for (const Dir3* d : {&rb->m_mat.x, &rb->m_mat.y, &rb->m_mat.z})
                Vector(h, d->v);
            Vector(h, rb->m_mat.w.v);
            Vector(h, rb->m_t_vel.v);
            Vector(h, rb->m_a_vel.v);
            h->Int(static_cast<int32_t>(rb->m_flags));
        }
        for (const rigid_body_constraint_wheel* w : m_vehicle.wheels)
        {
            h->Float(w->m_wheel_vel);
            h->Float(w->m_wheel_fwd);
            h->Float(w->m_wheel_pos);
            h->Float(w->m_wheel_displaced_center_dist);
            h->Float(w->m_wheel_normal_force);
            h->Int(static_cast<int32_t>(w->m_wheel_state));
            h->Int(static_cast<int32_t>(w->m_wheel_flags));
        }
        h->Float(m_hanger->m_stress);
    }

    int asleep() const
    {
        int n = 0;
        for (int i = 0; i < m_body_count; ++i)
            n += (m_bodies[i]->m_flags & RB_FLAG_ASLEEP) != 0;
        return n;
    }

  private:
    static size_t Rounded(size_t bytes) { return (bytes + 63) / 64 * 64; }
    static void Vector(DetHash* h, const Float4& v)
    {
        h->Float(v.x);
        h->Float(v.y);
        h->Float(v.z);
    }

    rigid_body* body(float mass, const Dir3& sides, const Dir3& pos)
    {
        rigid_body* rb = m_body_count < kMaxBodies ? m_world.box(mass, sides, pos, kGravity) : nullptr;
        if (rb)
            m_bodies[m_body_count++] = rb;
        return rb;
    }
    bool entry(rigid_body* rb, phys_gjk_geom* shape)
    {
        broad_phase_info* bpi = PhysKitAddEntry(rb, shape, static_cast<unsigned int>(m_body_count));
        if (!bpi)
            return false;
        aasap_add_node(bpi);
        return bpi->m_sap_node != nullptr;
    }

    // The vehicle's inputs by frame.
    void drive(int index)
    {
        PhysTestVehicle& v = m_vehicle;
        switch (index)
        {
        case 60:
            v.Drive(10.0f, 0.002f);
            v.Steer(0.3f);
            break;
        case 240:
            v.Drive(50.0f, 1.0f);
            break;
        case 330:
            v.Steer(0.0f);
            v.Brake(0.5f);
            break;
        case 450:
            v.Drive(10.0f, 0.002f);
            v.Steer(-0.3f);
            break;
        default:
            break;
        }
    }

    bool build()
    {
        rigid_body* env = phys_sys::get_environment_rigid_body();
        // Two columns of three, each body a little off the one below, so that they topple into a pile.
        for (int i = 0; i < kPileBoxes + kPileSpheres; ++i)
        {
            const float level = static_cast<float>(i / 4);
            const Dir3 pos(12.0f * static_cast<float>(i % 2) + 1.5f * level,
                           12.0f * static_cast<float>((i / 2) % 2), 6.0f + 11.0f * level);
            rigid_body* rb = body(10.0f, Dir3(10.0f, 10.0f, 10.0f), pos);
            if (!rb)
                return false;
            if (i % 3 == 2)
            {
                if (!entry(rb, &m_spheres[i / 3]))
                    return false;
            }
            else if (!entry(rb, &m_boxes[i - i / 3]))
                return false;
            rb->m_a_vel = Dir3(0.1f * level, -0.2f * level, 0.05f * static_cast<float>(i));
        }
        // The door: 40 x 4 x 80, its edge hinged to the world clear of the ground, swung hard.
        const Dir3 z(0.0f, 0.0f, 1.0f);
        const Dir3 x(1.0f, 0.0f, 0.0f);
        const Dir3 edge(-150.0f, 0.0f, 50.0f);
        rigid_body* door = body(20.0f, Dir3(40.0f, 4.0f, 80.0f), edge + Dir3(20.0f, 0.0f, 0.0f));
        if (!door || !entry(door, &m_door_shape))
            return false;
        door->m_a_vel = Dir3(0.0f, 0.0f, 12.0f);
        door->m_t_vel = Dir3(0.0f, 240.0f, 0.0f);
        rigid_body_constraint_hinge* hinge = phys_sys::create_rbc_hinge(door, env, 0);
        if (!hinge)
            return false;
        hinge->set(Dir3(-20.0f, 0.0f, 0.0f), edge, z, z, x, x, -0.5f, 0.5f, 20000.0f);
        // The rope: links of 8 x 2 x 2 end to end, 1 apart, each kept within 10 of the one before; the
        // first hangs from the world's hook by a point joint.
        const Dir3 hook(150.0f, 0.0f, 200.0f);
        const Dir3 front(-4.0f, 0.0f, 0.0f);
        const Dir3 back(4.0f, 0.0f, 0.0f);
        rigid_body* before = env;
        for (int k = 0; k < kRopeLinks; ++k)
        {
            rigid_body* link =
                body(2.0f, Dir3(8.0f, 2.0f, 2.0f), hook + Dir3(4.0f + 9.0f * static_cast<float>(k), 0, 0));
            if (!link)
                return false;
            if (k == 0)
            {
                m_hanger = phys_sys::create_rbc_point(link, env, 0);
                if (!m_hanger)
                    return false;
                m_hanger->set(front, hook);
            }
            else
            {
                rigid_body_constraint_distance* d = phys_sys::create_rbc_dist(link, before, 0);
                if (!d)
                    return false;
                d->set(front, back, 0.0f, 10.0f);
            }
            before = link;
        }
        if (m_body_count + kChainBones > kMaxBodies || !m_chain.build())
            return false;
        for (int i = 0; i < kChainBones; ++i)
        {
            rigid_body* bone = m_chain.bone(i);
            const float side = i % 2 == 0 ? 1.0f : -1.0f;
            bone->m_a_vel = bone->m_mat.z * (3.0f * side) + bone->m_mat.y * (4.0f * side);
            m_bodies[m_body_count++] = bone;
        }
        PhysTestVehicleParams params;
        params.position = Dir3(0.0f, -400.0f, PhysTestVehicle::RestHeight() + 2.0f);
        params.geom_id = 0x100u;
        if (m_body_count == kMaxBodies || !PhysTestVehicleBuild(&m_vehicle, params))
            return false;
        m_bodies[m_body_count++] = m_vehicle.chassis;
        m_vehicle.KeepUpright(true);
        return true;
    }

    static constexpr int kMaxBodies = 40;
    struct Free
    {
        void operator()(char* p) const { std::free(p); }
    };
    // Declared before the world, so that the world forgets its globals before its blocks go.
    std::unique_ptr<char, Free> m_arena;
    std::unique_ptr<char, Free> m_scratch;
    PhysTestWorld m_world;
    PhysKitEnvironment m_environment;
    PhysKitBox m_boxes[kPileBoxes] = {PhysKitBox(Dir3(5, 5, 5)), PhysKitBox(Dir3(5, 5, 5)),
                                      PhysKitBox(Dir3(5, 5, 5)), PhysKitBox(Dir3(5, 5, 5)),
                                      PhysKitBox(Dir3(5, 5, 5)), PhysKitBox(Dir3(5, 5, 5)),
                                      PhysKitBox(Dir3(5, 5, 5)), PhysKitBox(Dir3(5, 5, 5))};
    PhysKitSphere m_spheres[kPileSpheres] = {PhysKitSphere(5.0f), PhysKitSphere(5.0f), PhysKitSphere(5.0f),
                                             PhysKitSphere(5.0f)};
    PhysKitBox m_door_shape{Dir3(20.0f, 2.0f, 40.0f)};
    PhysRagdollChain m_chain;
    PhysTestVehicle m_vehicle;
    rigid_body* m_bodies[kMaxBodies] = {};
    int m_body_count = 0;
    rigid_body_constraint_point* m_hanger = nullptr;
    int m_arena_size = 0;
    int m_scratch_size = 0;
    char* m_arena_at = nullptr;
    char* m_scratch_at = nullptr;
};

TEST(DetPhys, TheSceneGivesItsStoredHashWhereverItsBuffersLie)
{
    // Offsets of both blocks, kept at the plan's 16-byte alignment.
    for (const size_t offset : {size_t{0}, size_t{16 * 1031}, size_t{65536 + 48}})
    {
        SCOPED_TRACE(offset);
        DetPhysScene scene(offset);
        ASSERT_TRUE(scene.start());
        DetHash hash;
        for (int frame = 0; frame < kFrames; ++frame)
        {
            scene.frame(frame);
            scene.hash(&hash);
        }
        EXPECT_EQ(hash.Value(), kSceneHash) << "hash " << hash.Hex();
        // The pile has settled: a hash of a scene that never moved would prove nothing.
        EXPECT_GT(scene.asleep(), 0);
    }
}

TEST(DetPhys, NothingIsAllocatedFromSetUpThroughAThousandFrames)
{
    DetPhysScene scene(0);
    HeapCount_Start();
    const bool started = scene.start();
    for (int frame = 0; started && frame < 1000; ++frame)
        scene.frame(frame);
    const int allocations = HeapCount_Stop();
    ASSERT_TRUE(started);
    EXPECT_EQ(allocations, 0);
}
} // namespace
