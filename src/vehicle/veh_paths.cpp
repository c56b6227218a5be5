// The level's vehicle path nodes: the node table, spawning a node from its map keys, linking and filling
// the values a node lacks from its neighbours, and the positions vehicles keep on the paths, with their
// switch nodes.
#include "vehicle/veh_level.h"
#include "vehicle/veh_local.h"
#include "vehicle/veh_paths_local.h"
#include "vehicle/veh_spawn.h"

#include "core/com_print.h"
#include "core/pmem.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_scr_entity.h"
#include "game/g_spawn_vars.h"
#include "script/scr_array.h"
#include "script/scr_fields.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <locale.h>

const vehicle_node_field_t vn_fields[VN_FIELD_COUNT] = {
    {"targetname", offsetof(vehicle_node_t, name), F_STRING},
    {"target", offsetof(vehicle_node_t, target), F_STRING},
    {"script_linkname", offsetof(vehicle_node_t, script_linkname), F_STRING},
    {"script_noteworthy", offsetof(vehicle_node_t, script_noteworthy), F_STRING},
    {"origin", offsetof(vehicle_node_t, origin), F_VECTOR},
    {"angles", offsetof(vehicle_node_t, angles), F_VECTOR},
    {"speed", offsetof(vehicle_node_t, speed), F_FLOAT},
    {"lookahead", offsetof(vehicle_node_t, lookAhead), F_FLOAT},
};

namespace
{
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr float MPH_TO_INCHES_PER_SEC = 17.6f;
// Angles no map key gives: a node with these has no orientation of its own.
constexpr float INVALID_ANGLE = 3.14159265f;
const float s_invalidAngles[3] = {INVALID_ANGLE, INVALID_ANGLE, INVALID_ANGLE};

// Zero-filled room for VEH_MAX_NODES, taken once; s_numNodes of them are in use.
vehicle_node_t* s_nodes;
int16_t s_numNodes;
static_assert(VEH_MAX_NODES <= INT16_MAX, "node indices are 16-bit");

// Map numbers read with the "C" locale's decimal point whatever locale the process runs in, so a map
// means the same everywhere; without that locale the process's own is used.
locale_t VP_CLocale()
{
    static locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return cLocale;
}

double VP_ParseDouble(const char* text)
{
    const locale_t c = VP_CLocale();
    return c ? strtod_l(text, nullptr, c) : std::atof(text);
}

// "%f %f %f": the numbers up to the first that does not read; the missing ones 0.
void VP_ParseVector(const char* text, float* v)
{
    v[0] = v[1] = v[2] = 0.0f;
    const locale_t c = VP_CLocale();
    for (int i = 0; i < 3; ++i)
    {
        char* end;
        const float value = c ? strtof_l(text, &end, c) : std::strtof(text, &end);
        if (end == text)
            return;
        v[i] = value;
        text = end;
    }
}

template <class T> T* VP_Field(vehicle_node_t* node, int ofs)
{
    return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(node) + ofs);
}

float VP_AngleNormalize180(float angle)
{
    return angle - 360.0f * floorf(angle / 360.0f + 0.5f);
}

float VP_Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// dir = to - from made unit (divided by 1 when the points meet); the distance.
float VP_UnitDir(const float* from, const float* to, float* dir)
{
    for (int i = 0; i < 3; ++i)
        dir[i] = to[i] - from[i];
    const float length = sqrtf(VP_Dot(dir, dir));
    const float scale = length != 0.0f ? length : 1.0f;
    for (int i = 0; i < 3; ++i)
        dir[i] /= scale;
    return length;
}

bool VP_AnglesGiven(const float* angles)
{
    return angles[0] != INVALID_ANGLE || angles[1] != INVALID_ANGLE || angles[2] != INVALID_ANGLE;
}

bool VP_IsNode(int index)
{
    return index >= 0 && index < s_numNodes;
}

// Clears the four strings without releasing them.
void VP_ZeroNode(vehicle_node_t* node)
{
    node->name = 0;
    node->target = 0;
    node->script_linkname = 0;
    node->script_noteworthy = 0;
}

void VP_InitNode(vehicle_node_t* node, int16_t index)
{
    VP_ZeroNode(node);
    node->index = index;
    node->rotated = 0;
    node->speed = -1.0f;
    node->lookAhead = -1.0f;
    for (int i = 0; i < 3; ++i)
    {
        node->origin[i] = 0.0f;
        node->dir[i] = 0.0f;
        node->angles[i] = s_invalidAngles[i];
    }
    node->length = 0.0f;
    node->nextIdx = -1;
    node->prevIdx = -1;
}

// Every field; dst's strings are released and src's referenced.
void VP_CopyNode(const vehicle_node_t* src, vehicle_node_t* dst)
{
    const vehicle_node_t copy = *src;
    Scr_SetString(&dst->name, copy.name, SV);
    Scr_SetString(&dst->target, copy.target, SV);
    Scr_SetString(&dst->script_linkname, copy.script_linkname, SV);
    Scr_SetString(&dst->script_noteworthy, copy.script_noteworthy, SV);
    dst->index = copy.index;
    dst->rotated = copy.rotated;
    dst->speed = copy.speed;
    dst->lookAhead = copy.lookAhead;
    for (int i = 0; i < 3; ++i)
    {
        dst->origin[i] = copy.origin[i];
        dst->dir[i] = copy.dir[i];
        dst->angles[i] = copy.angles[i];
    }
    dst->length = copy.length;
    dst->nextIdx = copy.nextIdx;
    dst->prevIdx = copy.prevIdx;
}

// A key no node member takes becomes the node's script variable when the level's scripts declare a field
// of that name; kinds other than string, float and integer are skipped.
void VP_SetScriptVariable(const char* key, const char* value, vehicle_node_t* node)
{
    int type;
    const unsigned int field = Scr_FindField(key, &type, SV);
    if (!field)
        return;
    switch (type)
    {
    case VAR_STRING:
        Scr_AddString(value, SV);
        break;
    case VAR_FLOAT:
        Scr_AddFloat(static_cast<float>(VP_ParseDouble(value)), SV);
        break;
    case VAR_INT:
        Scr_AddInt(std::atoi(value), SV);
        break;
    default:
        return;
    }
    Scr_SetDynamicEntityField(node->index, CLASS_NUM_VEHICLENODE, field, SV);
}

void VP_ParseField(const char* key, const char* value, vehicle_node_t* node)
{
    for (const vehicle_node_field_t& f : vn_fields)
    {
        if (I_stricmp(f.name, key))
            continue;
        switch (f.type)
        {
        case F_STRING:
        {
            // The new string is held before the old one is let go.
            uint16_t* field = VP_Field<uint16_t>(node, f.ofs);
            const unsigned int old = *field;
            *field = static_cast<uint16_t>(G_NewString(value));
            if (old)
                SL_RemoveRefToString(SV, old);
            break;
        }
        case F_VECTOR:
            VP_ParseVector(value, VP_Field<float>(node, f.ofs));
            break;
        case F_FLOAT:
            *VP_Field<float>(node, f.ofs) = static_cast<float>(VP_ParseDouble(value));
            break;
        default:
            break;
        }
        return;
    }
    VP_SetScriptVariable(key, value, node);
}

void VP_ParseFields(vehicle_node_t* node)
{
    for (int i = 0; i < level.spawnVar.numSpawnVars; ++i)
        VP_ParseField(level.spawnVar.spawnVars[i][0], level.spawnVar.spawnVars[i][1], node);
}

// ---- values a node lacks, from the nearest nodes that have them ----

// The nearest node behind node i that has the value (the distance to it, each node's length counted from
// that node on), or -1; the walk ends at a path's start, back at node i, or after as many steps as nodes.
template <class Has> int VP_FindBack(int i, Has has, float* distance)
{
    *distance = 0.0f;
    int n = s_nodes[i].prevIdx;
    for (int step = 0; n >= 0 && n != i && step < s_numNodes; ++step)
    {
        *distance += s_nodes[n].length;
        if (has(s_nodes[n]))
            return n;
        n = s_nodes[n].prevIdx;
    }
    return -1;
}

// The nearest node from node i on that has the value, or -1, with the same ends.
template <class Has> int VP_FindFront(int i, Has has, float* distance)
{
    *distance = 0.0f;
    int n = i;
    for (int step = 0; step < s_numNodes; ++step)
    {
        if (has(s_nodes[n]))
            return n;
        *distance += s_nodes[n].length;
        n = s_nodes[n].nextIdx;
        if (n < 0 || n == i)
            return -1;
    }
    return -1;
}

// The back value blended towards the front one by the share of the distance behind; 0 without either or
// without distance.
template <class Has, class Get> float VP_CalcNodeValue(int i, Has has, Get get)
{
    float backDist, frontDist;
    const int back = VP_FindBack(i, has, &backDist);
    const int front = VP_FindFront(i, has, &frontDist);
    if (back < 0 && front < 0)
        return 0.0f;
    if (back < 0)
        return get(s_nodes[front]);
    if (front < 0)
        return get(s_nodes[back]);
    const float total = backDist + frontDist;
    if (total <= 0.0f)
        return 0.0f;
    const float backValue = get(s_nodes[back]);
    return backValue + (backDist / total) * (get(s_nodes[front]) - backValue);
}

float VP_CalcNodeSpeed(int i)
{
    if (s_nodes[i].speed >= 0.0f)
        return s_nodes[i].speed;
    return VP_CalcNodeValue(
        i, [](const vehicle_node_t& n) { return n.speed >= 0.0f; },
        [](const vehicle_node_t& n) { return n.speed; });
}

// A look-ahead of exactly 0 is the node's own, never one to share with its neighbours.
float VP_CalcNodeLookAhead(int i)
{
    if (s_nodes[i].lookAhead >= 0.0f)
        return s_nodes[i].lookAhead;
    return VP_CalcNodeValue(
        i, [](const vehicle_node_t& n) { return n.lookAhead > 0.0f; },
        [](const vehicle_node_t& n) { return n.lookAhead; });
}

void VP_CalcNodeAngles(int i, float* angles)
{
    const vehicle_node_t& node = s_nodes[i];
    for (int k = 0; k < 3; ++k)
        angles[k] = node.angles[k];
    if (VP_AnglesGiven(node.angles))
        return;
    auto given = [](const vehicle_node_t& n) { return VP_AnglesGiven(n.angles); };
    float backDist, frontDist;
    const int back = VP_FindBack(i, given, &backDist);
    const int front = VP_FindFront(i, given, &frontDist);
    const float total = backDist + frontDist;
    for (int k = 0; k < 3; ++k)
    {
        if (back < 0 && front < 0)
            angles[k] = 0.0f;
        else if (back < 0)
            angles[k] = s_nodes[front].angles[k];
        else if (front < 0)
            angles[k] = s_nodes[back].angles[k];
        else if (total <= 0.0f)
            angles[k] = 0.0f;
        else
            angles[k] = LerpAngle(s_nodes[back].angles[k], s_nodes[front].angles[k], backDist / total);
    }
}

// ---- positions ----

float VP_GetSpeed(const vehicle_pathpos_t* vpp)
{
    const vehicle_node_t& node = s_nodes[vpp->nodeIdx];
    if (node.nextIdx < 0)
        return node.speed;
    return node.speed + vpp->frac * (s_nodes[node.nextIdx].speed - node.speed);
}

float VP_GetLookAhead(const vehicle_pathpos_t* vpp)
{
    const vehicle_node_t& node = s_nodes[vpp->nodeIdx];
    if (node.nextIdx < 0)
        return node.lookAhead;
    return node.lookAhead + vpp->frac * (s_nodes[node.nextIdx].lookAhead - node.lookAhead);
}

// How much the vehicle follows the nodes' own orientations: fully between rotate nodes, fading in and
// out along a segment joining a rotate node and a plain one.
float VP_GetSlide(const vehicle_pathpos_t* vpp)
{
    const vehicle_node_t& node = s_nodes[vpp->nodeIdx];
    if (node.nextIdx < 0)
        return node.rotated ? 1.0f : 0.0f;
    const bool nextRotated = s_nodes[node.nextIdx].rotated != 0;
    if (node.rotated && nextRotated)
        return 1.0f;
    if (nextRotated)
        return vpp->frac;
    if (node.rotated)
        return 1.0f - vpp->frac;
    return 0.0f;
}

// Blends the rotate nodes' orientations into angles (the travel direction's), which a plain node leaves
// as they are.
void VP_GetAngles(const vehicle_pathpos_t* vpp, float* angles)
{
    const vehicle_node_t& node = s_nodes[vpp->nodeIdx];
    if (node.nextIdx < 0)
    {
        if (node.rotated)
        {
            for (int k = 0; k < 3; ++k)
                angles[k] = node.angles[k];
        }
        return;
    }
    const vehicle_node_t& next = s_nodes[node.nextIdx];
    if (!node.rotated && !next.rotated)
        return;
    for (int k = 0; k < 3; ++k)
    {
        const float a = node.rotated ? node.angles[k] : angles[k];
        const float b = next.rotated ? next.angles[k] : angles[k];
        angles[k] = VP_AngleNormalize180(LerpAngle(a, b, vpp->frac));
    }
}

// The point the look-ahead time reaches along the path, held at the last node of a path it runs past.
void VP_GetLookAheadXYZ(const vehicle_pathpos_t* vpp, float* out)
{
    int n = vpp->nodeIdx;
    float d = vpp->lookAhead * vpp->speed + vpp->frac * s_nodes[n].length;
    for (int step = 0; step < s_numNodes; ++step)
    {
        const vehicle_node_t& node = s_nodes[n];
        if (node.nextIdx < 0 || node.length == 0.0f)
        {
            d = 0.0f;
            break;
        }
        if (d < node.length)
            break;
        d -= node.length;
        n = node.nextIdx;
    }
    const vehicle_node_t& at = s_nodes[n];
    for (int k = 0; k < 3; ++k)
        out[k] = at.origin[k] + d * at.dir[k];
}

// Finds the segment the position now lies on, moving along dir; 1 when testNode was among the nodes
// looked at.
int VP_UpdatePathPos(vehicle_pathpos_t* vpp, const float* dir, int16_t testNode)
{
    int found = 0;
    int n = vpp->nodeIdx;
    float frac = 0.0f;
    for (int step = 0; step < s_numNodes; ++step)
    {
        const vehicle_node_t& node = s_nodes[n];
        if (n == testNode)
            found = 1;
        if (node.nextIdx < 0 || node.length == 0.0f)
            break;
        float fromNode[3], toNext[3];
        for (int k = 0; k < 3; ++k)
        {
            fromNode[k] = vpp->origin[k] - node.origin[k];
            toNext[k] = s_nodes[node.nextIdx].origin[k] - vpp->origin[k];
        }
        const float d1 = VP_Dot(fromNode, dir);
        const float d2 = VP_Dot(toNext, dir);
        if (d1 == 0.0f && d2 == 0.0f)
            break;
        if (d1 < 0.0f || d2 < 0.0f)
        {
            n = node.nextIdx;
            continue;
        }
        frac = d1 / (d1 + d2);
        break;
    }
    vpp->nodeIdx = static_cast<int16_t>(n);
    vpp->endOfPath = s_nodes[n].nextIdx < 0 ? 1 : 0;
    vpp->frac = frac;
    vpp->speed = VP_GetSpeed(vpp);
    vpp->lookAhead = VP_GetLookAhead(vpp);
    vpp->slide = VP_GetSlide(vpp);
    return found;
}

// The redirected copy stands in the table while its position is updated, and the unchanged one is put
// back after. The copy goes to the node it was taken from, not to the first node of its name, so that a
// name two nodes share never leaves one of them overwritten.
void VP_BeginSwitchNode(const vehicle_pathpos_t* vpp)
{
    const vehicle_node_t& redirected = vpp->switchNode[0];
    if (redirected.name && VP_IsNode(redirected.index))
        VP_CopyNode(&redirected, &s_nodes[redirected.index]);
}

void VP_EndSwitchNode(const vehicle_pathpos_t* vpp)
{
    const vehicle_node_t& unchanged = vpp->switchNode[1];
    if (vpp->switchNode[0].name && VP_IsNode(unchanged.index))
        VP_CopyNode(&unchanged, &s_nodes[unchanged.index]);
}

struct SwitchNodeScope
{
    const vehicle_pathpos_t* vpp;
    explicit SwitchNodeScope(const vehicle_pathpos_t* pos) : vpp(pos) { VP_BeginSwitchNode(vpp); }
    ~SwitchNodeScope() { VP_EndSwitchNode(vpp); }
    SwitchNodeScope(const SwitchNodeScope&) = delete;
    SwitchNodeScope& operator=(const SwitchNodeScope&) = delete;
};
} // namespace

void VP_StaticInit()
{
    s_nodes = static_cast<vehicle_node_t*>(PMem_AllocNamed(
        sizeof(vehicle_node_t) * VEH_MAX_NODES, 32, PHYS_MEM1, PHYS_ALLOC_HIGH, "s_nodes", TRACK_MISC));
    s_numNodes = 0;
}

void G_InitVehiclePaths()
{
    if (!s_nodes)
        VP_StaticInit();
    s_numNodes = 0;
}

void SP_info_vehicle_node(int rotate)
{
    if (!s_nodes)
        VP_StaticInit();
    if (s_numNodes == VEH_MAX_NODES)
        Com_Error(ERR_DROP, PLAIN_TEXT "Hit max vehicle path node count [%d]\n", VEH_MAX_NODES);
    vehicle_node_t* node = &s_nodes[s_numNodes];
    VP_InitNode(node, s_numNodes);
    ++s_numNodes;
    VP_ParseFields(node);
    node->rotated = rotate;
    if (!node->name)
        Com_Error(ERR_DROP, PLAIN_TEXT "Vehicle path node( %f, %f, %f ) found with no name\n",
                  node->origin[0], node->origin[1], node->origin[2]);
    if (node->speed >= 0.0f)
        node->speed *= MPH_TO_INCHES_PER_SEC;
}

void G_SetupVehiclePaths()
{
    for (int i = 0; i < s_numNodes; ++i)
    {
        vehicle_node_t& node = s_nodes[i];
        if (node.target)
        {
            node.nextIdx = static_cast<int16_t>(VP_GetNodeIndex(node.target, nullptr));
            if (node.nextIdx == i)
                node.nextIdx = -1;
        }
        for (int j = 0; j < s_numNodes; ++j)
        {
            if (j != i && s_nodes[j].target == node.name)
            {
                node.prevIdx = static_cast<int16_t>(j);
                break;
            }
        }
    }
    for (int i = 0; i < s_numNodes; ++i)
    {
        vehicle_node_t& node = s_nodes[i];
        if (node.nextIdx < 0)
            continue;
        node.length = VP_UnitDir(node.origin, s_nodes[node.nextIdx].origin, node.dir);
        if (!node.rotated)
            vectoangles(node.dir, node.angles);
    }
    // In table order: each node sees the values already filled in for the nodes before it.
    for (int i = 0; i < s_numNodes; ++i)
    {
        vehicle_node_t& node = s_nodes[i];
        node.speed = VP_CalcNodeSpeed(i);
        node.lookAhead = VP_CalcNodeLookAhead(i);
        if (node.rotated)
        {
            float angles[3];
            VP_CalcNodeAngles(i, angles);
            for (int k = 0; k < 3; ++k)
                node.angles[k] = angles[k];
        }
        for (float& angle : node.angles)
            angle = VP_AngleNormalize180(angle);
        // A vehicle could never move on from here: the path ends. Its length and direction stay, as
        // distance for the nodes after it.
        if (node.speed <= 0.0f || node.lookAhead <= 0.0f)
            node.nextIdx = -1;
        if (node.nextIdx < 0)
        {
            if (node.speed <= 0.0f)
                node.speed = 1.0f;
            if (node.lookAhead <= 0.0f)
                node.lookAhead = 1.0f;
        }
    }
}

void G_FreeVehiclePaths()
{
    for (int i = 0; i < s_numNodes; ++i)
    {
        Scr_FreeEntityNum(i, CLASS_NUM_VEHICLENODE, SV);
        VP_ClearNode(&s_nodes[i]);
    }
    s_numNodes = 0;
}

void G_FreeVehiclePathsScriptInfo()
{
    for (int i = 0; i < s_numNodes; ++i)
        Scr_FreeEntityNum(i, CLASS_NUM_VEHICLENODE, SV);
}

void VP_ClearNode(vehicle_node_t* node)
{
    Scr_SetString(&node->name, 0, SV);
    Scr_SetString(&node->target, 0, SV);
    Scr_SetString(&node->script_linkname, 0, SV);
    Scr_SetString(&node->script_noteworthy, 0, SV);
}

vehicle_node_t* VP_GetNode(int index)
{
    return VP_IsNode(index) ? &s_nodes[index] : nullptr;
}

int VP_GetNodeCount()
{
    return s_numNodes;
}

int VP_GetNodeIndex(unsigned short name, const float* origin)
{
    if (!name)
        return -1;
    for (int i = 0; i < s_numNodes; ++i)
    {
        const vehicle_node_t& node = s_nodes[i];
        if (node.name != name)
            continue;
        if (origin &&
            (node.origin[0] != origin[0] || node.origin[1] != origin[1] || node.origin[2] != origin[2]))
            continue;
        return i;
    }
    return -1;
}

void G_VehInitPathPos(vehicle_pathpos_t* pathPos)
{
    pathPos->nodeIdx = -1;
    pathPos->endOfPath = 0;
    pathPos->frac = 0.0f;
    pathPos->speed = 0.0f;
    pathPos->lookAhead = 0.0f;
    pathPos->slide = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        pathPos->origin[k] = 0.0f;
        pathPos->angles[k] = 0.0f;
        pathPos->lookPos[k] = 0.0f;
    }
    VP_InitNode(&pathPos->switchNode[0], -1);
    VP_InitNode(&pathPos->switchNode[1], -1);
}

void G_VehFreePathPos(vehicle_pathpos_t* pathPos)
{
    VP_ClearNode(&pathPos->switchNode[0]);
    VP_ClearNode(&pathPos->switchNode[1]);
}

void G_VehSetUpPathPos(vehicle_pathpos_t* pathPos, int16_t nodeIdx)
{
    G_VehInitPathPos(pathPos);
    if (!VP_IsNode(nodeIdx))
        return;
    const vehicle_node_t& node = s_nodes[nodeIdx];
    pathPos->nodeIdx = nodeIdx;
    pathPos->speed = node.speed;
    pathPos->lookAhead = node.lookAhead;
    pathPos->slide = node.rotated ? 1.0f : 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        pathPos->origin[k] = node.origin[k];
        pathPos->lookPos[k] = node.origin[k];
        pathPos->angles[k] = node.angles[k];
    }
}

int G_VehUpdatePathPos(vehicle_pathpos_t* pathPos, int16_t testNode)
{
    // A position on no node of this level's table has nowhere to go.
    if (pathPos->endOfPath || !VP_IsNode(pathPos->nodeIdx))
        return 0;
    const SwitchNodeScope redirect(pathPos);
    VP_GetLookAheadXYZ(pathPos, pathPos->lookPos);
    float dir[3];
    const float distance = VP_UnitDir(pathPos->origin, pathPos->lookPos, dir);
    if (distance <= 0.0f)
    {
        pathPos->endOfPath = 1;
        return 0;
    }
    vectoangles(dir, pathPos->angles);
    for (float& angle : pathPos->angles)
        angle = VP_AngleNormalize180(angle);
    const float step = VEH_THINK_STEP * pathPos->speed;
    for (int k = 0; k < 3; ++k)
        pathPos->origin[k] += dir[k] * step;
    const int found = VP_UpdatePathPos(pathPos, dir, testNode);
    VP_GetAngles(pathPos, pathPos->angles);
    return found;
}

void G_VehSetSwitchNode(vehicle_pathpos_t* pathPos, int16_t srcNodeIdx, int16_t dstNodeIdx)
{
    G_VehFreePathPos(pathPos);
    VP_InitNode(&pathPos->switchNode[0], -1);
    VP_InitNode(&pathPos->switchNode[1], -1);
    if (!VP_IsNode(srcNodeIdx) || !VP_IsNode(dstNodeIdx))
        return;
    vehicle_node_t& redirected = pathPos->switchNode[0];
    VP_CopyNode(&s_nodes[srcNodeIdx], &redirected);
    VP_CopyNode(&s_nodes[srcNodeIdx], &pathPos->switchNode[1]);
    redirected.nextIdx = dstNodeIdx;
    redirected.length = VP_UnitDir(redirected.origin, s_nodes[dstNodeIdx].origin, redirected.dir);
}
