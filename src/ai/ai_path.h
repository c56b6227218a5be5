// The path-node graph the AI moves over: the node records loaded with the level and the node queries.
#pragma once

#include "game/g_handle.h"       // SentientHandle
#include "script/scr_variable.h" // scriptInstance_t

#include <cstdint>

struct pathnode_t;
struct sentient_s;

// Node types; a type mask has bit 1 << type for each wanted type.
enum nodeType : int
{
    NODE_BADNODE = 0,
    NODE_PATHNODE = 1,
    NODE_COVER_STAND = 2,
    NODE_COVER_CROUCH = 3,
    NODE_COVER_CROUCH_WINDOW = 4,
    NODE_COVER_PRONE = 5,
    NODE_COVER_RIGHT = 6,
    NODE_COVER_LEFT = 7,
    NODE_COVER_WIDE_RIGHT = 8,
    NODE_COVER_WIDE_LEFT = 9,
    NODE_CONCEALMENT_STAND = 10,
    NODE_CONCEALMENT_CROUCH = 11,
    NODE_CONCEALMENT_PRONE = 12,
    NODE_REACQUIRE = 13,
    NODE_BALCONY = 14,
    NODE_SCRIPTED = 15,
    NODE_NEGOTIATION_BEGIN = 16,
    NODE_NEGOTIATION_END = 17,
    NODE_TURRET = 18,
    NODE_GUARD = 19,
    NODE_NUMTYPES = 20,
    NODE_DONTLINK = 20,
};

constexpr int PATH_MAX_NODES = 8192;

struct pathlink_s
{
    float fDist;
    uint16_t nodeNum;
    uint8_t disconnectCount;    // the link is connected while 0
    uint8_t negotiationLink;    // non-zero for a traversal link
    uint8_t ubBadPlaceCount[4]; // per team index (0 free, 1 axis, 2 allies, 3 neutral), saturating at 255
};

// Loaded with the level; the floor drop and the script set-up may still change type and origin.
struct pathnode_constant_t
{
    nodeType type;
    uint16_t spawnflags;
    uint16_t targetname; // canonical script strings
    uint16_t script_linkName;
    uint16_t script_noteworthy;
    uint16_t target;
    uint16_t animscript;
    int animscriptfunc;
    float vOrigin[3];
    float fAngle; // yaw, degrees
    float forward[2];
    float fRadius;
    float minUseDistSq;
    int16_t wOverlapNode[2]; // -1 ends the list
    int16_t wChainId;
    int16_t wChainDepth;
    int16_t wChainParent; // -1 at a chain's root
    uint16_t totalLinkCount;
    pathlink_s* Links; // the first wLinkCount are the connected ones
};

// Run-time state the save keeps.
struct pathnode_dynamic_t
{
    SentientHandle pOwner;
    int iFreeTime;     // 0x7FFFFFFF while held
    int iValidTime[3]; // per team - 1
    int inPlayerLOSTime;
    int16_t wLinkCount;
    int16_t wOverlapCount;
    int16_t turretEntNumber; // -1: none
    int16_t userCount;
};

// Scratch of the path search.
struct pathnode_transient_t
{
    int iSearchFrame;
    pathnode_t* pNextOpen;
    pathnode_t* pPrevOpen;
    pathnode_t* pParent;
    float fCost;
    float fHeuristic;
    float costFactor;
};

struct pathnode_t
{
    pathnode_constant_t constant;
    pathnode_dynamic_t dynamic;
    pathnode_transient_t transient;
};

// Compact copy of a node for searches.
struct pathbasenode_t
{
    float vOrigin[3];
    unsigned int type; // 1 << node type, plus 0x100000 for spawn flag 1
};

struct pathnode_tree_t;
struct pathnode_tree_nodes_t
{
    int nodeCount;
    uint16_t* nodes;
};

union pathnode_tree_info_t
{
    pathnode_tree_t* child[2]; // [0] below dist, [1] above
    pathnode_tree_nodes_t s;
};

struct pathnode_tree_t
{
    int axis; // 0 or 1 splits on x or y; negative marks a leaf
    float dist;
    pathnode_tree_info_t u;
};

struct pathsort_t
{
    pathnode_t* node;
    float metric;
    float distMetric;
};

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

// The level's path data, as the level's single-player world asset holds it.
struct PathData
{
    unsigned int nodeCount;
    pathnode_t* nodes;
    pathbasenode_t* basenodes; // one per node
    unsigned int chainNodeCount;
    uint16_t* chainNodeForNode; // nodeCount: a node's position in the chain order
    uint16_t* nodeForChainNode; // nodeCount: the chain nodes first, by chain and depth
    int visBytes;
    uint8_t* pathVis; // visBytes bytes of visibility bits, may be null
    int nodeTreeCount;
    pathnode_tree_t* nodeTree; // root first, may be null
};

struct GameWorldSp
{
    const char* name;
    PathData path;
};

// The multiplayer world record, laid out as the single-player one. This game keeps no object for it: the
// record loads, and registering it fails as an exhausted pool does.
struct GameWorldMp
{
    const char* name;
    PathData path;
};

// The single-player world record the database loads into, and the world the level uses.
extern GameWorldSp gameWorldSp;
extern GameWorldSp* gameWorldCurrent;

// Why the path data cannot be used (a count, index, bit matrix or tree that leaves its arrays), or null
// for sound data. Every reader of the graph relies on it.
const char* Path_CheckPathData(const PathData* path);

// One disconnected link, in a ring of records.
struct PathLinkInfo
{
    uint16_t from;
    uint16_t to;
    uint16_t prev;
    uint16_t next;
};

constexpr int PATH_LINK_INFO_COUNT = 2048;

struct path_t;

// Parameters of the running cylinder search.
struct pathlocal_circle_t
{
    float origin[3];
    float maxDist;
    float maxDistSq;
    float maxHeightSq;
    int typeFlags;
    pathsort_t* nodes;
    int maxNodes;
    int nodeCount;
};

struct pathlocal_t
{
    PathLinkInfo pathLinkInfoArray[PATH_LINK_INFO_COUNT];
    int pathLinkInfoArrayInited;
    unsigned int actualNodeCount;
    pathlocal_circle_t circle;
};

extern pathlocal_t g_path;
extern path_t* debugPath;

enum nearestNodeHeightCheck
{
    NEAREST_NODE_DO_HEIGHT_CHECK = 0,
    NEAREST_NODE_DONT_DO_HEIGHT_CHECK = 1,
};
enum team_t : int;
// The stances (ai_stance_e bits) the node's spawn flags allow.
struct badplace_arc_t;
// Add delta to the per-team bad-place counts (teams of teamflags) of the path links the place covers.
void Path_UpdateArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta);
void Path_UpdateBrushBadPlaceCount(gentity_s* brushEnt, int teamflags, int delta);
void Path_UpdateLimitedDepthArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta, int depth);
bool Path_CanClaimNode(const pathnode_t* node, sentient_s* claimer);
void Path_MarkNodeInvalid(pathnode_t* node, team_t team);
void Path_ClaimNode(pathnode_t* node, sentient_s* claimer);
void Path_ForceClaimNode(pathnode_t* node, sentient_s* claimer);
void Path_RelinquishNodeNow(sentient_s* claimer);
// The nearest chain node of the chain of current to the position, or null.
pathnode_t* Path_FindChainPos(const float* pos, pathnode_t* current);

extern const char* const nodeStringTable[NODE_NUMTYPES];

int Path_ConvertNodeToIndex(const pathnode_t* node);
pathnode_t* Path_FirstNode(int typeFlags);
pathnode_t* Path_NextNode(pathnode_t* prev, int typeFlags);
void Path_InitNodesDynamic();
void Path_InitNodeDynamic(pathnode_t* node);
void Path_InitLinkCounts();
int Path_NodesInCylinder(const float* origin, float maxDist, float maxHeight, pathsort_t* nodes, int maxNodes,
                         int typeFlags);
int Path_NodesInRadius(const float* origin, float maxDist, pathsort_t* nodes, int maxNodes, int typeFlags);
bool Path_NodesVisible(const pathnode_t* a, const pathnode_t* b);
bool Path_ExpandedNodeVisible(const pathnode_t* a, const pathnode_t* b);
int NodeVisCacheEntry(int i, int j);
int ExpandedNodeVisCacheEntry(int i, int j);
pathnode_t* Path_NearestNode(const float* origin, pathsort_t* nodes, int typeFlags, float radius,
                             int* returnCount, int maxNodes, nearestNodeHeightCheck heightCheck);
pathnode_t* Path_NearestNodeNotCrossPlanes(const float* origin, pathsort_t* nodes, int typeFlags,
                                           float radius, const float (*normal)[2], const float* dist,
                                           int planeCount, int* returnCount, int maxNodes,
                                           nearestNodeHeightCheck heightCheck);
bool Path_CompareNodesIncreasing(const pathsort_t& a, const pathsort_t& b);
void node_droptofloor(pathnode_t* node);

// Link connectivity.
void Path_InitLinkInfoArray();
void Path_DisconnectPath(pathnode_t* node, pathlink_s* link);
void Path_DisconnectPath(gentity_s* ent, pathnode_t* node, pathlink_s* link);
void Path_ConnectPath(pathnode_t* node, pathlink_s* link);
void Path_ConnectPath(pathnode_t* node, unsigned int targetNodeNum);
struct SaveGame;
// The entity's ring of disconnected links in a save: 8 bytes a record (from, to, prev, next, 16-bit
// big-endian), from its first record round the ring. Reading restores the records and the links' counts.
void WriteEntityDisconnectedLinks(gentity_s* ent, SaveGame* save);
void ReadEntityDisconnectedLinks(gentity_s* ent, SaveGame* save);

// Bad-place counts on links; teamflags bit i selects counter i.
struct badplace_arc_t;
void Path_UpdateBadPlaceCountForLink(pathlink_s* link, int teamflags, int delta);
void Path_UpdateArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta);
void Path_UpdateLimitedDepthArcBadPlaceCount(badplace_arc_t* arc, int teamflags, int delta, int depth);
void Path_UpdateBrushBadPlaceCount(gentity_s* brush, int teamflags, int delta);
bool Path_IsNodeInArc(const pathnode_t* node, const float* origin, float radius, float angle0, float angle1,
                      float halfHeight);
bool Path_IsBadPlaceLink(unsigned int fromNodeNum, unsigned int toNodeNum, int team);
// Whether a node of the type may carry the priority flag (spawn flag 64).
bool NodeTypeCanHavePriority(nodeType type);
struct SaveGame;
// The path links an entity has disconnected, as a save stores them.
void WriteEntityDisconnectedLinks(gentity_s* ent, SaveGame* save);
void ReadEntityDisconnectedLinks(gentity_s* ent, SaveGame* save);
