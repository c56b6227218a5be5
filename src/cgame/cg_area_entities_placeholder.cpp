// The area query with the least behaviour until the client's collision world is built: every network
// entity in the next snapshot with an animated object is a point at its pose origin, found in number
// order; contents are not told apart.
#include "cgame/cg_area_entities.h"

#include "cgame/cg_local.h"
#include "core/com_dobj.h"

int CG_AreaEntities(const float* mins, const float* maxs, int* list, int maxCount, int contentMask)
{
    int count = 0;
    for (int entnum = 0; entnum < CG_MAX_ENTITIES && count < maxCount; ++entnum)
    {
        const centity_s& cent = cg_entitiesArray[0][entnum];
        if (!cent.nextValid || !Com_GetClientDObj(entnum, 0))
            continue;
        bool inside = true;
        for (int i = 0; i < 3; ++i)
            inside = inside && cent.pose.origin[i] >= mins[i] && cent.pose.origin[i] <= maxs[i];
        if (inside)
            list[count++] = entnum;
    }
    return count;
}
