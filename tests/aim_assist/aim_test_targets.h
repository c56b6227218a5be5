// Screen targets for the assists' tests.
#pragma once

#include "aim_assist/aim_assist.h"

// A target ahead along +x at the given distance, centred on the screen, aimed at dz above the eye;
// returns its entry in the list.
inline AimScreenTarget& AddTargetAhead(AimAssistGlobals* g, int ent, float dist, float dz = 0.0f,
                                       float crosshairDistSqr = 0.0f)
{
    AimScreenTarget t = {};
    t.entIndex = ent;
    t.clipMins[0] = t.clipMins[1] = -0.1f;
    t.clipMaxs[0] = t.clipMaxs[1] = 0.1f;
    t.aimPos[0] = dist;
    t.aimPos[2] = dz;
    t.distSqr = dist * dist;
    t.crosshairDistSqr = crosshairDistSqr;
    AimAssist_AddToTargetList(g, &t);
    return *const_cast<AimScreenTarget*>(AimAssist_GetTargetFromEntity(g, ent));
}
