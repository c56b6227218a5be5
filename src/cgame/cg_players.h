// Players and actors drawn by the client game, their seats, weapons and head icons, and the actors'
// animation mirrored from the server's trees each snapshot.
#pragma once

#include "cgame/cg_local.h"

struct DObj_s;
struct XModel;
struct XAnimTree_s;
struct Material;

// Players (CG_Player, CG_UpdatePlayerDObj, CG_ResetPlayerEntity, CG_Player_PreControllers and the link
// query are declared with the entity pass and the snapshot code).
bool CG_Player_ApplyVehicleAnimOffsets(int localClientNum, const entityState_s* es, centity_s* cent,
                                       clientInfo_t* ci);
void CG_PlayerVehiclePositionAndBlend(int localClientNum, centity_s* cent);
void CG_PlayerTurretPositionAndBlend(int localClientNum, centity_s* cent);
void CG_CalcWeaponVisTrace(const XModel* model, const float* origin, const float* forward, float* start,
                           float* end, float* length);
bool CG_IsWeaponVisible(int localClientNum, centity_s* cent, const XModel* model, const float* origin,
                        const float* forward);
void CG_UpdateWeaponVisibility(int localClientNum, centity_s* cent);
void CG_AddAllPlayerSpriteDrawSurfs(int localClientNum);
void CG_AddPlayerSpriteDrawSurfs(int localClientNum, centity_s* cent);
void CG_AddPlayerSpriteDrawSurf(int localClientNum, centity_s* cent, Material* material, float radius,
                                float height, bool constantSize);
clientInfo_t* CG_ClientInfoForEntity(int localClientNum, int entIndex);

// Actors.
void CG_Actor_Update_LookAtEntity(int localClientNum, centity_s* cent);
actorInfo_t* CG_ActorInfoForEntity(int localClientNum, int entIndex);
int CG_ActorEntityScriptedAnim(int localClientNum, int entIndex);
XAnimTree_s* CG_GetActorAnimTree(int localClientNum, centity_s* cent);
XAnimTree_s* CG_ReplaceActorAnimTree(int localClientNum, centity_s* cent);
bool IsAnimtreeCorrect(int localClientNum, int animtreeIndex, const XAnimTree_s* tree);
void* CG_AllocActorAnimTree(int size);
