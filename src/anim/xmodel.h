// The model asset: bones and their base pose, surfaces by level of detail, collision records and hit
// volumes. Members are in their stored order (the database's field table walks them in this order).
#pragma once

#include <cstdint>

struct XSurface;
struct Material;
struct PhysPreset;
struct PhysGeomList;
struct PhysConstraints;
struct DObjAnimMat;

// One collision record of a model: the box of one rigid vertex list of a collision surface, in model
// space at the base pose.
struct XModelCollSurf_s
{
    float mins[3];
    float maxs[3];
    int boneIdx; // model bone the list moves with
    int contents;
    int surfFlags;
};

// A bone's hit volume in the bone's own frame: a box, and a sphere about offset (radiusSquared 0: none).
struct XBoneInfo
{
    float bounds[2][3];
    float offset[3];
    float radiusSquared;
};

struct XModelLodInfo
{
    float dist; // used below this distance
    uint16_t numsurfs;
    uint16_t surfIndex;
    int partBits[4]; // the model bones the level's surfaces use
};

struct XModelHighMipBounds
{
    float mins[3];
    float maxs[3];
};

struct XModelStreamInfo
{
    XModelHighMipBounds* highMipBounds; // one per surface of level 0
    uint32_t geomFileSize;
    uint32_t lastInRangeFrame;
    int8_t numStreamedLods; // levels 0 .. numStreamedLods - 1 are streamed
};

enum XModelLodRampType
{
    XMODEL_LOD_RAMP_RIGID = 0,
    XMODEL_LOD_RAMP_SKINNED = 1,
    XMODEL_LOD_RAMP_COUNT = 2,
};

constexpr int XMODEL_MAX_LODS = 4;
// Part classes are hit locations (none to gun).
constexpr int XMODEL_PART_CLASS_COUNT = 19;
constexpr uint8_t XMODEL_FLAG_STREAMED = 0x04;

struct XModel
{
    const char* name;
    uint8_t numBones;
    uint8_t numRootBones; // the first bones, which have no parent in the model
    uint8_t numsurfs;
    uint8_t lodRampType;
    XSurface* surfs;
    Material** materialHandles;  // one per surface
    uint16_t* boneNames;         // canonical string per bone
    uint8_t* parentList;         // per non-root bone: distance back to its parent
    int16_t* quats;              // per non-root bone: base rotation (x, y, z, w), 1/32767 units
    float* trans;                // per non-root bone: base translation relative to the parent
    uint8_t* partClassification; // hit-location class per bone
    DObjAnimMat* baseMat;        // base pose in model space per bone
    XModelLodInfo lodInfo[XMODEL_MAX_LODS];
    uint16_t numLods;
    int16_t collModelSource; // 0-3 a level's surfaces collide, 4 or more the custom ones, negative none
    XModelStreamInfo streamInfo;
    uint8_t flags;
    uint16_t numCustomCollSurfs;
    uint16_t customCollSurfIndex;
    XModelCollSurf_s* collSurfs; // one per rigid vertex list of the collision surfaces, in order
    int numCollSurfs;
    int contents;
    XBoneInfo* boneInfo; // per bone
    float radius;
    float mins[3];
    float maxs[3];
    PhysPreset* physPreset;
    PhysGeomList* physGeoms;
    PhysGeomList* collmap;
    PhysConstraints* physConstraints;
};
