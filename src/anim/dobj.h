// Animated objects: one or more models joined into one skeleton, with the anim tree that drives it.
#pragma once

#include "anim/xanim.h"
#include "anim/xmodel.h"

#include <cstdint>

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

// One model of a creation list: attached to a bone of an earlier model by name, or melded (no name).
struct DObjModel_s
{
    XModel* model;
    uint16_t boneName; // canonical string; 0 or empty text melds
    bool ignoreCollision;
};

constexpr int DOBJ_MAX_BONES = 128;
constexpr int DOBJ_MAX_MODELS = 32;
constexpr uint8_t DOBJ_NO_PARENT = 255;
constexpr uint8_t DOBJ_FLAG_SERVER = 1;
constexpr uint8_t DOBJ_FLAG_LOCAL_PLAYER = 2;

void DObjCreate(DObjModel_s* dobjModels, unsigned int numModels, XAnimTree_s* tree, void* buf,
                unsigned int entnum);
void DObjCreateExt(DObjModel_s* dobjModels, unsigned int numModels, XAnimTree_s* tree, void* buf,
                   unsigned int entnum, bool isServer, bool isLocalPlayer, int localClientIndex);
void DObjFree(DObj_s* obj);
void DObjSetTree(DObj_s* obj, XAnimTree_s* tree);
XAnimTree_s* DObjGetTree(const DObj_s* obj);
void DObjComputeBounds(DObj_s* obj);
float DObjGetRadius(const DObj_s* obj);
void DObjGetBounds(const DObj_s* obj, float* mins, float* maxs);
const char* DObjGetBoneName(const DObj_s* obj, int boneIndex);
const char* DObjGetName(const DObj_s* obj);
bool DObjSkelIsBoneUpToDate(const DObj_s* obj, int boneIndex);
void DObjSkelClear(DObj_s* obj);
void DObjSetHidePartBits(DObj_s* obj, const uint32_t* partBits);
bool DObjHasFlag(const DObj_s* obj, uint8_t flag);
void DObjSetFlag(DObj_s* obj, uint8_t flag, int on);
bool DObjIsServer(const DObj_s* obj);
bool DObjIsLocalPlayer(const DObj_s* obj);
int DObjGetLocalClientIndex(const DObj_s* obj);
int DObjGetIKStateIndex(const DObj_s* obj);
void DObjSetIKStateIndex(DObj_s* obj, int index);
// The bones that must be evaluated to know one bone.
void DObjGetHierarchyBits(const DObj_s* obj, int boneIndex, int* partBits);
// index caches an object-wide bone number; 255 caches its absence.
bool DObjGetModelBoneIndex(const DObj_s* obj, const char* modelName, uint16_t name, uint8_t* index);
void DObjGetCreateParms(const DObj_s* obj, DObjModel_s* dobjModels, uint16_t* numModels, XAnimTree_s** tree,
                        uint16_t* entnum);
// While the asset zones change, an object's storage holds only what recreates it.
void DObjArchive(DObj_s* obj);
void DObjUnarchive(DObj_s* obj);
void DObjDumpInfo(const DObj_s* obj);
void DObjDumpCreationInfo(const DObjModel_s* dobjModels, unsigned int numModels);
// The shared record of an object without duplicate bones.
unsigned int DObjGetEmptyDuplicateParts();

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
void XAnimResetAnimMap(const DObj_s* obj, unsigned int infoIndex);

// Pose evaluation.
void DObjCalcAnim(const DObj_s* obj, int* partBits);
void XAnimCalc(const DObj_s* obj, XAnimInfo* info, float weightScale, bool bClear, bool bNormQuat,
               XAnimCalcAnimInfo* animCalcInfo, int rotTransArrayIndex, DObjAnimMat* rotTransArray);
bool IsInfoAdditive(const XAnimInfo* info);

// Skeleton calculation.
void DObjCalcSkel(const DObj_s* obj, int* partBits);
void DObjCalcBaseSkel(const DObj_s* obj, DObjAnimMat* mat, int* partBits);
void DObjCalcBaseAnim(const DObj_s* obj, DObjAnimMat* mat, int* partBits);
