// What the client asks the wheeled-vehicle model about a vehicle's body, with the least behaviour until
// the model is built: no flag is set and no vehicle has a physics object. Each records its call.
#include "cgame/cg_vehicle_client.h"

#include "core/call_trace.h"

#ifdef BRANDVELL_TEST_HOOKS
int ferrox_testFlags;
int ferrox_testPhysObject;
#endif

int FerroxVehicle_Flags(const FerroxVehicle*)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    return ferrox_testFlags;
#else
    return 0;
#endif
}

int FerroxVehicle_PhysObject(const FerroxVehicle*)
{
    COM_TRACE_CALL();
#ifdef BRANDVELL_TEST_HOOKS
    return ferrox_testPhysObject;
#else
    return 0;
#endif
}
