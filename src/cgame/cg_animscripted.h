// Entities linked to other entities (at a tag of the parent's model or at its origin) and entities that
// play a scripted animation whose root motion places them; both records follow the networked state.
#pragma once

#include "cgame/cg_local.h"

struct DObj_s;
struct trajectory_t;

// Where a linked entity sits on its parent.
struct cLinkInfo_s
{
    float axis[4][3]; // the child's placement relative to the parent: three axes and an origin
    int linkEnt;      // the parent; 1023 none
    int linkTag;      // the parent tag's canonical string (server instance); -1 the parent's origin
};

// The world frame a scripted animation started in.
struct canimscripted_s
{
    float axis[4][3];
    unsigned short anim; // index in the entity's anim tree
    unsigned char bStarted;
};

void CG_ScriptedAnimUpdate(int localClientNum, centity_s* cent);
void CG_LinkedEntUpdate(int localClientNum, centity_s* cent);
void CG_ScriptedAnimTransformForEntity(int localClientNum, centity_s* cent);
bool CG_EntityLinked(int localClientNum, const centity_s* cent);
// Frees both records of an entity as it is reset or shut down.
void CG_FreeEntityScriptRecords(int localClientNum, centity_s* cent);
// Either output may be null.
void CG_LinkTransformForEntity(int localClientNum, centity_s* cent, float* resultOrigin, float* resultAngles);

void CG_GetTagMatrix(int localClientNum, int entityNum, unsigned short tagName, float resultTagMat[4][3]);
void CG_CalcTagParentAxis(int localClientNum, centity_s* cent, float parentAxis[4][3]);
void CG_CalcEntityScriptedAnimTransform(int localClientNum, centity_s* cent, float matrix[4][3],
                                        float* origin, float* angles);
void CG_CalcCurrentOriginAnglesError(int localClientNum, centity_s* cent);
void LerpFrame(const trajectory_t* current, int currentTime, const trajectory_t* next, int nextTime, float f,
               float* result);
int GetAttachedEntNum(int localClientNum, const centity_s* cent);
const char* GetAttachedTagName(int localClientNum, const centity_s* cent);
int GetScriptedAnim(int localClientNum, const centity_s* cent);
bool GetShouldStartScriptedAnim(int localClientNum, const centity_s* cent);
DObj_s* GetLinkEntDObj(int localClientNum, int entityNum);

// ---- what these call of unbuilt work ----
// The actor's scripted animation; 0 for other entities.
int CG_ActorEntityScriptedAnim(int localClientNum, int entIndex);
// Places a root motion (a yaw rotation as cosine and sine, and a translation) in a frame.
void CG_LocalToWorldOriginAndAngles(const float (*matrix)[3], const float* localOrigin,
                                    const float* localRotation, float* outOrigin, float* outAngles);
