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
