// The dynamic entities' poses come from the collision map's lists; the client records that burn and fade
// them do not exist yet, so nothing burns or fades.
#include "effects/fx_dynent.h"

DynEntityPose* DynEnt_GetClientPose(uint16_t dynEntId, DynEntityDrawType drawType)
{
    return &cm.dynEntPoseList[drawType][dynEntId];
}

DynEntityPose* DynEnt_GetClientModelPoseList()
{
    return cm.dynEntPoseList[DYNENT_DRAW_MODEL];
}

float DynEntCl_GetBurnTime(uint16_t, DynEntityDrawType)
{
    return 0.0f;
}

float DynEntCl_GetFadeTime(uint16_t, DynEntityDrawType)
{
    return 0.0f;
}
