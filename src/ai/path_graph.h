// The level's path-node graph as the navigation code reads it: the path data of the level's world, the
// node queries over it and the node-to-node visibility.
#pragma once

#include "ai/ai_path.h"

#include <cstdint>

struct PathData
{
    unsigned int nodeCount;
    pathnode_t* nodes;
    pathbasenode_t* basenodes;
    unsigned int chainNodeCount;
    uint16_t* chainNodeForNode; // a node's position in the chain order
    uint16_t* nodeForChainNode; // the chain nodes first, grouped by chain, by non-decreasing depth
    int visBytes;
    uint8_t* pathVis;
    int nodeTreeCount;
    pathnode_tree_t* nodeTree;
};

struct GameWorldSp
{
    const char* name;
    PathData path;
};

// The current level's world; it starts as the static world record.
extern GameWorldSp* gameWorldCurrent;

// The node index, the nearest-node searches and the node visibility are declared with the node record.
// The nodes of a type in typeFlags within the 2D radius and the half height of origin; returns the count.
int Path_NodesInCylinder(const float* origin, float radius, float halfHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags);
// The arc a turret node covers (yaw degrees).
void TurretNode_GetAngles(const pathnode_t* node, float* angleMin, float* angleMax);
