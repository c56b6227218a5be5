// The path nodes as the player's debugging teleport sees them.
#pragma once

// What the teleport reads of a node until navigation is built.
struct pathnode_t
{
    float vOrigin[3];
    float fAngle; // yaw, degrees
};

int Path_NodeCount();
// Trusts its caller: 0 <= index < Path_NodeCount().
pathnode_t* Path_ConvertIndexToNode(int index);
// The client's "ai" debugging command.
void Cmd_AI_f();

// A node as a save stores it: its index + 1, 0 for null; a stored number back to its node (null for 0).
int Path_SaveIndex(const pathnode_t* node);
pathnode_t* Path_LoadNode(int index);
