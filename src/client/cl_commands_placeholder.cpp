// The console commands of the screen update and the UI glue that start-up registers, with the least
// behaviour until those are built: accepting input from all controllers maps both ports to local client 0
// and activates it; every other command does nothing.
#include "client/cl_main.h"

void CL_AcceptInputFromActiveControl() {}

void CL_AcceptInputFromAllControls()
{
    CL_ResetClientPortMap();
    CL_MapControllerIndexToLocalClient(0, 0);
    CL_MapControllerIndexToLocalClient(1, 0);
    CL_SetLocalClientActive(0, true);
}
