// Queries of the level's path node graph.
#pragma once

struct pathnode_t;
struct pathsort_t;

// The nodes whose type bit is in typeFlags within the 2D radius and the half height of the origin
// (node only filled); the number found.
int Path_NodesInCylinder(const float* vOrigin, float maxDist, float maxHeight, pathsort_t* nodes,
                         int maxNodes, int typeFlags);
// Whether b is visible from a.
bool Path_NodesVisible(const pathnode_t* pNodeA, const pathnode_t* pNodeB);
