// The builtins of the client script library, by family. Each takes its arguments from the client
// instance's script stack by position and pushes at most one result.
#pragma once

#include "script/scr_vm.h" // scr_entref_t

// Math.
void CScr_RandomInt();
void CScr_RandomFloat();
void CScr_RandomIntRange();
void CScr_RandomFloatRange();
void CScr_sin();
void CScr_cos();
void CScr_tan();
void CScr_asin();
void CScr_acos();
void CScr_atan();
void CScr_CastInt();
void CScr_abs();
void CScr_min();
void CScr_max();
void CScr_floor();
void CScr_ceil();
void CScr_sqrt();
void CScr_AngleClamp();
void CScr_AngleClamp180();
void CScr_ABSAngleClamp180();
void CScr_VectorFromLineToPoint();
void CScr_PointOnSegmentNearestToPoint();
void CScr_Distance();
void CScr_Distance2D();
void CScr_DistanceSquared();
void CScr_Length();
void CScr_LengthSquared();
void CScr_Closer();
void CScr_VectorDot();
void CScr_VectorNormalize();
void CScr_VectorToAngles();
void CScr_VectorLerp();
void CScr_AnglesToUp();
void CScr_AnglesToRight();
void CScr_AnglesToForward();
void CScr_CombineAngles();

// Values, printing and console variables.
void print();
void CScr_Print3D();
void assertCmd();
void assertexCmd();
void assertmsgCmd();
void CScr_StructInfo();
void CScr_AddStruct();
void println();
void CScr_IPrintLnBold();
void CScr_line();
void CScr_SyncSystemStates();
void CScr_ClientHasSnapShot();
void CScr_UpdateGamerProfile();
void CScr_GetArrayKeys();
void CScr_SplitArgs();
void CScr_UncrunchArray();
void CScr_IsDefined();
void CScr_IsString();
void CScr_IsArray();
void CScr_GetRealTime();
void CScr_GetDvar();
void CScr_GetDvarInt();
void CScr_GetDvarFloat();
void CScr_GetDebugDvar();
void CScr_GetDebugDvarInt();
void CScr_GetDebugDvarFloat();
void CScr_SetClientDvar();
void CScr_SetPersistentProfileVar();
void CScr_GetPersistentProfileVar();
void CScr_GiveAchievement();
void CScr_WiiDebugPrint();
// An scr_entref_t names its object by class, client and entity number; a body that looks up an
// entity has to check the first two before it uses the number, as CScr_TriggerFX does.
void CScr_Print(scr_entref_t entref);

// Sound.
void CScr_PlayLoopSound();
void CScr_StopLoopSound();
void CScr_PlaySound();
void CScr_PlayLocalSound();
void CScr_StopLocalSound();
void CScr_SoundPlaying();
void CScr_DeactivateReverb();
void CScr_SetReverb();
void CScr_SetSoundVolume();
void CScr_GetSoundVolume();
void CScr_SetSoundPitch();
void CScr_SetSoundVolumeRate();
void CScr_SetSoundPitchRate();
void CScr_StopSound();
void CScr_SetBusVolume();
void CScr_SetBusFadeTime();
void CScr_GetBusName();
void CScr_GetBusCount();
void CScr_GetPlaybackTime();
void CScr_GetKnownLength();

// Effects, water, sun and fog.
void CScr_LoadedFX();
// Takes the local client, the effect number and the origin, then an optional forward direction and
// an optional up direction. An up direction can only follow a forward one.
void CScr_PlayFX();
// Takes what CScr_PlayFX takes, with a number between the origin and the directions. It plays
// nothing itself: it pushes an ET_FX entity that holds the effect, its place and its angles until
// CScr_TriggerFX gives the start time.
void CScr_SpawnFX();
// Takes an entity made by CScr_SpawnFX and an optional start in seconds; without the second
// argument the effect starts at the current client time.
void CScr_TriggerFX();
// Arguments 0 and 1 pick the local client and its fake entity, then come the effect number, the
// repeat time in seconds and the origin. Cull distance, forward and up may follow in that order,
// so giving a direction means giving the cull distance too.
void CScr_PlayLoopedFX();
// Takes the two end points and an optional flag; a nonzero flag draws the tracer without the
// random chance.
void CScr_BulletTracer();
// Takes exactly four arguments: the local client, the origin, a whole number and a float.
void CScr_WaterPlop();
// Takes the colour as three separate numbers, not as one vector.
void CScr_SetSunLight();
// Takes no arguments, and raises an error when it is given one.
void CScr_ResetSunLight();
// Takes exactly eight numbers: start distance, halfway distance, halfway height, base height, red,
// green, blue and the transition time in seconds. Colours run from 0 to 1.
void CScr_SetVolumetricFog();
// Takes a point and pushes the water height there as a float.
void CScr_GetWaterHeight();
void CScr_StartWaterSheetFX();
void CScr_StopWaterSheetFX();
void CScr_EnableWaterSheetFX();

// Entities.
void CScr_GetLocalClientPos();
void CScr_GetLocalClientEyePos();
void CScr_GetLocalClientAngles();
void CScr_SpawnFakeEnt();
void CScr_DeleteFakeEnt();
void CScr_SetFakeEntOrg();
void CScr_Spawn();
void CScr_GetEnt();
void CScr_GetEntNum();
void CScr_GetEntArray();
void CScr_GetLocalPlayers();
void CScr_IsAlive();

// Entity methods, tags and bullet traces.
void CScr_BulletTrace();
void CScrCmd_Delete(scr_entref_t entref);
void CScrCmd_SetModel(scr_entref_t entref);
void CScrCmd_FireWeapon(scr_entref_t entref);
void CScrCmd_GetEye(scr_entref_t entref);
void CScrCmd_GetEyeApprox(scr_entref_t entref);
void CScrCmd_GetOrigin(scr_entref_t entref);
void CScrCmd_GetAngles(scr_entref_t entref);
void CScrCmd_GetSpeed(scr_entref_t entref);
void CScrCmd_GetWheelSurface(scr_entref_t entref);
void CScr_GetTagOrigin(scr_entref_t entref);
void CScr_GetTagAngles(scr_entref_t entref);
void CScr_Attach(scr_entref_t entref);
void CScrCmd_IsAlive(scr_entref_t entref);
void CScrCmd_GetEntityNumber(scr_entref_t entref);

// Movers and rotations.
void CScrCmd_RotatePitch(scr_entref_t entref);
void CScrCmd_RotateYaw(scr_entref_t entref);
void CScrCmd_RotateRoll(scr_entref_t entref);
void CScrCmd_RotateTo(scr_entref_t entref);
void CScrCmd_MoveTo(scr_entref_t entref);
void CScrEntCmd_MoveX(scr_entref_t entref);
void CScrEntCmd_MoveY(scr_entref_t entref);
void CScrEntCmd_MoveZ(scr_entref_t entref);
void CScrCmd_RotateVelocity(scr_entref_t entref);

// Primary lights.
void CScrCmd_MakeLight(scr_entref_t entref);
void CScr_GetLightColor(scr_entref_t entref);
void CScr_SetLightColor(scr_entref_t entref);
void CScr_GetLightIntensity(scr_entref_t entref);
void CScr_SetLightIntensity(scr_entref_t entref);
void CScr_GetLightRadius(scr_entref_t entref);
void CScr_SetLightRadius(scr_entref_t entref);
void CScr_GetLightFovInner(scr_entref_t entref);
void CScr_GetLightFovOuter(scr_entref_t entref);
void CScr_SetLightFovRange(scr_entref_t entref);
void CScr_GetLightExponent(scr_entref_t entref);
void CScr_SetLightExponent(scr_entref_t entref);

// Rumble, earthquakes and shellshock.
void CScr_PrecacheRumble();
void CScr_PlayRumbleOnPosition();
void CScrCmd_Earthquake(scr_entref_t entref);
void CScrCmd_PlayRumbleOnEntity(scr_entref_t entref);
void CScrCmd_PlayRumbleLoopOnEntity(scr_entref_t entref);
void CScrCmd_StopRumble(scr_entref_t entref);
void CScrCmd_ShellShock(scr_entref_t entref);

// The leading decimal digits of the text (0 when there are none); numbers past the int range hold its
// ends.
int CScr_LeadingInt(const char* text);
