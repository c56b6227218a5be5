// Least behaviour until the client loop registers the profile's mission values: thirty integer dvars,
// 0 to 255, registered on request.
#include "client/client.h"

#include "core/dvar.h"

#include <cstdio>

const dvar_s* missionGlobals[MISSION_GLOBAL_MAX_DVARS];

void CL_RegisterMissionGlobals()
{
    // A dvar keeps the name it is registered with.
    static char names[MISSION_GLOBAL_MAX_DVARS][32];
    for (int i = 0; i < MISSION_GLOBAL_MAX_DVARS; ++i)
    {
        std::snprintf(names[i], sizeof(names[i]), "missionGlobal%i", i);
        missionGlobals[i] = Dvar_RegisterInt(names[i], 0, 0, 255, 0, "Persistent profile mission value");
    }
}
