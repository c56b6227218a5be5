// The script functions on path nodes.
#include "game_script/gscr_pathnode.h"

#include "ai/ai_path.h"
#include "ai/ai_path_search.h"
#include "ai/ai_scr_fields.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_vm.h"

#include <cstdio>
#include <cstring>

namespace
{
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

// Storage for debugPath when nothing else has set it. It is static, so the pointer stays valid
// after the builtin returns.
path_t debugPathBuf;

uint16_t Path_StringField(const pathnode_t* node, int ofs)
{
    // Copies the bytes because the field is known only by its offset at run time; this needs no
    // typed pointer into the node.
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(node) + ofs, sizeof(value));
    return value;
}

// The offset of the string field the key names, or -1 (with the parameter error when the key names a
// field of another type, or, for an array, no field).
int Path_KeyOffset(const char* key, bool keyMustExist)
{
    const int index = Scr_GetOffset(CLASS_NUM_PATHNODE, key, G_SCRIPT);
    if (index < 0)
    {
        if (keyMustExist)
        {
            char text[1024];
            std::snprintf(text, sizeof(text), "key '%s' does not internally belong to nodes", key);
            Scr_ParamError(1, text, G_SCRIPT);
        }
        return -1;
    }
    if (Path_FieldType(index) != F_STRING)
    {
        Scr_ParamError(1, "key is not internally a string", G_SCRIPT);
        return -1;
    }
    return Path_FieldOffset(index);
}
} // namespace

// Returns the one node whose field equals the value. The scan goes on after a match because a
// second one is an error; with no match nothing is returned to the script.
void Scr_GetNode()
{
    const unsigned int value = Scr_GetConstString(0, G_SCRIPT);
    const char* key = Scr_GetString(1, G_SCRIPT);
    // An unknown key is passed over without an error here, while Scr_GetNodeArray reports it.
    const int ofs = Path_KeyOffset(key, false);
    if (ofs < 0)
        return;
    pathnode_t* found = nullptr;
    for (int i = 0; i < Path_NodeCount(); ++i)
    {
        pathnode_t* node = Path_ConvertIndexToNode(i);
        const uint16_t s = Path_StringField(node, ofs);
        // Compares string ids, not text. The test for 0 keeps a node whose field is unset from
        // ever matching.
        if (!s || s != value)
            continue;
        if (found)
        {
            Scr_Error(G_SCRIPT, "getnode used with more than one node", false);
            return;
        }
        found = node;
    }
    if (found)
        Scr_AddPathnode(found, G_SCRIPT);
}

void Scr_GetNodeArray()
{
    const unsigned int value = Scr_GetConstString(0, G_SCRIPT);
    const char* key = Scr_GetString(1, G_SCRIPT);
    const int ofs = Path_KeyOffset(key, true);
    if (ofs < 0)
        return;
    // Made only after the key is accepted. If no node matches, the script gets this empty array.
    Scr_MakeArray(G_SCRIPT);
    for (int i = 0; i < Path_NodeCount(); ++i)
    {
        pathnode_t* node = Path_ConvertIndexToNode(i);
        const uint16_t s = Path_StringField(node, ofs);
        if (!s || s != value)
            continue;
        Scr_AddPathnode(node, G_SCRIPT);
        // Takes the node just pushed into the array, so the two calls must stay paired and in this
        // order. The nodes end up in index order.
        Scr_AddArray(G_SCRIPT);
    }
}

void Scr_GetAllNodes()
{
    Scr_MakeArray(G_SCRIPT);
    for (int i = 0; i < Path_NodeCount(); ++i)
    {
        Scr_AddPathnode(Path_ConvertIndexToNode(i), G_SCRIPT);
        Scr_AddArray(G_SCRIPT);
    }
}

void Scr_SetNodePriority()
{
    if (Scr_GetNumParam(G_SCRIPT) != 2)
    {
        Scr_Error(G_SCRIPT, "Illegal call to setnodepriority", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, G_SCRIPT);
    const int enable = Scr_GetInt(1, G_SCRIPT);
    if (!node)
        return;
    // The type is checked before the flag is touched, so a node that cannot have priority keeps
    // its spawnflags.
    if (!NodeTypeCanHavePriority(node->constant.type))
    {
        Scr_Error(G_SCRIPT,
                  "Cannot enable disable priority for this node type. Priority can only be set for :", false);
        static const char* const allowed[] = {
            "NODE_TURRET",
            "NODE_COVER_STAND",
            "NODE_COVER_CROUCH",
            "NODE_COVER_PRONE",
            "NODE_CONCEALMENT_STAND",
            "NODE_CONCEALMENT_CROUCH",
            "NODE_CONCEALMENT_PRONE",
            "NODE_COVER_RIGHT",
            "NODE_COVER_LEFT",
        };
        for (const char* name : allowed)
            Scr_Error(G_SCRIPT, name, false);
        return;
    }
    // Sets or clears bit 64 alone; the other spawnflags of the node keep their values.
    if (enable)
        node->constant.spawnflags |= 64;
    else
        node->constant.spawnflags &= ~64;
}

void Scr_IsNodeOccupied()
{
    if (Scr_GetNumParam(G_SCRIPT) != 1)
    {
        Scr_Error(G_SCRIPT, "illegal call to isnodeoccupied()", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, G_SCRIPT);
    if (!node)
        return;
    // The node counts as occupied up to and including iFreeTime. At level.time 5000 a value of
    // 5000 gives true and 4999 gives false.
    Scr_AddBool(node->dynamic.iFreeTime >= level.time, G_SCRIPT);
}

// Searches a path between two points and tells the script only whether one was found. The path
// itself stays in debugPath until the next search there.
void Scr_FindPath()
{
    float start[3], goal[3];
    Scr_GetVector(0, start, G_SCRIPT);
    Scr_GetVector(1, goal, G_SCRIPT);
    // A path that debugPath already points to is reused; the local buffer steps in only when there
    // is none.
    if (!debugPath)
        debugPath = &debugPathBuf;
    // The path object is reused between calls, so it is begun anew before each search.
    Path_Begin(debugPath);
    Scr_AddBool(Path_FindPath(debugPath, TEAM_FREE, start, goal, 1) != 0, G_SCRIPT);
}

void Scr_SetTurretNode()
{
    if (Scr_GetNumParam(G_SCRIPT) != 2)
    {
        Scr_Error(G_SCRIPT, "Wrong number of arguments to setturretnode", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, G_SCRIPT);
    // The node's type and then the entity's turret data are checked before the link is written, so
    // a refused call keeps the node's former turret.
    if (node->constant.type != NODE_TURRET)
    {
        Scr_Error(G_SCRIPT, "Can only set arc angle for node_turret", false);
        return;
    }
    gentity_s* turret = Scr_GetEntity(1);
    if (!turret->pTurretInfo)
    {
        Scr_Error(G_SCRIPT, "Entity is not a turret", false);
        return;
    }
    // The node refers to the turret by entity number, held in 16 bits, and not by pointer. Nothing
    // is written to the turret itself.
    node->dynamic.turretEntNumber = static_cast<int16_t>(turret->s.number);
}

void Scr_UnsetTurretNode()
{
    if (Scr_GetNumParam(G_SCRIPT) != 1)
    {
        Scr_Error(G_SCRIPT, " USAGE : Must have a node_turret as a parameter.", false);
        return;
    }
    pathnode_t* node = Scr_GetPathnode(0, G_SCRIPT);
    if (node->constant.type != NODE_TURRET)
    {
        Scr_Error(G_SCRIPT, "Can only do this call for node_turret", false);
        return;
    }
    // Replaces the entity number stored by Scr_SetTurretNode with -1, which is no entity's number.
    // The turret is left untouched.
    node->dynamic.turretEntNumber = -1;
}
