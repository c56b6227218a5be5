// Path nodes as script objects (class 2 of the server instance): their read-only fields, the conversion
// between nodes and script values, and the map's extra key/value pairs as the nodes' script variables.
#include "ai/ai_path.h"
#include "ai/ai_scr_fields.h"

#include "ai/ai_badplace.h"
#include "game/g_local.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn.h"
#include "script/scr_array.h"
#include "script/scr_error.h"
#include "script/scr_fields.h"
#include "script/scr_vm.h"

#include <cstddef>
#include <cstdlib>
#include <strings.h>

namespace
{
// Pathnode objects belong to the server instance, so the helpers that take no instance parameter
// push values, raise errors and free objects through this constant.
constexpr scriptInstance_t G_SCRIPT = SCRIPTINSTANCE_SERVER;

// One readable field. Its row index in nodeFields is the number the functions below take as
// offset, and a non-null getter replaces the generic read by type and ofs.
struct node_field_t
{
    const char* name;
    int ofs;
    fieldtype_t type;
    void (*getter)(pathnode_t* node, int offset);
};

// Pushes the type's entry in nodeStringTable, so a script reads text although the row is declared
// F_INT. The stored type must be a valid index of that table.
void Path_GetType(pathnode_t* node, int offset)
{
    Scr_AddString(nodeStringTable[node->constant.type], G_SCRIPT);
}

// The offset counts from the start of pathnode_t, not of its constant part, because
// Scr_GetGenericField is handed the node's own address.
#define NODE_FIELD(name, member, type)                                                                       \
    {                                                                                                        \
        name, (int)offsetof(pathnode_t, constant.member), type, nullptr                                      \
    }
// Row order fixes the registered field numbers. The null row at the end is left out of
// NODE_FIELD_COUNT: 12 rows give 11 fields, numbered 0 to 10.
const node_field_t nodeFields[] = {
    NODE_FIELD("targetname", targetname, F_STRING),
    NODE_FIELD("target", target, F_STRING),
    NODE_FIELD("animscript", animscript, F_STRING),
    NODE_FIELD("script_linkname", script_linkName, F_STRING),
    NODE_FIELD("script_noteworthy", script_noteworthy, F_STRING),
    NODE_FIELD("origin", vOrigin, F_VECTOR),
    NODE_FIELD("angles", fAngle, F_VECTORHACK),
    NODE_FIELD("radius", fRadius, F_FLOAT),
    NODE_FIELD("minusedistsq", minUseDistSq, F_FLOAT),
    NODE_FIELD("spawnflags", spawnflags, F_SHORT),
    {"type", (int)offsetof(pathnode_t, constant.type), F_INT, Path_GetType},
    {nullptr, 0, F_INT, nullptr},
};
constexpr int NODE_FIELD_COUNT = (int)(sizeof(nodeFields) / sizeof(nodeFields[0])) - 1;

void Path_ReadOnly(int offset)
{
    Scr_ErrorF(G_SCRIPT, "pathnode property '%s' is read-only", nodeFields[offset].name);
}

// Takes its value from the script stack, so the caller pushes it first, as
// G_SetPathnodeScriptVariable does.
void GScr_SetDynamicPathnodeField(pathnode_t* node, unsigned int index)
{
    Scr_SetDynamicEntityField(Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, index, G_SCRIPT);
}

// Converts the text by the type Scr_FindField reports for the key, then stores it on the node.
// Unknown keys (index 0) and unsupported types return before anything is pushed. Numbers go
// through atoi and atof, so "12abc" as an integer gives 12 and text without leading digits gives
// 0.
void G_SetPathnodeScriptVariable(const char* key, const char* value, pathnode_t* node)
{
    int type;
    const unsigned int index = Scr_FindField(key, &type, G_SCRIPT);
    if (!index)
        return;
    switch (type)
    {
    case VAR_STRING:
        Scr_AddString(value, G_SCRIPT);
        break;
    case VAR_FLOAT:
        Scr_AddFloat(static_cast<float>(atof(value)), G_SCRIPT);
        break;
    case VAR_INT:
        Scr_AddInt(atoi(value), G_SCRIPT);
        break;
    case VAR_VECTOR:
        Scr_Error(G_SCRIPT,
                  "G_SetPathnodeScriptVariable: vector is an unsupported script variable type for pathnodes",
                  false);
        return;
    default:
        return;
    }
    GScr_SetDynamicPathnodeField(node, index);
}

void G_ParsePathnodeScriptField(const char* key, const char* value, pathnode_t* node)
{
    // Keys that name a built-in field, in whatever letter case, stop here: scripts read those from
    // the node itself, so they get no script variable.
    for (int i = 0; i < NODE_FIELD_COUNT; ++i)
        if (!strcasecmp(key, nodeFields[i].name))
            return;
    G_SetPathnodeScriptVariable(key, value, node);
}
} // namespace

void GScr_AddFieldsForPathnode()
{
    for (int i = 0; i < NODE_FIELD_COUNT; ++i)
        Scr_AddClassField(CLASS_NUM_PATHNODE, nodeFields[i].name, static_cast<unsigned int>(i), G_SCRIPT);
}

int Path_FieldType(int offset)
{
    return offset >= 0 && offset < NODE_FIELD_COUNT ? nodeFields[offset].type : -1;
}

// Indexes the table directly, so offset must lie in 0 to NODE_FIELD_COUNT - 1. Path_FieldType
// answers -1 outside that range.
int Path_FieldOffset(int offset)
{
    return nodeFields[offset].ofs;
}

void Scr_GetPathnodeField(int nodeIndex, int offset, scriptInstance_t inst)
{
    // An unknown field number pushes nothing.
    if (offset < 0 || offset >= NODE_FIELD_COUNT)
        return;
    pathnode_t* node = Path_ConvertIndexToNode(nodeIndex);
    const node_field_t& f = nodeFields[offset];
    if (f.getter)
        f.getter(node, offset);
    else
        Scr_GetGenericField(reinterpret_cast<unsigned char*>(node), f.type, f.ofs, inst, 0);
}

// No field can be written: a known number raises the read-only error and other numbers are
// ignored.
void Scr_SetPathnodeField(int nodeIndex, int offset, scriptInstance_t inst)
{
    if (offset >= 0 && offset < NODE_FIELD_COUNT)
        Path_ReadOnly(offset);
}

void Scr_AddPathnode(pathnode_t* node, scriptInstance_t inst)
{
    Scr_AddEntityNum(Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, inst, 0);
}

pathnode_t* Scr_GetPathnode(unsigned int index, scriptInstance_t inst)
{
    // Anything but a reference to a spawned node, entities of other classes and other values alike.
    if (Scr_GetType(index, inst) == VAR_OBJECT && Scr_GetPointerType(index, inst) == VAR_ENTITY)
    {
        const scr_entref_t ref = Scr_GetEntityRef(index, inst);
        if (ref.classnum == CLASS_NUM_PATHNODE && ref.entnum < g_path.actualNodeCount)
            return Path_ConvertIndexToNode(ref.entnum);
    }
    Scr_ParamError(index, "not a pathnode", inst);
    return nullptr;
}

void Scr_FreePathnode(pathnode_t* node)
{
    Scr_FreeEntityNum(Path_ConvertNodeToIndex(node), CLASS_NUM_PATHNODE, G_SCRIPT);
}

void G_FreePathnodesScriptInfo()
{
    Path_ShutdownBadPlaces();
    for (unsigned int i = 0; i < g_path.actualNodeCount; ++i)
        Scr_FreePathnode(Path_ConvertIndexToNode((int)i));
}

// Visits path.nodeCount nodes, whereas Scr_GetPathnode and G_FreePathnodesScriptInfo go by
// actualNodeCount. The data pointer is handed to fn untouched.
void Path_CallFunctionForNodes(scriptInstance_t inst, void (*fn)(scriptInstance_t, pathnode_t*, void*),
                               void* data)
{
    for (unsigned int i = 0; i < gameWorldCurrent->path.nodeCount; ++i)
        fn(inst, &gameWorldCurrent->path.nodes[i], data);
}

// level.spawnVar must still hold this node's key/value pairs when this is called.
void G_ParsePathnodeScriptFields(pathnode_t* node)
{
    for (int i = 0; i < level.spawnVar.numSpawnVars; ++i)
        G_ParsePathnodeScriptField(level.spawnVar.spawnVars[i][0], level.spawnVar.spawnVars[i][1], node);
}
