// The client game's sounds: every sound it starts goes through here, once per screen update over the
// local clients, with a subtitle for as long as the line plays; and the sound media of a map.
#include "cgame/cg_sound.h"

#include "bgame/bg_public.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_local.h"
#include "cgame/cg_predict.h"
#include "cgame/cg_services.h"
#include "client/cl_console.h"
#include "client/cl_main.h"
#include "client/cl_viewport.h"
#include "client/client.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "core/surface_types.h"
#include "database/database.h"
#include "database/xasset.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// Most sounds started here first ask CG_ShouldPlaySoundOnLocalClient, which with several local
// clients lets one of them start a given sound, then pick an alias, start it and request a length
// notify that brings up the subtitle. This table records what was let through; it fills from the
// front, and a null aliasname ends it. CG_ClearSoundPlaybackTracking has to empty it between
// screen updates, or repeated sounds stay silent. Starts and stops build their entity handle in
// CG_SoundEntHandle so that they agree. Registration fills cgMedia with the alias lists that these
// calls are given.
CgSoundPlaybackTrackingInfo cg_SoundPlaybackTracking[CG_SOUND_TRACKING_COUNT];

namespace
{
// Row i belongs to tracking entry i. A row holds 127 characters and a terminator, and a name has
// to fit to be recognised later.
char s_trackedAliasNames[CG_SOUND_TRACKING_COUNT][128]; // the names the tracking entries point at
} // namespace

namespace
{
constexpr int OTHERFLAG_IN_KILLCAM = 0x2;
// Compared with greater-than, so a view of exactly 4:3 uses the standard subtitle width.
constexpr float STANDARD_ASPECT = 1.3333334f;
constexpr int MAX_PHYS_PRESETS = CG_NUM_PHYS_AUDIO_CLASSES;
const float kNoOrigin[3] = {0.0f, 0.0f, 0.0f};

// The sound class of each physics preset registered for the map: the preset asset itself is not
// written to.
struct PhysPresetSoundClass
{
    // Only compared as an address, never read through. The entries last until
    // CG_RegisterPhysicsSounds starts the table again.
    const PhysPreset* preset;
    // First index into cgMedia.physCollisionSound.
    int soundClass;
};
PhysPresetSoundClass s_physPresetClasses[MAX_PHYS_PRESETS];
int s_physPresetClassCount;

// The kill-cam state of local client 0 stands for all local clients, and it is 0 before the client
// game arrays exist.
int CurrentKillCam()
{
    return cgArray ? cgArray[0].inKillCam : 0;
}

// Gives the tracking table a position to compare when the caller has none. The playback calls
// still pass on the caller's own pointer, null included.
const float* OriginOrNone(const float* origin)
{
    return origin ? origin : kNoOrigin;
}

// The local player: the entity and place of the next snapshot's player state; false before one.
bool LocalPlayer(int localClientNum, int* entitynum, const float** origin)
{
    if (!cgArray || !cgArray[localClientNum].nextSnap)
        return false;
    // The origin handed out points into the snapshot and is not a copy, so it should be used at
    // once and not kept.
    const playerState_s& ps = cgArray[localClientNum].nextSnap->ps;
    *entitynum = ps.clientNum;
    *origin = ps.origin;
    return true;
}

// The alias itself is the notify's data and comes back in CG_SubtitleSndLengthNotify, so it has to
// stay loaded until then.
int StartWithSubtitle(snd_alias_t* alias, int id)
{
    SND_AddLengthNotify(id, alias, SndLengthNotify_Subtitle);
    return id;
}

snd_alias_list_t* FindSound(const char* name)
{
    return Com_FindSoundAlias(name);
}
} // namespace

// The kill-cam flag is read from client 0 at the time of the call. A start and a stop on different
// sides of a kill-cam switch therefore pass different flags.
SndEntHandle CG_SoundEntHandle(int localClientNum, int entitynum)
{
    const bool killCam = cgArray && (cgArray[0].predictedPlayerState.otherFlags & OTHERFLAG_IN_KILLCAM);
    return SND_MakeEntHandle(localClientNum, entitynum, killCam);
}

// A true answer can also record the sound, so ask once and only when about to play: with several
// local clients, a second identical question in the same screen update gets false. The aliasname
// must not be null.
bool CG_ShouldPlaySoundOnLocalClient(int localClientNum, int entitynum, const float* origin,
                                     const char* aliasname)
{
    // With one local client nothing can be doubled, so the table is not used and the same sound
    // may start repeatedly within a screen update.
    if (CL_GetLocalClientActiveCount() == 1)
        return true;
    const int inKillCam = CurrentKillCam();
    // If local clients 0 and 1 play entities 0 and 1, a sound on entity 1 is true for client 1 and
    // false for client 0, without taking a slot. In a kill cam this rule is off and the table
    // decides.
    if (!inKillCam)
    {
        // A sound on a local player's own entity is heard by that player alone.
        for (int i = 0; i < CL_MAX_LOCAL_CLIENTS; ++i)
            if (CL_IsLocalClientActive(i) && CG_GetClientNumForLocalClient(i) == entitynum)
                return i == localClientNum;
    }
    origin = OriginOrNone(origin);
    int slot = 0;
    for (; slot < CG_SOUND_TRACKING_COUNT && cg_SoundPlaybackTracking[slot].aliasname; ++slot)
    {
        const CgSoundPlaybackTrackingInfo& entry = cg_SoundPlaybackTracking[slot];
        // Exact float comparison is enough, because local clients handling the same event pass the
        // same position. The name, the costliest test, comes last.
        if (entry.entitynum == entitynum && entry.wasInKillcam == inKillCam && entry.origin[0] == origin[0] &&
            entry.origin[1] == origin[1] && entry.origin[2] == origin[2] &&
            !I_stricmp(entry.aliasname, aliasname))
            return false; // already started for another local client this screen update
    }
    // With every slot taken the sound is dropped, since no record could keep the next client from
    // starting it again.
    if (slot == CG_SOUND_TRACKING_COUNT)
        return false;
    CgSoundPlaybackTrackingInfo& entry = cg_SoundPlaybackTracking[slot];
    entry.entitynum = entitynum;
    // The entry keeps a copy: callers build names in buffers of their own (a tread's numbered clack),
    // and a kept pointer would compare later names against whatever such a buffer holds by then.
    I_strncpyz(s_trackedAliasNames[slot], aliasname, sizeof(s_trackedAliasNames[slot]));
    entry.aliasname = s_trackedAliasNames[slot];
    entry.wasInKillcam = inKillCam;
    std::memcpy(entry.origin, origin, sizeof(entry.origin));
    return true;
}

// Call it after all local clients have had their turn: clearing between two of them would let the
// second start the same sounds again.
void CG_ClearSoundPlaybackTracking()
{
    std::memset(cg_SoundPlaybackTracking, 0, sizeof(cg_SoundPlaybackTracking));
}

// ---- playback ----------------------------------------------------------------------------------------

int CG_PlaySoundAlias(int localClientNum, int entitynum, const float* origin, snd_alias_list_t* aliasList)
{
    // The null tests must come first because the tracking compares names. The sound is recorded
    // before an alias is picked, so a failed pick can still use up a slot.
    if (!aliasList || !aliasList->aliasName ||
        !CG_ShouldPlaySoundOnLocalClient(localClientNum, entitynum, origin, aliasList->aliasName))
        return -1;
    snd_alias_t* alias = Com_PickSoundAliasFromList(aliasList, entitynum);
    if (!alias)
        return -1;
    return StartWithSubtitle(alias, SND_PlaySoundAlias(alias, CG_SoundEntHandle(localClientNum, entitynum),
                                                       origin, 0, SASYS_CGAME));
}

// Tracks by the same name as CG_PlaySoundAlias, so a sound started through its list by one client
// and by name by another still counts as one.
int CG_PlaySoundAliasByName(int localClientNum, int entitynum, const float* origin, const char* aliasName)
{
    if (!aliasName || !CG_ShouldPlaySoundOnLocalClient(localClientNum, entitynum, origin, aliasName))
        return -1;
    snd_alias_t* alias = CL_PickSoundAlias(aliasName, entitynum);
    if (!alias)
        return -1;
    return StartWithSubtitle(alias, SND_PlaySoundAlias(alias, CG_SoundEntHandle(localClientNum, entitynum),
                                                       origin, 0, SASYS_CGAME));
}

int CG_PlaySoundAliasAsMasterByName(int localClientNum, int entitynum, const float* origin,
                                    const char* aliasName)
{
    if (!aliasName || !CG_ShouldPlaySoundOnLocalClient(localClientNum, entitynum, origin, aliasName))
        return -1;
    snd_alias_t* alias = CL_PickSoundAlias(aliasName, entitynum);
    if (!alias)
        return -1;
    return StartWithSubtitle(alias,
                             SND_PlaySoundAliasAsMaster(alias, CG_SoundEntHandle(localClientNum, entitynum),
                                                        origin, 0, SASYS_CGAME));
}

// Takes an alias already picked and does not consult the tracking table. CG_FadeInSoundAliasByName
// has done that, and a second check here would find the entry just made and refuse the sound.
int CG_FadeInSoundAlias(int localClientNum, int entitynum, const float* origin, int fadeTime,
                        snd_alias_t* alias)
{
    if (!alias)
        return -1;
    return StartWithSubtitle(alias, SND_FadeInSoundAlias(alias, CG_SoundEntHandle(localClientNum, entitynum),
                                                         origin, 0, fadeTime, SASYS_CGAME));
}

#ifdef BRANDVELL_TEST_HOOKS
int (*cg_fadeInSoundAliasByNameHook)(int localClientNum, int entitynum, const float* origin, int fadeTime,
                                     const char* aliasname);
#endif

int CG_FadeInSoundAliasByName(int localClientNum, int entitynum, const float* origin, int fadeTime,
                              const char* aliasname)
{
    if (!aliasname || !CG_ShouldPlaySoundOnLocalClient(localClientNum, entitynum, origin, aliasname))
        return -1;
#ifdef BRANDVELL_TEST_HOOKS
    // Tests stand in for the sound system's alias tables and playback.
    if (cg_fadeInSoundAliasByNameHook)
        return cg_fadeInSoundAliasByNameHook(localClientNum, entitynum, origin, fadeTime, aliasname);
#endif
    // The pick may be null, in which case CG_FadeInSoundAlias returns -1.
    return CG_FadeInSoundAlias(localClientNum, entitynum, origin, fadeTime,
                               CL_PickSoundAlias(aliasname, entitynum));
}

// Plays at the position in the newest snapshot's player state, and returns -1 before there is one.
int CG_PlayClientSoundAlias(int localClientNum, snd_alias_list_t* aliasList)
{
    int entitynum;
    const float* origin;
    if (!LocalPlayer(localClientNum, &entitynum, &origin))
        return -1;
    return CG_PlaySoundAlias(localClientNum, entitynum, origin, aliasList);
}

int CG_PlayClientSoundAliasByName(int localClientNum, const char* aliasName)
{
    int entitynum;
    const float* origin;
    if (!LocalPlayer(localClientNum, &entitynum, &origin))
        return -1;
    return CG_PlaySoundAliasByName(localClientNum, entitynum, origin, aliasName);
}

void CG_PlayAnimScriptSoundAlias(int localClientNum, snd_alias_list_t* aliasList)
{
    CG_PlayClientSoundAlias(localClientNum, aliasList);
}

int CG_PlayEntitySoundAlias(int localClientNum, int entnum, snd_alias_list_t* aliasList)
{
    const centity_s* cent = CG_EntityByNumber(localClientNum, entnum);
    if (!cent)
        return -1;
    // Uses the base point of the newest trajectory, not the interpolated pose, so for a moving
    // entity the sound starts where that trajectory begins.
    return CG_PlaySoundAlias(localClientNum, entnum, cent->nextState.lerp.pos.trBase, aliasList);
}

// Effect sounds share one entity number, get no subtitle and skip the tracking, so each call adds
// a sound even if another local client has added the same one.
void CG_AddFXSoundAlias(int localClientNum, const float* origin, snd_alias_list_t* aliasList)
{
    if (!aliasList)
        return;
    if (snd_alias_t* alias = Com_PickSoundAliasFromList(aliasList, CG_FX_SOUND_ENTITY))
        SND_AddPlayFXSoundAlias(alias, CG_SoundEntHandle(localClientNum, CG_FX_SOUND_ENTITY), origin);
}

// ---- stopping ----------------------------------------------------------------------------------------

void CG_StopSoundAlias(int localClientNum, int entitynum, snd_alias_list_t* aliasList)
{
    if (!aliasList || !aliasList->aliasName)
        return;
    // Stopped by name, because the start may have picked any alias of the list.
    SND_StopSoundAliasOnEnt(CG_SoundEntHandle(localClientNum, entitynum), aliasList->aliasName);
}

void CG_StopSoundAliasByName(int localClientNum, int entitynum, const char* aliasname)
{
    if (aliasname)
        SND_StopSoundAliasOnEnt(CG_SoundEntHandle(localClientNum, entitynum), aliasname);
}

// Aims at the entity the player has now. If the followed client changed since the sound started,
// the stop goes to the new entity and not to the one that carries the sound.
void CG_StopClientSoundAliasByName(int localClientNum, const char* aliasName)
{
    int entitynum;
    const float* origin;
    if (LocalPlayer(localClientNum, &entitynum, &origin))
        CG_StopSoundAliasByName(localClientNum, entitynum, aliasName);
}

void CG_StopSoundsOnEnt(int localClientNum, int entnum)
{
    SND_StopSoundsOnEnt(CG_SoundEntHandle(localClientNum, entnum));
}

// ---- notifies and subtitles --------------------------------------------------------------------------

void CG_SubtitlePrint(int msec, const snd_alias_t* alias)
{
    // A length of 0 shows nothing, and the minimum time below does not apply to it.
    if (!msec || !alias || !alias->subtitle)
        return;
    const bool wide = cgsArray && cgsArray[0].viewAspect > STANDARD_ASPECT;
    const dvar_s* widthDvar = wide ? cg_subtitleWidthWidescreen : cg_subtitleWidthStandard;
    // The dvar pointers can still be null before registration; the width and the minimum time then
    // fall back to 0.
    const int width = widthDvar ? widthDvar->current.integer : 0;
    const float minTime = cg_subtitleMinTime ? cg_subtitleMinTime->current.value : 0.0f;
    // Seconds to milliseconds, rounded to the nearest: 1.5 gives floor(1500.5), which is 1500. A
    // line of 800 ms is then shown for 1500, while one of 3000 keeps its length.
    const int minDuration = static_cast<int>(std::floor(0.5f + 1000.0f * minTime));
    CL_SubtitlePrint(0, alias->subtitle, msec > minDuration ? msec : minDuration, width);
}

// data must be the alias that StartWithSubtitle passed along; the cast has no means of checking
// it.
void CG_SubtitleSndLengthNotify(int msec, void* data)
{
    CG_SubtitlePrint(msec, static_cast<const snd_alias_t*>(data));
}

// Here data is not an address but a number carried in the pointer, hence the cast through
// intptr_t. With data 7 and a length of 2500 the command is "sl 7 2500".
void CG_ScriptNotifySndLengthNotify(int msec, void* data)
{
    CL_AddReliableCommand(0, va("sl %i %i", static_cast<int>(reinterpret_cast<intptr_t>(data)), msec));
}

// ---- where a sound entity is -------------------------------------------------------------------------

void CG_GetSoundEntityOrientation(SndEntHandle sndEnt, float* origin_out, float axis_out[3][3],
                                  float* velocity_out)
{
    const int entIndex = SND_EntHandleEntityNum(sndEnt);
    // Looked up among client 0's entities, whichever local client the handle was made for.
    const centity_s* cent = cgArray ? CG_EntityByNumber(0, entIndex) : nullptr;
    if (velocity_out)
    {
        velocity_out[0] = velocity_out[1] = velocity_out[2] = 0.0f;
        const cg_s* cg = cgArray;
        // cent is non-null only if cgArray is, so cg can be read after the first test. Without
        // both snapshots the velocity stays zero.
        if (cent && cg->snap && cg->nextSnap)
        {
            // The displacement between the two snapshots, not divided by their time apart.
            float next[3];
            float current[3];
            // Each state is evaluated at the time of its own snapshot. Moving from 100 to 110 on
            // one axis gives 10, whether the snapshots are 50 or 100 ms apart.
            BG_EvaluateTrajectory(&cent->nextState.lerp.pos, cg->nextSnap->serverTime, next);
            BG_EvaluateTrajectory(&cent->currentState.pos, cg->snap->serverTime, current);
            for (int i = 0; i < 3; ++i)
                velocity_out[i] = next[i] - current[i];
        }
    }
    if (!cent)
    {
        // The outputs are filled even without an entity: the world origin, and unrotated axes from
        // zero angles.
        origin_out[0] = origin_out[1] = origin_out[2] = 0.0f;
        const float none[3] = {0.0f, 0.0f, 0.0f};
        AnglesToAxis(none, axis_out);
        return;
    }
    std::memcpy(origin_out, cent->pose.origin, sizeof(cent->pose.origin));
    AnglesToAxis(cent->pose.angles, axis_out);
}

// ---- registration ------------------------------------------------------------------------------------

void CG_RegisterSurfaceTypeSounds(const char* pszType, snd_alias_list_t** sound)
{
    // sound must have room for CG_NUM_SURFACE_TYPES entries, as each path writes that many.
    // Without a prefix they all get the same list.
    if (!pszType || !pszType[0])
    {
        Com_DPrintf(CON_CHANNEL_SOUND, "WARNING: no alias prefix defined, using default\n");
        snd_alias_list_t* fallback = Com_TryFindSoundAlias("collision_default");
        for (int s = 0; s < CG_NUM_SURFACE_TYPES; ++s)
            sound[s] = fallback;
        return;
    }
    char name[256];
    // For the prefix "step_run" this looks up "step_run_default" first, and the loop then tries
    // "step_run_" followed by each surface name.
    Com_sprintf(name, sizeof(name), "%s_default", pszType);
    snd_alias_list_t* fallback = FindSound(name);
    for (int s = 0; s < CG_NUM_SURFACE_TYPES; ++s)
    {
        Com_sprintf(name, sizeof(name), "%s_%s", pszType, Com_SurfaceTypeToName(s));
        snd_alias_list_t* list = Com_TryFindSoundAlias(name);
        // A surface without an alias of its own shares the default of the prefix, so a set may
        // define just the surfaces that differ.
        sound[s] = list ? list : fallback;
    }
}

// Presets with the same prefix share a class, ignoring case: "wood", "metal" and "Wood" get
// classes 0, 1 and 0, and nclasses ends at 2. A null prefix counts as an empty one and so leads to
// the default collision sounds.
void CG_AddAudioPhysicsClass(PhysPreset* physPreset, char classes[][64], int* nclasses)
{
    const char* prefix = physPreset->sndAliasPrefix ? physPreset->sndAliasPrefix : "";
    int soundClass = -1;
    for (int i = 0; i < *nclasses; ++i)
        if (!I_stricmp(classes[i], prefix))
        {
            soundClass = i;
            break;
        }
    if (soundClass < 0)
    {
        // With no class left, the preset is not recorded, and CG_GetPhysPresetSoundClass answers 0
        // for it.
        if (*nclasses >= CG_NUM_PHYS_AUDIO_CLASSES)
            return;
        soundClass = (*nclasses)++;
        CG_RegisterSurfaceTypeSounds(prefix, cgMedia.physCollisionSound[soundClass]);
        I_strncpyz(classes[soundClass], prefix, 64);
    }
    if (s_physPresetClassCount < MAX_PHYS_PRESETS)
        s_physPresetClasses[s_physPresetClassCount++] = {physPreset, soundClass};
}

// The 0 returned for an unknown preset is also a real class, so such a preset sounds like the
// first one registered.
int CG_GetPhysPresetSoundClass(const PhysPreset* physPreset)
{
    for (int i = 0; i < s_physPresetClassCount; ++i)
        if (s_physPresetClasses[i].preset == physPreset)
            return s_physPresetClasses[i].soundClass;
    return 0;
}

void CG_RegisterPhysicsSounds()
{
    XAssetHeader presets[MAX_PHYS_PRESETS];
    const int count = DB_GetAllXAssetOfType_FastFile(ASSET_TYPE_PHYSPRESET, presets, MAX_PHYS_PRESETS);
    // Left uninitialised on purpose of use: only the first nclasses rows are read, and each is
    // written when its class is added.
    char classes[CG_NUM_PHYS_AUDIO_CLASSES][64];
    int nclasses = 0;
    // Starts the table afresh, so presets from an earlier registration are no longer matched by
    // address.
    s_physPresetClassCount = 0;
    for (int i = 0; i < count; ++i)
        CG_AddAudioPhysicsClass(presets[i].physPreset, classes, &nclasses);
}

// Stores pointers to alias lists, so it has to run again whenever those lists are reloaded. The
// play functions that take a list return -1 for a null one.
void CG_RegisterSounds()
{
    cgMedia.landDmgSound = FindSound("land_damage");
    cgMedia.landDmgSoundPlr = FindSound("land_damage_plr");
    // Each target must be an array of CG_NUM_SURFACE_TYPES lists; the pointer type does not carry
    // that size, so a new row has to be checked by hand.
    const struct
    {
        const char* prefix;
        snd_alias_list_t** sounds;
    } surfaceSets[] = {
        {"grenade_explode", cgMedia.grenadeExplodeSound},
        {"rifle_grenade", cgMedia.rifleGrenadeSound},
        {"rocket_explode", cgMedia.rocketExplodeSound},
        {"mortar_shell", cgMedia.mortarShellExplodeSound},
        {"tank_shell", cgMedia.tankShellExplodeSound},
        {"bullet_small", cgMedia.bulletHitSmallSound},
        {"bullet_large", cgMedia.bulletHitLargeSound},
        {"bullet_ap", cgMedia.bulletHitAPSound},
        {"bulletspray_small", cgMedia.shotgunHitSound},
        {"bullet_small_exit", cgMedia.bulletExitSmallSound},
        {"bullet_large_exit", cgMedia.bulletExitLargeSound},
        {"bullet_ap_exit", cgMedia.bulletExitAPSound},
        {"bulletspray_small_exit", cgMedia.shotgunExitSound},
        {"step_sprint", cgMedia.stepSprintSound},
        {"step_sprint_plr", cgMedia.stepSprintSoundPlayer},
        {"step_run", cgMedia.stepRunSound},
        {"step_run_plr", cgMedia.stepRunSoundPlayer},
        {"step_walk", cgMedia.stepWalkSound},
        {"step_walk_plr", cgMedia.stepWalkSoundPlayer},
        {"step_prone", cgMedia.stepProneSound},
        {"step_prone_plr", cgMedia.stepProneSoundPlayer},
        {"land", cgMedia.landSound},
        {"land_plr", cgMedia.landSoundPlayer},
    };
    for (const auto& set : surfaceSets)
        CG_RegisterSurfaceTypeSounds(set.prefix, set.sounds);
    CG_RegisterPhysicsSounds();
    // From here on the fields hold single lists with no surface variants, so no default is filled
    // in for a name that is not found.
    cgMedia.sprintingEquipmentSound = FindSound("gear_rattle_sprint");
    cgMedia.sprintingEquipmentSoundPlayer = FindSound("gear_rattle_plr_sprint");
    cgMedia.runningEquipmentSound = FindSound("gear_rattle_run");
    cgMedia.runningEquipmentSoundPlayer = FindSound("gear_rattle_plr_run");
    cgMedia.walkingEquipmentSound = FindSound("gear_rattle_walk");
    cgMedia.walkingEquipmentSoundPlayer = FindSound("gear_rattle_plr_walk");
    cgMedia.playerSprintGasp = FindSound("sprint_gasp");
    cgMedia.foliageMovement1p = FindSound("movement_foliage_1p");
    cgMedia.foliageMovement3p = FindSound("movement_foliage");
    cgMedia.underwaterWhizby = FindSound("uw_whizby");
    cgMedia.bulletWhizby = FindSound("whizby");
    cgMedia.bulletCrack = FindSound("crack");
    cgMedia.deathGurgle = FindSound("death_gurgle");
    SND_InitWaterSounds();
    cgMedia.meleeHit = FindSound("melee_hit");
    cgMedia.meleeHitOther = FindSound("melee_hit_other");
    cgMedia.meleeKnifeHit = FindSound("melee_knife_hit_body");
    cgMedia.meleeKnifeHitOther = FindSound("melee_knife_hit_other");
    cgMedia.nightVisionOn = FindSound("item_nightvision_on");
    cgMedia.nightVisionOff = FindSound("item_nightvision_off");
    cgMedia.playerHeartBeatSound = FindSound("weap_sniper_heartbeat");
    cgMedia.playerBreathInSound = FindSound("weap_sniper_breathin");
    cgMedia.playerBreathOutSound = FindSound("weap_sniper_breathout");
    cgMedia.playerBreathGaspSound = FindSound("weap_sniper_breathgasp");
    cgMedia.playerSwapOffhand = FindSound("weap_offhand_select");
}
