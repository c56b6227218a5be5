// What placement calls of unbuilt work (the wheeled-vehicle model, the client script instance), with the
// least behaviour: each records its call and changes nothing, and no vehicle definition is known, so no
// vehicle is simulated on the client.
#include "cgame/cg_lerp.h"

#include "core/call_trace.h"

const vehicle_info_t* CG_VehicleDefForEntity(int, const centity_s*)
{
    return nullptr;
}
bool CG_VehicleDefIsFerrox(const vehicle_info_t*)
{
    return false;
}
FerroxVehicle* CG_AddFerroxVehicle(int, centity_s*, const vehicle_info_t*)
{
    COM_TRACE_CALL();
    return nullptr;
}
void CG_FerroxVehiclePose(cg_s*, centity_s*, int)
{
    COM_TRACE_CALL();
}
