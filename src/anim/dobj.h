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
    XModel** models; // numModels pointers, numModels parent bytes, then the missing attachment names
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
void DObjPhysicsGetBounds(const DObj_s* obj, float* mins, float* maxs);
// The box of the models at the base pose (script models).
void DObjCalcBounds(const DObj_s* obj, float* mins, float* maxs);
void DObjGetBasePoseMatrix(const DObj_s* obj, unsigned char boneIndex, DObjAnimMat* outMat);
bool DObjSetLocalBoneIndex(DObj_s* obj, int* partBits, int boneIndex, const float* trans,
                           const float* angles);
PhysPreset* DObjGetPhysPreset(const DObj_s* obj);
bool DObjHasContents(const DObj_s* obj, int contentmask);
int DObjGetContents(const DObj_s* obj);
bool DObjHasCollmap(const DObj_s* obj);
PhysGeomList* DObjGetCollmap(const DObj_s* obj);

// Accessors of the object and its skeleton.
DObjAnimMat* DObjGetRotTransArray(const DObj_s* obj);
DObjAnimMat* I_dmaGetDObjSkel(const DObj_s* obj);
int DObjGetNumModels(const DObj_s* obj);
int DObjNumBones(const DObj_s* obj);
int DObjGetEntNum(const DObj_s* obj);
XModel* DObjGetModel(const DObj_s* obj, int modelIndex);
int DObjGetRootBoneCount(const DObj_s* obj);
void DObjGetSetBones(const DObj_s* obj, int* setPartBits);
void DObjGetHidePartBits(const DObj_s* obj, unsigned int* partBits);
int DObjGetAllocSkelSize(const DObj_s* obj);

// The frame's matrix buffer: a new time stamp clears the skeleton, then a buffer is bound.
bool DObjSkelExists(DObj_s* obj, int timeStamp);
void DObjCreateSkel(DObj_s* obj, char* buf, int timeStamp);
void DObjClearSkel(DObj_s* obj);
bool DObjSkelAreBonesUpToDate(const DObj_s* obj, const int* partBits);

// Claims a wanted bone for the frame; false when it is not wanted, not a bone, or already claimed.
bool DObjSetRotTransIndex(DObj_s* obj, const int* partBits, int bone);
bool DObjSetControlRotTransIndex(DObj_s* obj, const int* partBits, int bone);
// True without claiming for a bone that is not wanted: the caller writes the final matrix itself.
bool DObjSetSkelRotTransIndex(DObj_s* obj, const int* partBits, int bone);

// Local pose writers (angles in degrees: pitch, yaw, roll).
void DObjSetAngles(DObjAnimMat* mat, const float* angles);
void DObjClearAngles(DObjAnimMat* mat);
void DObjSetTrans(DObjAnimMat* mat, const float* trans);
void DObjSetLocalTagInternal(const DObj_s* obj, const float* trans, const float* angles, int bone);
void DObjSetLocalTag(DObj_s* obj, int* partBits, unsigned int bone, const float* trans, const float* angles);
void DObjSetControlTagAngles(DObj_s* obj, int* partBits, unsigned int bone, float* angles);

// Bones by name (index caches an object-wide bone number; 255 caches its absence) and the hierarchy.
bool DObjGetBoneIndex(const DObj_s* obj, unsigned int name, unsigned char* index);
bool DObjGetModelBoneIndex(const DObj_s* obj, int modelIndex, unsigned int name, unsigned char* index);
bool DObjGetModelIndexFromBone(const DObj_s* obj, unsigned int name, int* modelIndex);
unsigned char DObjGetParentBone(const DObj_s* obj, unsigned char bone);
int DObjGetChildBones(const DObj_s* obj, unsigned char bone, unsigned char* children, int maxChildren);
// Adds every bone whose model-space matrix the set's bones need.
void DObjCompleteHierarchyBits(const DObj_s* obj, int* partBits);
void DObjGetBoneInfo(const DObj_s* obj, XBoneInfo** boneInfo);

// The result of a trace against an animated object; localBoneIndex 254 when nothing was hit.
struct DObjTrace_s
{
    float fraction; // on entry the largest fraction of interest
    int surfaceflags;
    float normal[3];
    uint16_t modelIndex;
    uint16_t partName;
    uint16_t partGroup;
    int localBoneIndex;
};

// The bones the hit-box trace may test, with what they depend on.
void DObjTracelinePartBits(const DObj_s* obj, int* partBits);
// The bones' hit volumes, the segment in the object's space; priorityMap gives a priority per part class.
void DObjTraceline(const DObj_s* obj, const float* start, const float* end, const unsigned char* priorityMap,
                   DObjTrace_s* trace);
void DObjGeomTracelinePartBits(const DObj_s* obj, int contentmask, int* partBits);
// The models' collision surfaces posed by the bones.
void DObjGeomTraceline(const DObj_s* obj, const float* start, const float* end, int contentmask,
                       DObjTrace_s* trace);
// The point in the bone's frame.
void LocalInvMatrixTransformVectorQuatTrans(const float* point, const DObjAnimMat* mat, float* out);

// Drawing queries: one level of detail per model (-1: beyond every level), then the surfaces and bones.
bool DObjHasSkin(const DObj_s* obj);
int DObjGetLodForDist(const DObj_s* obj, int modelIndex, float dist);
void DObjGetSurfaceData(const DObj_s* obj, const float* origin, float lodScale, char* lods);
int DObjGetSurfaces(const DObj_s* obj, int* partBits, const char* lods);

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
