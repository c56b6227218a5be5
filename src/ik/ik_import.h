// What the IK core asks of the rest of the engine: its console variables, bone lookups in the bound
// object, which objects get IK, the entity's state and transform, and the rules that fade each layer.
#pragma once

#include "ik/ik.h"

struct DObj_s;
struct DObjAnimMat;
struct LerpEntityState;
struct dvar_s;

extern const dvar_s* ik_enable;
extern const dvar_s* wiiIkEnabled;
extern const dvar_s* wiiAdsIkEnabled;
extern const dvar_s* wiiIkTest;
extern const dvar_s* ik_optimization;
extern const dvar_s* ik_pelvis_test;
extern const dvar_s* ik_hand_test;
extern const dvar_s* ik_enable_player_terrain;
extern const dvar_s* ik_enable_ai_terrain;

extern const IKBoneNames minBoneExtents[4];

void IKImport_InitVars();
bool IKImport_GetVar_IK_Enable();
bool IKImport_GetVar_IK_Optimization();
bool IKImport_GetVar_IK_Pelvis_Test();
bool IKImport_GetVar_IK_Hand_Test();
void IKImport_GetBoneStrings(char** out);
bool IKImport_GetBoneLookups(IKState* state, IKBoneNames bone);
int IKImport_CalcAnimatedIKBonesBits(IKState* state);
void IKImport_RecurseSetIKPartBits(const DObj_s* obj, int boneIndex, int* partBits);
void IKImport_SetIKPartBits(const DObj_s* obj, int* partBits);
bool IKImport_CheckIKPartBits(const IKState* state);
bool IKImport_IsIKEntity(const DObj_s* obj);
int IKImport_GetDObjIKStateIndex(const unsigned char* model);
void IKImport_SetDObjIKStateIndex(unsigned char* model, int index);
bool IKImport_IsServer(const IKState* state);
bool IKImport_IsServerModel(const unsigned char* model);
bool IKImport_IsLocalClient(const IKState* state);
int IKImport_GetLocalClientIndex(const IKState* state);
int IKImport_GetLocalClientIndexForModel(const unsigned char* model);
bool IKImport_IsClient(const IKState* state);
int IKImport_GetFrameNum();
const LerpEntityState* IKImport_GetLerpEntityState(const IKState* state, int entNum);
void IKImport_GetEntityXform(IKState* state);
bool IKImport_IsMountedTurret(const IKState* state);
bool IKImport_IsFiring(const IKState* state);
bool IKImport_BypassTerrainMapping(const IKState* state);
bool IKImport_ConditionLayerTest(bool condition, IKLayerNames layer, const IKLayerNames* list, int count);
float IKImport_GetLayerLerp(IKState* state, IKLayerNames layer, float lerpTime);

// The skeleton side of a pass (ik_process.cpp).
void IKImport_GetBoneMatrixArray(IKState* state, bool isLocalBones);
void IKImport_AccumulateParentObjBones(IKState* state, const unsigned char* parentList, int numRootBones,
                                       const float* trans, int objBoneIndex, DObjAnimMat* matArray,
                                       DObjAnimMat* outMat);
int IKImport_FindIKBoneOrParentForObjBoneIndex(const IKState* state, int objBoneIndex,
                                               const unsigned char* parentList, int numRootBones);
void IKImport_ApplyIKToSkeleton(IKState* state, bool isLocalBones);
