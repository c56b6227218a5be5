// Entity methods of the common table: rumble played on an entity, AI event listeners, primary lights,
// ragdolls, inverse kinematics, blood impacts, exploder ids, water sheeting, statistics, the AI HUD
// warning and look-at entity, and leaving a turret.
#pragma once

#include "script/scr_vm.h" // scr_entref_t

struct gentity_s;

// The light entity of the reference; any other entity is a script error naming its class.
gentity_s* GScr_SetupLightEntity(scr_entref_t entref);

void ScrCmd_PlayRumbleOnEntity(scr_entref_t entref);
void ScrCmd_PlayRumbleLoopOnEntity(scr_entref_t entref);
void ScrCmd_StopRumble(scr_entref_t entref);
void ScrCmd_AddAIEventListener(scr_entref_t entref);
void ScrCmd_RemoveAIEventListener(scr_entref_t entref);
void ScrCmd_GetLightColor(scr_entref_t entref);
void ScrCmd_SetLightColor(scr_entref_t entref);
void ScrCmd_GetLightIntensity(scr_entref_t entref);
void ScrCmd_SetLightIntensity(scr_entref_t entref);
void ScrCmd_GetLightRadius(scr_entref_t entref);
void ScrCmd_SetLightRadius(scr_entref_t entref);
void ScrCmd_GetLightFovInner(scr_entref_t entref);
void ScrCmd_GetLightFovOuter(scr_entref_t entref);
void ScrCmd_SetLightFovRange(scr_entref_t entref);
void ScrCmd_GetLightExponent(scr_entref_t entref);
void ScrCmd_SetLightExponent(scr_entref_t entref);
void ScrCmd_StartRagdoll(scr_entref_t entref);
void ScrCmd_LaunchRagdoll(scr_entref_t entref);
void ScrCmd_LaunchVehicle(scr_entref_t entref);
void ScrCmd_IsRagdoll(scr_entref_t entref);
void ScrCmd_ToggleIK(scr_entref_t entref);
void ScrCmd_BloodImpact(scr_entref_t entref);
void ScrCmd_SetExploderId(scr_entref_t entref);
void ScrCmd_TransmitTargetName(scr_entref_t entref);
void ScrCmd_GiveAchievement(scr_entref_t entref);
void ScrCmd_SetWaterSheeting(scr_entref_t entref);
void ScrCmd_GetStat(scr_entref_t entref);
void ScrCmd_SetStat(scr_entref_t entref);
void ScrCmd_SetStatBit(scr_entref_t entref);
void ScrCmd_RemovePlayerFromStatsLB(scr_entref_t entref);
void ScrCmd_SetStatLBByName(scr_entref_t entref);
void ScrCmd_SetHudWarningType(scr_entref_t entref);
void ScrCmd_LookAtEntity(scr_entref_t entref);
void ScrCmd_StopUsingTurret(scr_entref_t entref);
