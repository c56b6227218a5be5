// What the physics step asks of the game about the world around its bodies: the environment query the
// broad phase calls, the bodies that stand for moving client entities, and the contacts' material, the
// wheel rays and the crush hits of a pass.
#pragma once

#include "physics/phys_env_collision.h"
#include "physics/phys_math.h"

struct centity_s;
struct contact_point_info;
struct kxAtomicMutex;
struct phys_collision_pair;
struct phys_memory_manager_new;
struct phys_memory_pool_info_list;
struct PhysObjUserData;
class rigid_body;
class user_rigid_body;

// The first local client's entity of a number the collision world gives: below 1,024 an entity of the
// snapshots, above it a client-only one; null past both.
centity_s* Phys_ClientEntityOfNumber(int number);

// The environment-collision flags of entries and queries.
constexpr unsigned int PHYS_ENV_WORLD = 0x1;         // world brushes and terrain
constexpr unsigned int PHYS_ENV_ENTITIES = 0x2;      // client-entity bodies and user bodies
constexpr unsigned int PHYS_ENV_DYNENTS = 0x4;       // dynamic props
constexpr unsigned int PHYS_ENV_VEHICLE_QUERY = 0x8; // the querier is a wheeled vehicle

// The world, the sleeping props, the client entities and the players' user bodies near a box, offered to
// the broad phase as environment entries made in its per-pass scratch heap.
class standard_query : public broad_phase_terrain_query_callback
{
  public:
    void query(const math::Dir3& aabb_min_wace, const math::Dir3& aabb_max_wace,
               unsigned int env_collision_flags, broad_phase_environement_query_results* bpeqr) override;
    ~standard_query() override {}
};

// A sleeping prop that a body really touches becomes a physics object; the data is its DynEntityDef.
class dynamic_ent_aa : public phys_auto_activate_callback
{
  public:
    int auto_activate(broad_phase_info* bpi, void* auto_activate_data) override;
    ~dynamic_ent_aa() override {}
};

// A destructible client entity that a wheeled vehicle runs into takes a crush hit; the data is its
// centity_s.
class destructible_ent_aa : public phys_auto_activate_callback
{
  public:
    int auto_activate(broad_phase_info* bpi, void* auto_activate_data) override;
    ~destructible_ent_aa() override {}
};

extern standard_query g_standard_query;
extern dynamic_ent_aa g_dynamic_ent_aa;
extern destructible_ent_aa g_destructible_ent_aa;

// Installs the game's environment query in the broad phase.
void set_bp_standard_query();
// Adds the environment entry (one shape) or group (several) of a client entity to the results, moving
// with rb through the given transforms. An entity without collision shapes adds nothing.
void create_centity_bpi_for_rigid_body(rigid_body* rb, const centity_s* cent,
                                       const math::Mat43* rb_to_world_xform,
                                       const math::Mat43* cg_to_world_xform,
                                       const math::Mat43* cg_to_rb_xform,
                                       broad_phase_environement_query_results* bpeqr,
                                       unsigned int env_collision_flags);

// Traces every wheeled vehicle's wheel rays after the broad phase of a pass.
void prop_system_collision_process();
// Hands the crush hits recorded during a step to the client destructibles and forgets them.
void process_destructible_hits();
// Mixes a new contact's friction and bounce from its two bodies; installed as the library's contact hook.
void set_cpi_params(contact_point_info* cpi, phys_collision_pair* pair);

// Crush hits recorded in one step; the ones beyond are dropped.
constexpr int PHYS_MAX_DESTRUCTIBLE_HITS = 10;
extern int destructible_hits[PHYS_MAX_DESTRUCTIBLE_HITS];
extern int num_destructible_hits;

namespace prop_phys_collision
{
// Traces one object's wheel rays against the client's world.
void collide_vehicle_wheels(PhysObjUserData& userData);
} // namespace prop_phys_collision

// The kinematic bodies that moving client entities (movers, vehicles) are given in the physics world.
struct auto_rigid_body
{
    user_rigid_body* rb;   // follows the entity; owned by the record
    const centity_s* cent; // not owned
    int frame_count;       // runs left before the record expires; 3 whenever the entity is seen moving
    auto_rigid_body* next;

    // The live records, newest first, and the lock that guards them.
    static auto_rigid_body* autoRigidBodyList;
    static kxAtomicMutex listMutex;

    // Offers one client entity (a mover, vehicle or vehicle corpse without a wheeled model) to the query
    // under way: a moving one through its body, a standing one as a static entry at its pose.
    static void add(const centity_s* cent, broad_phase_environement_query_results* bpeqr,
                    unsigned int env_collision_flags);
    // Ages the records and moves their bodies to their entities' current poses; once per run.
    static void update();
    // Drops the record of an entity being shut down.
    static void remove_ent(const centity_s* cent);
    // The records' pool in the physics arena's plan, and its binding to the arena once it is carved.
    static bool plan(phys_memory_pool_info_list* list);
    static void bind(phys_memory_manager_new* pmm);
};

// The records the pool plans for.
constexpr int PHYS_AUTO_RIGID_BODY_COUNT = 128;
