// The owner's side of collision for the tests and benchmarks, standing in for the game's: an environment
// query answering a ground box (and on request props: environment entries or groups, waking or not), a
// collision callback that runs the broad phase on a scratch block, and a contact-parameter hook with fixed
// values. Every record the query answers is made in the step's collision memory, once per step (the
// broad phase's search trees keep them by their user data), and bound to the environment body.
#pragma once

#include "physics/phys_env_collision.h"
#include "support/phys_kit_shapes.h"

#include <deque>
#include <functional>
#include <vector>

struct contact_point_info;
struct phys_collision_pair;

// A counting wake-up hook; on_wake (when set) runs inside the hook, and may create simulated objects.
class PhysKitWakeHook : public phys_auto_activate_callback
{
  public:
    int auto_activate(broad_phase_info* bpi, void* auto_activate_data) override;

    int m_calls = 0;
    broad_phase_info* m_last_bpi = nullptr;
    void* m_last_data = nullptr;
    std::function<void(broad_phase_info*, void*)> on_wake;
};

// A thing of the environment the query answers when the asked box overlaps it: one shape as an entry, or
// several as a group. With a hook it is an auto-activation record of that hook.
struct PhysKitProp
{
    struct member
    {
        phys_gjk_geom* shape;
        math::Mat43 xform; // the shape's world matrix
        unsigned int geom_id;
    };
    std::vector<member> members;
    bool as_group = false;
    PhysKitWakeHook* hook = nullptr;
    unsigned int env_collision_flags = 0xFFFFFFFFu;
    int surface_type = 0;
};

class PhysKitEnvironment : public broad_phase_terrain_query_callback
{
  public:
    PhysKitEnvironment();
    void query(const math::Dir3& aabb_min_wace, const math::Dir3& aabb_max_wace,
               unsigned int env_collision_flags, broad_phase_environement_query_results* bpeqr) override;

    // A prop whose members the caller fills; its address stays valid for the environment's life.
    PhysKitProp& add_prop();
    // A one-shape prop at the matrix (an entry; a group of that one member when as_group).
    PhysKitProp& add_prop(phys_gjk_geom* shape, const math::Mat43& xform, unsigned int geom_id,
                          PhysKitWakeHook* hook = nullptr, bool as_group = false);

    // The ground: a box whose top face is the plane z = ground_height, far wider than any test scene.
    bool m_ground_enabled = true;
    float m_ground_height = 0.0f;
    PhysKitBox m_ground_shape;
    math::Mat43 m_ground_xform;
    unsigned int m_ground_geom_id = 0x70000000u;
    unsigned int m_ground_env_collision_flags = 0xFFFFFFFFu;
    int m_ground_surface_type = 0;
    // The answer's own mask.
    unsigned int m_answer_env_collision_flags = 0xFFFFFFFFu;

    // What the broad phase asked: the count, and every box and mask of the environment's life in order.
    int m_query_count = 0;
    std::vector<math::Dir3> m_query_min;
    std::vector<math::Dir3> m_query_max;
    std::vector<unsigned int> m_query_flags;
    // Records that did not fit the collision memory (left out of their answer).
    int m_records_dropped = 0;

  private:
    void place_ground();
    std::deque<PhysKitProp> m_props;
};

// Installs the environment as the broad phase's query (null: no query), the kit's collision callback and
// its parameter hook; the world and the broad phase must be started.
void PhysKitInstall(PhysKitEnvironment* environment);

// The collision callback: broad_phase_process on the kit's scratch block.
constexpr int PHYS_KIT_SCRATCH_SIZE = 256576;
void PhysKitCollisionCallback();

// A simulated entry of the shape on the body, the shape at the body's origin (its world matrix is the
// body's), in the object list; null when the pool is exhausted. Its box is the next step's.
broad_phase_info* PhysKitAddEntry(rigid_body* rb, phys_gjk_geom* shape, unsigned int geom_id,
                                  unsigned int env_collision_flags = 0xFFFFFFFFu);

// The parameter hook's fixed values.
struct PhysKitCpiSettings
{
    float friction = 0.5f;
    float bounce = 0.0f;
    float max_restitution_vel = 3400.0f;
    int priority = 0; // bits 0-2 of the contact's flags
};
extern PhysKitCpiSettings g_phys_kit_cpi_settings;
void PhysKitCpiParams(contact_point_info* cpi, phys_collision_pair* pcp);
