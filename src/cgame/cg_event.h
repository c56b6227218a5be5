// Entity events: finding the new events of a client entity when a snapshot arrives, and playing one
// event's sounds, effects, hints and requests.
#pragma once

#include "effects/fx_dynent.h"

#include "cgame/cg_local.h"

void CG_CheckEvents(int localClientNum, centity_s* cent);
void CG_EntityEvent(int localClientNum, centity_s* cent, int event);
// Forgets which bad event indices were reported, so each kind is reported once per level.
void CG_ResetEventIndexWarnings();

// ---- what the event handler calls of the rest of the client game, the HUD, sound, effects, physics and
// vehicles ----
struct WeaponDef;
struct vehicle_info_t;
int CG_PlayEntitySoundAlias(int localClientNum, int entnum, snd_alias_list_t* aliasList);
int CG_PlaySoundAlias(int localClientNum, int entnum, const float* origin, snd_alias_list_t* aliasList);
// The playback id, which SND_GetKnownLength takes.
int CG_PlayClientSoundAlias(int localClientNum, snd_alias_list_t* aliasList);
int CG_PlaySoundAliasByName(int localClientNum, int entnum, const float* origin, const char* aliasName);
int CG_PlaySoundAliasAsMasterByName(int localClientNum, int entnum, const float* origin,
                                    const char* aliasName);
void CG_StopSoundsOnEnt(int localClientNum, int entnum);
// The rattle of a moving soldier's equipment, by gait; any other value rattles as a walk.
enum EquipmentSound_t : int
{
    EQUIPMENT_SOUND_WALK = 0,
    EQUIPMENT_SOUND_RUN = 1,
    EQUIPMENT_SOUND_SPRINT = 2,
};
void CG_EquipmentSound(int localClientNum, int entnum, bool ownView, EquipmentSound_t kind);
void CG_StopWeaponSound(int localClientNum, bool ownView, const WeaponDef* weapDef, int entnum,
                        int weaponState);
void R_FoliageNotifyFootstep(int localClientNum, const float* origin);
void R_FoliageNotifyGrenadeExplosion(int localClientNum, const float* origin);
void CG_SetInvalidStanceHint(cg_s* cgameGlob, int hint);
void CG_SetInvalidCmdHint(cg_s* cgameGlob, InvalidCmdHintType hint);
void CG_ItemPickup(int localClientNum, int weapon);
void CG_ItemPickup_Buddy(int localClientNum, int weapon);
void CG_SwitchOffHandCmd(int localClientNum);
void CG_FireWeapon(int localClientNum, centity_s* cent, int event, unsigned int tagName, int weapon,
                   const playerState_s* ps);
void CG_FireWeaponBuddy(int localClientNum, centity_s* cent, int event, unsigned int tagName, int weapon,
                        const playerState_s* ps);
// The flash tag named by bone boneIndex of the entity's client animated object; 0 when it has none.
unsigned int CG_FlashTagForBone(int localClientNum, const centity_s* cent, int boneIndex);
// The tag of that name, as model bones name theirs; 0 when no string of the name exists.
unsigned int CG_TagName(const char* name);
void CG_StartShakeCamera(int localClientNum, float scale, int duration, const float* origin, float radius);
void CG_CompassAddWeaponPingInfo(int localClientNum, const centity_s* cent, const float* origin, int msec);
void CG_EjectWeaponBrass(int localClientNum, const entityState_s* es, int event);
void CG_PrepOffHand(int localClientNum, const entityState_s* ent, unsigned int weaponIndex,
                    bool isPlayerView);
void CG_UseOffHand(int localClientNum, const centity_s* cent, unsigned int weaponIndex, bool isPlayerView);
void CG_MeleeBloodEvent(int localClientNum, centity_s* cent, int parm);
void CG_SpawnTracer(int localClientNum, const float* start, const float* end);
void CG_BulletHitEvent(int localClientNum, int sourceEntityNum, int targetEntityNum, int weapon,
                       const float* start, const float* position, const float* normal, int surfType,
                       int event, int eventParm2, int damage, int hitContents, int boneIndex);
void CG_BulletHitClientEvent(int localClientNum, int sourceEntityNum, int weapon, int targetEntityNum,
                             const float* start, const float* position, int surfType, int event, int damage);
void CG_DestructibleHitEvent(int localClientNum, int event, const entityState_s* es);
// The impact effect and sound of a weapon's projectile on a surface.
void CG_ImpactEffectForWeapon(int weapon, int surfType, int flags, const FxEffectDef** outFx,
                              snd_alias_list_t** outSnd);
// Explosion pushes of ragdolls and dynamic entities; cylinder selects the cylinder shape.
void Ragdoll_ExplosionEvent(int localClientNum, bool cylinder, const float* origin, float innerRadius,
                            float outerRadius, const float* impulse, float scale);
void CG_ExplosionEvent(int localClientNum, const float* origin, float innerDamage, float outerDamage,
                       float radius, int meansOfDeath);
void CG_MolotovFloat(int localClientNum, centity_s* cent, const entityState_s* es);
void CG_PlayFx(int localClientNum, centity_s* cent, const float* angles);
void CG_PlayFxOnTag(int localClientNum, centity_s* cent, int effectAndTag);
void Vehicle_Launch(int localClientNum, centity_s* target, const float* point, const float* force);
void Ragdoll_Launch(int localClientNum, int ragdollHandle, const float* force, int hitLocation);
void CG_PlayRumbleOnEntity(int localClientNum, const char* rumble, int entnum);
void CG_PlayRumbleLoopOnEntity(int localClientNum, const char* rumble, int entnum);
void CG_StopRumble(int localClientNum, int entnum, const char* rumble);
void CG_PlayRumbleOnPosition(int localClientNum, const char* rumble, const float* origin);
void CG_PlayRumbleLoopOnPosition(int localClientNum, const char* rumble, const float* origin);
void CG_StartTanning(int localClientNum, int entnum);
void CG_SetWetness(int localClientNum, int entnum, float wetness, bool instant);
void CG_StartCameraTween(int localClientNum, float seconds);
void CG_DisableDestructiblePiece(int piece);
void CG_EnableAllDestructiblePieces();
