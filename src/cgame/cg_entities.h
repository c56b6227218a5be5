// The client entities' frame pass: each entity's pose brought up to date, its collision and renderer
// links kept current, and its type's handler run; and the services that reach an entity's pose.
#pragma once

#include "cgame/cg_animscripted.h"
#include "cgame/cg_local.h"
#include "cgame/cg_vehicle_client.h"

struct DObj_s;
struct XAnim_s;
struct XAnimTree_s;
struct GfxSceneEntity;

bool CG_AddPacketEntities(int localClientNum);
void CG_AddPacketEntity(int localClientNum, int entnum);
void CG_ProcessEntity(int localClientNum, centity_s* cent);
void CG_ProcessFakeEntity(int localClientNum);

void CG_SetUnionType(int localClientNum, cpose_t* pose);
void CG_ClearUnion(int localClientNum, centity_s* cent);
void CG_UpdatePoseUnion(int localClientNum, centity_s* cent);

cpose_t* CG_GetPose(int localClientNum, int entnum);
void CG_GetPoseOrigin(const cpose_t* pose, float* origin);
void CG_GetPoseAngles(const cpose_t* pose, float* angles);
// The renderer keeps the object's cached lighting through this address.
uint16_t* CG_GetPoseLightingHandle(const cpose_t* pose);
void CG_SetOrigin(centity_s* cent, const float* origin);
void CG_SetAngle(centity_s* cent, const float* angles);

int CG_GetRenderFlagForRefEntity(int eFlags);
void CG_LockLightingOrigin(centity_s* cent, float* lightingOrigin);
void CG_General(int localClientNum, centity_s* cent);
void CG_PredictiveSkinCEntity(GfxSceneEntity* sceneEnt);

XAnim_s* CG_GetAnimations(int localClientNum, int entnum, int eType);
XAnim_s* CG_GetAnims(int animtreeIndex);
DObj_s* CG_PreProcess_GetDObj(int localClientNum, int entnum, int eType, XModel* model, int animtreeIndex);
void CG_UpdateTags(centity_s* cent);
// Advances the animated object's client animation by the frame time.
void CG_DObjUpdateInfo(cg_s* cgameGlob, DObj_s* obj, int notify);

// The deferred entities of the last entity pass, in the order they were posed; for checks of the order.
int CG_DeferredEntityCount();

// ---- what the entity pass calls of the rest of the client game, the renderer, physics and collision ----
void CG_Player(int localClientNum, centity_s* cent);
void CG_Item(int localClientNum, centity_s* cent);
void CG_Missile(int localClientNum, centity_s* cent);
void CG_ScriptMover(int localClientNum, centity_s* cent);
void CG_Fx(int localClientNum, centity_s* cent);
void CG_LoopFx(int localClientNum, centity_s* cent);
void CG_PrimaryLight(int localClientNum, centity_s* cent);
void CG_mg42(int localClientNum, centity_s* cent);
void CG_Actor(int localClientNum, centity_s* cent);
void CG_ActorSpawner(int localClientNum, centity_s* cent);
void CG_EntityEffects(int localClientNum, centity_s* cent);
void CG_FakeEntityEffects(int localClientNum, centity_s* cent);
bool CG_ActorEntityLinked(int localClientNum, const centity_s* cent);
bool CG_PlayerEntityLinked(int localClientNum, const centity_s* cent);
// The placement of a linked actor or player from its link record (left as it is without one); either
// output may be null.
void CG_LinkedTransformForActor(int localClientNum, int entIndex, float* resultOrigin, float* resultAngles);
void CG_LinkedTransformForPlayer(int localClientNum, int entNum, float* resultOrigin, float* resultAngles);
// The player is attached to a script mover in the next snapshot that plays a scripted animation; the
// time is not asked.
bool CG_PlayerLinkedToAnimscriptEntity(int localClientNum, int entIndex, int time);
void R_LinkDObjEntity(int localClientNum, int entnum, const float* origin, float radius);
void R_AddDObjToScene(DObj_s* obj, const cpose_t* pose, int entnum, int renderFlags,
                      const float* lightingOrigin, float shade0, float shade1, float burnFraction,
                      float shade3, int altModel);
void R_UpdateXModelBoundsDelayed(GfxSceneEntity* sceneEnt);
void R_SkinGfxEntityDelayed(GfxSceneEntity* sceneEnt);
const cpose_t* R_SceneEntityPose(const GfxSceneEntity* sceneEnt);
bool CG_EntityNeedsLinked(int localClientNum, int entnum);
bool CG_EntityCollLinked(int localClientNum, int entnum);
void CG_LinkEntity(int localClientNum, int entnum);
bool CG_CheckDObjAndAnimtreeInfoMatches(int localClientNum, int entnum, int eType, XModel* model,
                                        int animtreeIndex);
bool CG_CheckAnimtreeInfoMatches(int localClientNum, int entnum, int eType, int animtreeIndex);
bool CG_CheckDObjInfoMatches(int localClientNum, int entnum, int eType, XModel* model);
void CG_SetDObjInfo(int localClientNum, int entnum, int eType, XModel* model, int animtreeIndex);
XAnimTree_s* CG_CreateAnimTree(XAnim_s* anims);
// Looks the ragdoll's bones up again in its rebuilt animated object; false when they are not all there or
// the body still waits for the object.
bool Ragdoll_RebindBody(int ragdollHandle);
