// The owner's side of collision for the tests and benchmarks, standing in for the game's: an environment
// query answering a ground box (and on request an auto-activation record or group), a collision callback
// that runs the broad phase on a scratch block, and a contact-parameter hook with fixed values.
#pragma once

#include "physics/phys_env_collision.h"
#include "support/phys_kit_shapes.h"

struct contact_point_info;
struct phys_collision_pair;

class PhysKitEnvironment : public broad_phase_terrain_query_callback
{
public:
    PhysKitEnvironment();
    void query(const math::Dir3& aabb_min_wace, const math::Dir3& aabb_max_wace, unsigned int env_collision_flags,
               broad_phase_environement_query_results* bpeqr) override;
};

// Installs the environment as the broad phase's query, the kit's collision callback and its parameter
// hook; the world and the broad phase must be started.
void PhysKitInstall(PhysKitEnvironment* environment);

// The collision callback: broad_phase_process on the kit's scratch block.
void PhysKitCollisionCallback();

// The parameter hook's fixed values.
struct PhysKitCpiSettings
{
    float friction = 0.5f;
    float bounce = 0.0f;
    float max_restitution_vel = 3400.0f;
    int priority = 0;
};
extern PhysKitCpiSettings g_phys_kit_cpi_settings;
void PhysKitCpiParams(contact_point_info* cpi, phys_collision_pair* pcp);
