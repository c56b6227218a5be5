// The per-frame skeleton memory of the local client being rendered: a bump buffer emptied and re-stamped
// once a frame, from which every animated object takes its skeleton at most once per stamp.
#pragma once

struct DObj_s;
struct DObjAnimMat;

// A block of size bytes rounded up to 16; null when it does not fit this frame (the position still moves).
void* CL_AllocSkelMemory(unsigned int size);
int CL_GetSkelTimeStamp();
// Binds this frame's skeleton to the object and gives its matrices (null without memory); nonzero when the
// caller must not compute the bones: all are up to date, or there was no memory.
int CL_DObjCreateSkelForBones(DObj_s* obj, int* partBits, DObjAnimMat** pMatOut);
// The same for one bone: true when the bone needs no work or cannot have any.
bool CL_DObjCreateSkelForBone(DObj_s* obj, int boneIndex);
