// The stand-in node graph of the path code until the level's path data is built.
#pragma once

#include <cstdint>

struct pathnode_t;

// Makes the array the level's nodes; visBits, when given, holds the node-to-node visibility bits.
void Path_PlaceholderSetGraph(pathnode_t* nodes, int nodeCount, const uint8_t* visBits);
