// The recoil of a cannon on a vehicle that the client simulates as a rigid body: each shot pushes the
// vehicle back along the barrel's tag.
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "cgame/cg_vehicle_client.h"
#include "cgame/cg_view.h" // CG_DObjGetWorldTagMatrix
#include "core/com_dobj.h"
#include "hud/cg_weapon_fire.h"
#include "hud/cg_weapon_fire_services.h" // Phys_ObjAddForce

namespace
{
// The wheeled-vehicle model's flag for a body that the client's physics moves.
constexpr int FERROX_SIMULATED = 0x10;
constexpr float VEHICLE_JOLT_FORCE = 50000.0f;

bool SimulatedVehicle(const centity_s* cent)
{
    return cent->ferroxVeh && (FerroxVehicle_Flags(cent->ferroxVeh) & FERROX_SIMULATED);
}
} // namespace

void CG_VehicleFire(centity_s* cent, unsigned int tagName)
{
    if (!SimulatedVehicle(cent))
        return;
    DObj_s* obj = Com_GetClientDObj(cent->nextState.number, 0);
    float axis[3][3];
    float origin[3];
    if (!obj || !CG_DObjGetWorldTagMatrix(&cent->pose, obj, tagName, axis, origin))
        return;
    CG_VehicleJolt(cent, origin, axis[0]);
}

void CG_VehicleJolt(centity_s* cent, float* origin, float* dir)
{
    if (!SimulatedVehicle(cent))
        return;
    const int physObj = FerroxVehicle_PhysObject(cent->ferroxVeh);
    const unsigned int weapon = cent->nextState.weapon;
    if (!physObj || weapon >= BG_GetNumWeapons())
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(weapon);
    if (!weapDef || weapDef->weapType != WEAPTYPE_PROJECTILE)
        return;
    const float force[3] = {dir[0] * -VEHICLE_JOLT_FORCE, dir[1] * -VEHICLE_JOLT_FORCE,
                            dir[2] * -VEHICLE_JOLT_FORCE};
    Phys_ObjAddForce(physObj, origin, force);
}
