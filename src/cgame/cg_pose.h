// Poses of client entities: the skeleton of an animated object computed at most once a frame, with the
// bone controllers of players, turrets, vehicles, actors and destructibles and the root placed in the
// skeleton space (the world shifted by the view offset).
#pragma once

struct cpose_t;
struct DObj_s;
struct DObjAnimMat;
struct CEntPlayerInfo;

// The skeleton with at least the requested bones (and their ancestors) computed; null without memory.
DObjAnimMat* CG_DObjCalcPose(const cpose_t* pose, DObj_s* obj, int* partBits);
void CG_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);

void CG_Player_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
void CG_mg42_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
void CG_Vehicle_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
void CG_Actor_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
void CG_Destructible_DoControllers(const cpose_t* pose, DObj_s* obj, int* partBits);
// setPartBits: the bones already set this frame before the pass; those are left alone.
void CG_DoBaseOriginController(const cpose_t* pose, DObj_s* obj, const int* setPartBits);

// The renderer's marks: the pose was used to compute bounds (only from none), or the model is culled in.
void CG_UsedDObjCalcPose(cpose_t* pose);
void CG_CullIn(cpose_t* pose);

// Bones and tags of a client entity's object for this frame. A missing tag or an exhausted skeleton
// memory gives null or 0. World matrices take the view offset back out of the skeleton space.
void CG_DObjCalcBone(const cpose_t* pose, DObj_s* obj, int boneIndex);
DObjAnimMat* CG_DObjGetLocalBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex);
DObjAnimMat* CG_DObjGetLocalTagMatrix(const cpose_t* pose, DObj_s* obj, unsigned int tagName);
int CG_DObjGetWorldBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex, float (*axis)[3],
                              float* origin);
// CG_DObjGetWorldTagMatrix (cg_view.h) and CG_DObjGetWorldTagPos (cg_local.h) by tag name.

// The local point through the 4x3 matrix; the yaw of the two-component local rotation turned by the
// matrix's rotation, as angles.
void CG_LocalToWorldOriginAndAngles(const float (*matrix)[3], const float* localOrigin,
                                    const float* localRotation, float* outOrigin, float* outAngles);
