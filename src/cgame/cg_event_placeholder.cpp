// What the event handler calls of unbuilt work (client sounds, the HUD and weapon view, effects, physics,
// ragdolls, dynamic entities, destructibles, rumble, vehicles), with the least behaviour: each records its
// call with the arguments that tell calls apart and changes nothing; no sound plays, no tag or model is
// known and no vehicle definition exists.
#include "cgame/cg_event.h"

#include "core/call_trace.h"
#include "vehicle/veh_info.h"

void CG_PlayEntitySoundAlias(int localClientNum, int entnum, snd_alias_list_t* aliasList)
{
    COM_TRACE_CALL_ARGS("%d %d %p", localClientNum, entnum, static_cast<const void*>(aliasList));
}
int CG_PlaySoundAlias(int localClientNum, int entnum, const float*, snd_alias_list_t* aliasList)
{
    COM_TRACE_CALL_ARGS("%d %d %p", localClientNum, entnum, static_cast<const void*>(aliasList));
    return {};
}
void CG_PlayClientSoundAlias(int localClientNum, snd_alias_list_t* aliasList)
{
    COM_TRACE_CALL_ARGS("%d %p", localClientNum, static_cast<const void*>(aliasList));
}
int CG_PlaySoundAliasByName(int localClientNum, int entnum, const float*, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%d %d %s", localClientNum, entnum, aliasName ? aliasName : "(null)");
    return {};
}
int CG_PlaySoundAliasAsMasterByName(int localClientNum, int entnum, const float*, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%d %d %s", localClientNum, entnum, aliasName ? aliasName : "(null)");
    return {};
}
void CG_StopSoundsOnEnt(int localClientNum, int entnum)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, entnum);
}
void CG_StopSoundAliasOnEnt(int localClientNum, int entnum, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%d %d %s", localClientNum, entnum, aliasName ? aliasName : "(null)");
}
int CG_FindSoundPlaybackId(int localClientNum, int entnum, const char* aliasName)
{
    COM_TRACE_CALL_ARGS("%d %d %s", localClientNum, entnum, aliasName ? aliasName : "(null)");
    return {};
}
int CG_GetSoundAliasRandomSeed()
{
    COM_TRACE_CALL();
    return {};
}
void CG_SetSoundAliasRandomSeed(int seed)
{
    COM_TRACE_CALL_ARGS("%d", seed);
}
void CG_AddSoundLengthNotify(int playbackId, int entnum)
{
    COM_TRACE_CALL_ARGS("%d %d", playbackId, entnum);
}
void R_FoliageNotifyFootstep(int localClientNum, const float*)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}
void R_FoliageNotifyGrenadeExplosion(int localClientNum, const float*)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}
void CG_FireWeapon(int localClientNum, centity_s*, int event, unsigned int tagName, int weapon,
                   const playerState_s*)
{
    COM_TRACE_CALL_ARGS("%d %d %u %d", localClientNum, event, tagName, weapon);
}
void CG_FireWeaponBuddy(int localClientNum, centity_s*, int event, unsigned int tagName, int weapon,
                        const playerState_s*)
{
    COM_TRACE_CALL_ARGS("%d %d %u %d", localClientNum, event, tagName, weapon);
}
unsigned int CG_FlashTagForBone(int localClientNum, const centity_s*, int boneIndex)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, boneIndex);
    return {};
}
unsigned int CG_TagName(const char* name)
{
    COM_TRACE_CALL_ARGS("%s", name ? name : "(null)");
    return {};
}
void CG_CompassAddWeaponPingInfo(int localClientNum, const centity_s*, const float*, int msec)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, msec);
}
vehicle_info_t* CG_GetVehicleInfo(int, int vehicleType)
{
    if (!cg_vehicleInfos || vehicleType < 0 || vehicleType >= cg_numVehicleInfos)
        return nullptr;
    return &cg_vehicleInfos[vehicleType];
}
void CG_EjectWeaponBrass(int localClientNum, const entityState_s*, int event)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, event);
}
void DynEntCl_MeleeEvent(int localClientNum, int entnum)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, entnum);
}
void CG_MeleeBloodEvent(int localClientNum, centity_s*, int parm)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, parm);
}
void CG_BulletHitEvent(int localClientNum, int sourceEntityNum, int targetEntityNum, int weapon, const float*,
                       const float*, const float*, int surfType, int event, int eventParm2, int damage,
                       int hitContents, int boneIndex)
{
    COM_TRACE_CALL_ARGS("%d %d %d %d %d %d %d %d %d %d", localClientNum, sourceEntityNum, targetEntityNum,
                        weapon, surfType, event, eventParm2, damage, hitContents, boneIndex);
}
void CG_BulletHitClientEvent(int localClientNum, int sourceEntityNum, int weapon, int targetEntityNum,
                             const float*, const float*, int surfType, int event, int damage)
{
    COM_TRACE_CALL_ARGS("%d %d %d %d %d %d %d", localClientNum, sourceEntityNum, weapon, targetEntityNum,
                        surfType, event, damage);
}
void CG_DestructibleHitEvent(int localClientNum, int event, const entityState_s*)
{
    COM_TRACE_CALL_ARGS("%d %d", localClientNum, event);
}
void CG_ImpactEffectForWeapon(int weapon, int surfType, int flags, const FxEffectDef** outFx,
                              snd_alias_list_t** outSnd)
{
    COM_TRACE_CALL_ARGS("%d %d %d", weapon, surfType, flags);
    *outFx = nullptr;
    *outSnd = nullptr;
}
void Ragdoll_ExplosionEvent(int localClientNum, bool cylinder, const float*, float innerRadius,
                            float outerRadius, const float*, float scale)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g", localClientNum, static_cast<int>(cylinder),
                        static_cast<double>(innerRadius), static_cast<double>(outerRadius),
                        static_cast<double>(scale));
}
void DynEntCl_ExplosionEvent(int localClientNum, bool cylinder, const float*, float innerRadius,
                             float outerRadius, const float*, float scale, int innerDamage, int outerDamage)
{
    COM_TRACE_CALL_ARGS("%d %d %g %g %g %d %d", localClientNum, static_cast<int>(cylinder),
                        static_cast<double>(innerRadius), static_cast<double>(outerRadius),
                        static_cast<double>(scale), innerDamage, outerDamage);
}
void CG_PlayEffectAtTime(int localClientNum, const FxEffectDef* fx, int startTime, const float*)
{
    COM_TRACE_CALL_ARGS("%d %p %d", localClientNum, static_cast<const void*>(fx), startTime);
}
void CG_MolotovFloat(int localClientNum, centity_s*, const entityState_s*)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}
void Vehicle_Launch(int localClientNum, centity_s*, const float*, const float*)
{
    COM_TRACE_CALL_ARGS("%d", localClientNum);
}
void Ragdoll_Launch(int localClientNum, int ragdollHandle, const float*, int hitLocation)
{
    COM_TRACE_CALL_ARGS("%d %d %d", localClientNum, ragdollHandle, hitLocation);
}
bool CG_ModelHasPhysPreset(const XModel*)
{
    COM_TRACE_CALL();
    return {};
}
const char* CG_ModelName(const XModel*)
{
    COM_TRACE_CALL();
    return {};
}
int DynEntCl_CreateEntityModel(const XModel*, const float*, const float*, const float*, const float*)
{
    COM_TRACE_CALL();
    return {};
}
void DynEntCl_PlayBoltedFX(const FxEffectDef* fx, int dynEntId)
{
    COM_TRACE_CALL_ARGS("%p %d", static_cast<const void*>(fx), dynEntId);
}
void CG_DisableDestructiblePiece(int piece)
{
    COM_TRACE_CALL_ARGS("%d", piece);
}
void CG_EnableAllDestructiblePieces()
{
    COM_TRACE_CALL();
}
void CG_SetVehicleGunnerFireTime(cgVehicle_s*, int gunner, int time)
{
    COM_TRACE_CALL_ARGS("%d %d", gunner, time);
}
