// What the skeleton asks of the inverse-kinematics layer.
#pragma once

struct DObj_s;

bool IKImport_GetVar_IK_Optimization();
bool IKImport_IsIKEntity(const DObj_s* obj);
// Adds the bones the layer moves to a bone set.
void IKImport_SetIKPartBits(const DObj_s* obj, int* partBits);
void IK_UpdateEntity(int entityNum, unsigned char* obj, bool isLocalBones, int* calcBoneBits);
bool DobjHasAnyPartBits(const int* set);
