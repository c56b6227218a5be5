// The path nodes as the player's debugging teleport sees them.
#pragma once

#include "script/scr_variable.h" // scriptInstance_t

// What the teleport reads of a node until navigation is built.
struct pathnode_t
{
    float vOrigin[3];
    float fAngle;              // yaw, degrees
    int type;                  // nodeType
    unsigned short animscript; // script string naming a traversal's anim script; 0 = none
    int animscriptfunc;        // that script's handle, set while the level's scripts are set up
};

// The node types the script set-up reads.
constexpr int NODE_BADNODE = 0;
constexpr int NODE_NEGOTIATION_BEGIN = 16;

// Calls fn with data for every path node of the level.
void Path_CallFunctionForNodes(scriptInstance_t inst, void (*fn)(scriptInstance_t, pathnode_t*, void*),
                               void* data);
// Declares the path-node script fields (class 2).
void GScr_AddFieldsForPathnode();

int Path_NodeCount();
// Trusts its caller: 0 <= index < Path_NodeCount().
pathnode_t* Path_ConvertIndexToNode(int index);
// The client's "ai" debugging command.
void Cmd_AI_f();

// A node as a save stores it: its index + 1, 0 for null; a stored number back to its node (null for 0).
int Path_SaveIndex(const pathnode_t* node);
pathnode_t* Path_LoadNode(int index);
struct gentity_s;
// Non-zero when the entity blocks paths that scripts connect and disconnect (flags bit 0x100).
int Path_IsDynamicBlockingEntity(gentity_s* ent);
// Disconnects the path links through the entity's bounds, recording them for their reconnection.
void Path_DisconnectPathsForEntity(gentity_s* ent);
// Reconnects the path links the entity had disconnected.
void Path_ConnectPathsForEntity(gentity_s* ent);
