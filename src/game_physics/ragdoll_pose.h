// How the ragdoll code reads an animated object's bones: the animated skeleton in the world, and the base
// pose placed at an entity. Writing a simulated body back into the skeleton is Ragdoll_DoControllers
// (phys_pose.h).
#pragma once

struct cpose_t;
struct DObj_s;
struct DObjAnimMat;
struct BoneOrientation;

// Skeleton translations are kept relative to the view of the local client whose scene is being built.
const float* Ragdoll_ViewOffset();
// Writes a simulated bone's world snapshot into the skeleton in place of the animation, when the bone is
// the object's and not yet claimed this frame; ragdolls and articulated bodies write their bones so.
void Ragdoll_SetSkelBone(DObj_s* obj, int* partBits, DObjAnimMat* mats, int boneIndex,
                         const BoneOrientation* snapshot, const float* viewOffset);

// The bone's skeleton matrix once the client game has computed it for the pose; null when the object has
// no matrix array or no such bone.
DObjAnimMat* Ragdoll_GetDObjLocalBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex);
// The bone's world origin and its quaternion as stored (not normalised); false without a matrix. The
// first argument is not consulted.
bool Ragdoll_GetDObjWorldBoneOriginQuat(int localClientNum, const cpose_t* pose, DObj_s* obj, int boneIndex,
                                        float* origin, float* quat);
void Ragdoll_GetDObjBaseBoneMatrix(const DObj_s* obj, int boneIndex, DObjAnimMat* mat);
// With the pose origin as offset and Ragdoll_PoseInvAxis as axis these give the base pose placed at the
// entity, in world space.
bool Ragdoll_GetDObjBaseBoneOrigin(const DObj_s* obj, const float* offset, const float (*axis)[3],
                                   int boneIndex, float* origin);
bool Ragdoll_GetDObjBaseBoneOriginQuat(const DObj_s* obj, const float* offset, const float (*axis)[3],
                                       int boneIndex, float* origin, float* quat);
// The transpose of the axes of the pose's angles: it turns a vector of the entity's frame into the world.
void Ragdoll_PoseInvAxis(const cpose_t* pose, float (*invAxis)[3]);
