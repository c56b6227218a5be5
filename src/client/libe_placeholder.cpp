// Least behaviour until the client loop registers the profile's mission values: thirty integer dvars,
// 0 to 255, registered on request.
#include "client/client.h"

#include "core/dvar.h"

#include <cstdio>

const dvar_s* missionGlobals[MISSION_GLOBAL_MAX_DVARS];

void CL_RegisterMissionGlobals()
{
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        char name[32];
        std::snprintf(name, sizeof(name), "missionGlobal%i", i);
        missionGlobals[i] = Dvar_RegisterInt(name, 0, 0, 255, 0, "Persistent profile mission value");
    }
}
