// The clip-map builder: turns a small description (boxes, slopes, stairs, inline models) into the clip
// map's records, with a node tree over leaves and a brush tree per leaf, ready to install into cm.
#pragma once

#include "collision/cm_physconstraint.h"
#include "collision/cm_types.h"
#include "effects/fx_dynent.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CMB_Plane
{
    float normal[3]; // unit length
    float dist;
};

struct CMB_Brush
{
    float mins[3];
    float maxs[3];
    int contents;
    int material;                // index into the description's materials, for every side
    std::vector<CMB_Plane> cuts; // sides other than the six axial ones
    // A material of its own for an axial side ([0] the sides at mins, [1] at maxs; -1: material).
    int axialMaterials[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
};

struct CMB_Material
{
    std::string name;
    int surfaceFlags;
    int contentFlags;
};

// A triangle mesh: vertices and three indices per triangle, fronts wound so that
// (V0 - V2) x (V0 - V1) points out.
struct CMB_Mesh
{
    std::vector<float> verts; // three floats per vertex
    std::vector<uint16_t> tris;
    int material;
};

// A placed model: model space = world rotated by axis (rows: the model's axes in the world) and scaled.
struct CMB_StaticModel
{
    XModel* xmodel; // its collision records give the world bounds
    float origin[3];
    float axis[3][3];
    float scale;
};

// A model prop of the level, its assets by name (found when the map is given its assets).
struct CMB_PropPiece
{
    std::string model;
    float offset[3]; // in the prop's frame
};
struct CMB_Prop
{
    DynEntityType type = DYNENT_TYPE_CLUTTER;
    std::string model;
    std::string preset;
    std::string destroyFx;             // empty: none
    std::vector<CMB_PropPiece> pieces; // thrown off when destroyed
    float origin[3] = {};
    float yaw = 0.0f; // degrees about +z
    int health = 0;   // 0 or below: damage is not counted
    int flags = 0;    // DYNENT_DEF_*
    int contents = CONTENTS_SOLID;
    uint8_t constraints[4] = {DYNENT_NO_CONSTRAINT, DYNENT_NO_CONSTRAINT, DYNENT_NO_CONSTRAINT,
                              DYNENT_NO_CONSTRAINT};
};

struct CMB_Description
{
    std::string name = "maps/sample.d3dbsp";
    std::vector<CMB_Material> materials = {{"default", 0, CONTENTS_SOLID}};
    std::vector<CMB_Brush> brushes;             // the world's
    std::vector<std::vector<CMB_Brush>> models; // inline models 1, 2, ... in their own frames
    std::vector<CMB_Mesh> meshes;               // the world's
    std::vector<CMB_StaticModel> staticModels;
    std::vector<CMB_Prop> props;             // model props, their absolute ids in order
    std::vector<PhysConstraint> constraints; // as the file holds them (ends by absolute id)
    int leafBrushLimit = 4;                  // brushes a node-tree leaf may hold before it splits
    int brushTreeLimit = 4;                  // brushes a brush-tree leaf may hold before it splits
    int partitionTriangles = 8;              // at most, in one partition (1 to 255)
    bool flatMeshTrees = false; // each mesh's tree one root over all its partitions, not a binary tree
};

void CMB_AddBox(CMB_Description* d, const float* mins, const float* maxs, int contents = CONTENTS_SOLID,
                int material = 0);
// A box cut by one more plane (a ramp when the normal leans up).
void CMB_AddSlope(CMB_Description* d, const float* mins, const float* maxs, const float* normal, float dist,
                  int contents = CONTENTS_SOLID, int material = 0);
// count steps rising along +x from origin, each depth long, rise high and width wide.
void CMB_AddStairs(CMB_Description* d, const float* origin, int count, float depth, float rise, float width,
                   int contents = CONTENTS_SOLID, int material = 0);

// The index of the material of that name, added when the description has none yet.
int CMB_AddMaterial(CMB_Description* d, const char* name, int surfaceFlags, int contentFlags);
// A ledge to climb onto: a solid box with a mantle brush over it, which the mantle test (tracing for
// CONTENTS_MANTLE alone) finds with SURF_MANTLEON, or SURF_MANTLEOVER for a wall to climb over.
void CMB_AddLedge(CMB_Description* d, const float* mins, const float* maxs, bool over);
// A solid wall whose side at mins (row 0) or maxs (row 1) of the axis is a ladder (SURF_LADDER).
void CMB_AddLadderWall(CMB_Description* d, const float* mins, const float* maxs, int row, int axis);
// A volume of water (CONTENTS_WATER, the water surface type), not solid.
void CMB_AddWaterVolume(CMB_Description* d, const float* mins, const float* maxs);

// A height field of cells x cells squares of cellSize from origin, heights from a seed.
void CMB_AddTerrain(CMB_Description* d, const float* origin, int cells, float cellSize, unsigned seed,
                    int material);

// The records of a built clip map; they stay where they are until the map is dropped.
struct CMB_Map
{
    std::string name;
    std::vector<cplane_s> planes;
    std::vector<dmaterial_t> materials;
    std::vector<cbrushside_t> brushsides;
    std::vector<cNode_t> nodes;
    std::vector<cLeaf_s> leafs;
    std::vector<cLeafBrushNode_s> leafbrushNodes;
    std::vector<uint16_t> leafbrushes;
    std::vector<cmodel_t> cmodels;
    std::vector<cbrush_t> brushes;
    std::vector<float> brushVerts; // the brushes' corners, three floats each, a run per brush
    std::vector<uint8_t> visibility;
    std::vector<float> verts;
    std::vector<uint16_t> triIndices;
    std::vector<uint8_t> triEdgeIsWalkable;
    std::vector<CollisionBorder> borders;
    std::vector<CollisionPartition> partitions;
    std::vector<CollisionAabbTree> aabbTrees;
    std::vector<cStaticModel_s> staticModels;
    // The props: definitions, poses, client records and client links of every model slot (the placed
    // ones, then the spare ones), the server's records and links of the placed ones; their pieces.
    std::vector<CMB_Prop> props;
    std::vector<DynEntityDef> propDefs;
    std::vector<DynEntityPose> propPoses;
    std::vector<DynEntityClient> propClients;
    std::vector<DynEntityColl> propClientColls;
    std::vector<DynEntityServer> propServers;
    std::vector<DynEntityColl> propServerColls;
    std::deque<std::vector<XModelPiece>> propPieces;
    std::deque<XModelPieces> propPieceLists;
    std::deque<std::string> propPieceNames;
    std::vector<PhysConstraint> constraints;
    int numClusters = 0;
    int clusterBytes = 0;
    cbrush_t boxBrush = {};
    MapEnts mapEnts = {};
    bool installed = false; // the stored indices have become pointers
};

std::unique_ptr<CMB_Map> CMB_Build(const CMB_Description& d);
// A placed model's world box: the box of its collision boxes' corners as placed (its origin when it has
// none).
void CMB_StaticModelBounds(const CMB_StaticModel& placed, float* mins, float* maxs);
// Fills cm with the map's records (cm then points into map).
void CMB_Install(CMB_Map* map);

// Sub-records of a map's record moved apart from its arrays, so that a file stores them in place of their
// references: every second node's plane, every second brush's sides (each with its plane apart), corners
// and an edge byte, every second brush-tree leaf's brush list and every second partition's borders. The
// record's node, brush, brush-tree and partition arrays become copies kept here, pointing at the records
// apart; what stays behind still points into the map's arrays.
struct CMB_RecordsApart
{
    std::deque<cplane_s> planes;
    std::deque<std::vector<cbrushside_t>> sides;
    std::deque<std::vector<float>> corners;
    std::deque<std::vector<uint16_t>> brushLists;
    std::deque<std::vector<CollisionBorder>> borders;
    std::vector<cNode_t> nodes;
    std::vector<cbrush_t> brushes;
    std::vector<cLeafBrushNode_s> brushNodes;
    std::vector<CollisionPartition> partitions;
    uint8_t edge = 7;
};
void CMB_MoveRecordsApart(clipMap_t* record, CMB_RecordsApart* apart);

// The assets a map's props name, found by name (null when there is none).
struct CMB_PropAssets
{
    std::function<XModel*(const std::string&)> model;
    std::function<PhysPreset*(const std::string&)> preset;
    std::function<const FxEffectDef*(const std::string&)> effect;
};
// Points the props' definitions at their assets and sizes their poses by their models; the first name
// not found is the error (empty when all are found). Install the map again afterwards.
std::string CMB_GivePropAssets(CMB_Map* map, const CMB_PropAssets& assets);

// Two brush models: a door 8 thick, 64 wide and 96 high, and a lift plate cut by a slope.
void CMB_AddDoorAndLift(CMB_Description* d);

// The sample maps the tests, benchmarks and fuzz seeds share: a floor, walls, boxes, slopes, stairs and
// two inline models, with seed-driven scatter of extra boxes.
CMB_Description CMB_SampleDescription(unsigned seed, int scatterBoxes);
// A level to walk about in: steps of rising height, ramps of rising slope, stairs, mantle ledges, a
// ladder wall, a water pit, a slick patch, a terrain hill, a door and a lift; with a model, a few placed
// copies of it (turned and scaled) as static models.
CMB_Description CMB_WalkableLevelDescription(XModel* staticModel = nullptr);

// The walkable movement level (materials by the indexes below); the movement tests, the move's fuzz
// target and benchmark, and the sample disc's level share it.
enum
{
    CMB_MOVE_CONCRETE = 1,
    CMB_MOVE_LADDER = 2,
    CMB_MOVE_WATER = 3,
    CMB_MOVE_ICE = 4,
    CMB_MOVE_CUSHION = 5,
};
CMB_Description CMB_MovementDescription();

// The yard level of the squad fight: two rooms with a door, a window to climb through and a pane of
// glass, and a yard with cover walls, stairs to a platform, a ladder wall, a pool and a lift.
CMB_Description CMB_YardLevelDescription();
// The sample disc's yard adds its props, which name the yard zone's models, presets and effects.
void CMB_AddYardProps(CMB_Description* d);
