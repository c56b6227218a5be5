// The level's path-node graph as the navigation code reads it: the path data of the level's world, the
// node queries over it and the node-to-node visibility, all declared with the node record.
#pragma once

#include "ai/ai_path.h"

// The arc a turret node covers (yaw degrees).
void TurretNode_GetAngles(const pathnode_t* node, float* angleMin, float* angleMax);
