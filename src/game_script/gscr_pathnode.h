// The script functions on path nodes: finding them by key, their priority flag and occupation, and the
// reachability test.
#pragma once

void Scr_GetNode();
void Scr_GetNodeArray();
void Scr_GetAllNodes();
void Scr_SetNodePriority();
void Scr_IsNodeOccupied();
void Scr_FindPath();
// Ties a turret node to its turret and unties it.
void Scr_SetTurretNode();
void Scr_UnsetTurretNode();
