// The client's own copies of wheeled vehicles: taking and releasing them, their correction from the
// network and drawn pose each frame, and explosion launches.
#include "cgame/cg_event.h"
#include "cgame/cg_lerp.h"
#include "cgame/cg_snapshot.h"
#include "cgame/cg_vehicle_client.h"

#include "anim/dobj.h"
#include "core/com_dobj.h"
#include "core/dvar.h"
#include "core/kx_glue.h"
#include "effects/fx_dynent.h"
#include "game_physics/phys_object.h"
#include "vehicle/ferrox_vehicle.h"
#include "vehicle/veh_info.h"

const vehicle_info_t* CG_VehicleDefForEntity(int, const centity_s* cent)
{
    const vehicle_info_t* def = CG_VehicleInfoForEntity(cent);
    if (def && def->name[0])
        return def;
    // A client copy without a name was never loaded on the client; the server's stands in.
    const short index = static_cast<short>(cent->nextState.un2.vehicleState.vehicleType & 0xFFFF);
    const vehicle_info_t* server = VEH_GetVehicleInfo(index);
    return server ? server : def;
}

bool CG_VehicleDefIsFerrox(const vehicle_info_t* def)
{
    return def && def->isFerrox;
}

FerroxVehicle* CG_AddFerroxVehicle(int localClientNum, centity_s* cent, const vehicle_info_t* def)
{
    // As on the server, a model without its four corner wheels gets no wheeled model; one whose
    // animated object is not made yet is asked again next frame.
    const DObj_s* obj = Com_GetClientDObj(cent->nextState.number, localClientNum);
    if (!FerroxVehicle::model_has_corner_wheels(obj ? DObjGetModel(obj, 0) : nullptr))
        return nullptr;
    CriticalSectionLock physics(CRITSECT_PHYSICS);
    FerroxVehicle* vehicle = FerroxVehicle::add_vehicle(cent->nextState.number);
    if (vehicle)
    {
        // The model reads its tuning and never writes it.
        vehicle->init(localClientNum, cent, const_cast<VehicleParameter*>(&def->ferroxVehParams));
    }
    return vehicle;
}

void CG_RemoveFerroxVehicle(FerroxVehicle* vehicle)
{
    if (!vehicle)
        return;
    CriticalSectionLock physics(CRITSECT_PHYSICS);
    FerroxVehicle::remove_vehicle(vehicle);
}

void CG_FerroxVehiclePose(cg_s*, centity_s* cent, int curTime)
{
    FerroxVehicle* vehicle = cent->ferroxVeh;
    if (!vehicle || !vehicle->m_phys_obj)
        return;
    LerpEntityState& state = cent->currentState;
    if (state.pos.trTime != vehicle->m_lastNetworkTime)
    {
        const float timeDifference = static_cast<float>(Phys_GetCurrentTime() - state.pos.trTime) / 1000.0f;
        // The server's own vehicle is already where the server put it.
        if (!vehicle->m_owner)
            vehicle->update_from_network(state.pos, state.apos, &state.u.vehicle, timeDifference);
        vehicle->m_lastNetworkTime = state.pos.trTime;
    }
    vehicle->GetEntityPose(cent->pose.origin, cent->pose.angles, curTime);
}

void Vehicle_Launch(int localClientNum, centity_s* cent, const float* point, const float* force)
{
    if (localClientNum != 0 || !cent || !cent->ferroxVeh || !cent->ferroxVeh->m_phys_obj)
        return;
    const float scale = dynEnt_bulletForce ? dynEnt_bulletForce->current.value : 1.0f;
    const float scaled[3] = {force[0] * scale, force[1] * scale, force[2] * scale};
    Phys_ObjAddForce(cent->ferroxVeh->m_phys_obj, point, scaled);
}
