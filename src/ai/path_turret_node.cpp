// The yaw arc a turret node covers: its turret's yaw limits, or a fixed arc ahead without one.
#include "ai/path_graph.h"

#include "ai/ai_turret.h"
#include "core/q_angles.h"
#include "game/g_local.h"

void TurretNode_GetAngles(const pathnode_t* node, float* angleMin, float* angleMax)
{
    const int turretNum = node->dynamic.turretEntNumber;
    const TurretInfo* info = turretNum >= 0 ? g_entities[turretNum].pTurretInfo : nullptr;
    if (!info)
    {
        *angleMin = 315.0f;
        *angleMax = 45.0f;
        return;
    }
    *angleMin = AngleNormalize360(info->arcmin[1]);
    *angleMax = AngleNormalize360(info->arcmax[1]);
}
