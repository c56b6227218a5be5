// A rigid-body world for tests, laid out and started as its owner does: the requirements planned from
// counts, one buffer carved, the world started, and the solver lent its scratch around each frame.
#pragma once

#include "physics/phys_broad_phase.h"
#include "physics/physics_system.h"

#include <cstddef>

struct PhysTestWorldCounts
{
    int bodies = 16;
    int user_bodies = 4;
    int contacts = 16;
    int contact_point_buffer = 8192; // bytes of each of the two buffers
    int points = 8;
    int hinges = 0;
    int dists = 8;
    int ragdolls = 0;
    int wheels = 4;
    int angular_actuators = 0;
    int uprights = 0;
    int custom_orientations = 0;
    int custom_paths = 0;
    int solver_buffer = 256576; // the per-frame scratch the owner lends
    // The broad phase, planned into the same buffer and started with the world.
    int gjk_cache_records = 64;
    int entries = 32;
    int groups = 8;
    int forced_pairs = 8;
    int sap_nodes = 40;
    int sap_pairs = 64;
};

// What a body's motion leaves behind, as a plain record with its padding zeroed, so that two runs can be
// compared to the bit.
struct PhysBodyBits
{
    math::Mat43 mat;
    math::Dir3 t_vel, a_vel, last_position;
    float stable_te;
    unsigned int flags;
};
PhysBodyBits PhysTestBodyBits(const rigid_body* rb);

class PhysTestWorld
{
public:
    // Plans and carves the buffer and starts the world (unless start is false: then start() starts it, for
    // a test that counts what starting allocates). Gravity is the library's default; the collision callback
    // is none.
    explicit PhysTestWorld(const PhysTestWorldCounts& counts = {}, bool start = true);
    // Forgets the world and the broad phase: g_physics_system, G_BPM, the sweep and prune, the profiling
    // and contact-parameter hooks are cleared.
    ~PhysTestWorld();
    PhysTestWorld(const PhysTestWorld&) = delete;
    PhysTestWorld& operator=(const PhysTestWorld&) = delete;

    void start();
    physics_system* world() const { return g_physics_system; }

    // One frame as the owner runs it: the scratch is lent, the world advanced, the scratch taken back.
    void advance(float delta_t);
    // A dynamic body with a box's inertia for its mass, at pos, at rest; gravity as given. Any started
    // world's, as the library's own creation is.
    static rigid_body* box(float mass, const math::Dir3& sides, const math::Dir3& pos, const math::Dir3& gravity);
    // A user body driven by the matrix (which must outlive the body's use).
    user_rigid_body* user_body(math::Mat43* dictator);

    phys_mem_info m_pmi;
    broad_phase_memory_info m_bpmi;
    phys_memory_pool_info_list m_list;
    phys_memory_manager_new m_pmm;
    unsigned char* m_buffer = nullptr; // the world's, aligned as the plan asks
    unsigned char* m_scratch = nullptr;
    int m_scratch_size = 0;
};
