// Animated objects: one or more models joined into one skeleton, with the anim tree that drives it.
#pragma once

#include "anim/xanim.h"

#include <cstdint>

// One collision record of a model: the box of one rigid vertex list of a collision surface, in model
// space at the base pose.
struct XModelCollSurf_s
{
    float mins[3];
    float maxs[3];
    int boneIdx;
    int contents;
    int surfFlags;
};

// The fields of a model that the skeleton, the pose and the collision model read; the rest of the asset
// is not built yet.
struct XModel
{
    const char* name;
    uint8_t numBones;
    uint8_t numRootBones;
    uint16_t* boneNames; // canonical string per bone
    uint8_t* parentList; // parent distance per non-root bone
    int16_t* quats;      // base rotation per non-root bone (x, y, z, w), 1/32767 units
    float* trans;        // base translation per non-root bone (x, y, z)
    uint8_t* partClassification;
    DObjAnimMat* baseMat; // base pose in model space per bone
    XModelCollSurf_s* collSurfs = nullptr;
    int numCollSurfs = 0;
    int contents = 0;
};

struct DSkelPartBits
{
    int anim[4];
    int control[4];
    int skel[4];
};

struct DSkel
{
    DSkelPartBits partBits;
    int timeStamp;
    DObjAnimMat* mat;
};

struct DObj_s
{
    XAnimTree_s* tree;
    uint16_t duplicateParts;
    uint16_t entnum;
    uint8_t duplicatePartsSize;
    uint8_t numModels;
    uint8_t numBones;
    uint32_t ignoreCollision;
    int locked;
    DSkel skel;
    float radius;
    uint32_t hidePartBits[4];
    int8_t localClientIndex;
    uint8_t flags;
    uint16_t ikStateIndex;
    XModel** models; // numModels pointers, then numModels parent bytes
};

struct XModelNameMap
{
    uint16_t name;
    uint16_t index;
};

// The text of a leaf's bone map: the object bones it drives, then one object bone per animation bone.
struct XAnimToXModel
{
    bitarray<128> partBits;
    uint8_t boneCount;
    uint8_t boneIndex[255]; // boneCount entries: an animation may name up to 255 bones
};

constexpr int XANIM_CALC_BUFFER_COUNT = 768;

struct XAnimCalcAnimInfo
{
    DObjAnimMat rotTransArray[XANIM_CALC_BUFFER_COUNT];
    bitarray<128> animPartBits;
    bitarray<128> ignorePartBits;
};

// Bone maps.
void XAnimInitModelMap(XModel* const* models, unsigned int numModels, XModelNameMap* modelMap);
unsigned int XAnimGetAnimMap(const XAnimParts* parts, const XModelNameMap* modelMap);
unsigned int XAnimAllocInfoIndex(DObj_s* obj, unsigned int animIndex, int after);
XAnimInfo* XAnimAllocInfo(DObj_s* obj, unsigned int animIndex, int after);
unsigned int XAnimEnsureGoalWeightParent(DObj_s* obj, unsigned int animIndex);

// Pose evaluation.
void DObjCalcAnim(const DObj_s* obj, int* partBits);
void XAnimCalc(const DObj_s* obj, XAnimInfo* info, float weightScale, bool bClear, bool bNormQuat,
               XAnimCalcAnimInfo* animCalcInfo, int rotTransArrayIndex, DObjAnimMat* rotTransArray);
bool IsInfoAdditive(const XAnimInfo* info);

// Skeleton calculation.
void DObjCalcSkel(const DObj_s* obj, int* partBits);
void DObjCalcBaseSkel(const DObj_s* obj, DObjAnimMat* mat, int* partBits);
void DObjCalcBaseAnim(const DObj_s* obj, DObjAnimMat* mat, int* partBits);
