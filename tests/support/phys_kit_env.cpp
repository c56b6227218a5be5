#include "support/phys_kit_env.h"

PhysKitCpiSettings g_phys_kit_cpi_settings;

PhysKitEnvironment::PhysKitEnvironment() {}
void PhysKitEnvironment::query(const math::Dir3&, const math::Dir3&, unsigned int, broad_phase_environement_query_results* bpeqr)
{
    *bpeqr = broad_phase_environement_query_results{};
}
void PhysKitInstall(PhysKitEnvironment*) {}
void PhysKitCollisionCallback() {}
void PhysKitCpiParams(contact_point_info*, phys_collision_pair*) {}
