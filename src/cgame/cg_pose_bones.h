// The world matrix of a bone of a client entity's animated object.
#pragma once

struct cpose_t;
struct DObj_s;

// The bone's world axis and origin; false when the object cannot place it.
bool CG_DObjGetWorldBoneMatrix(const cpose_t* pose, DObj_s* obj, int boneIndex, float (*axis)[3],
                               float* origin);
