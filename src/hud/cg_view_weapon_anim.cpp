// View-model animation: the player state's weapAnim picks the one animation of entries 1 .. 32 that plays,
// the sight pair (entries 33 and 34) is posed by the weapon's position fraction, the tree advances by the
// frame, and the weapon's note tracks play their sounds.
#include "hud/cg_weapons.h"

#include "anim/dobj.h"
#include "anim/xanim.h"
#include "anim/xanim_goal.h"
#include "anim/xanim_time.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_servercmd_services.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "script/scr_stringlist.h"

#include <cstddef>
#include <cstring>

namespace
{
constexpr int WEAP_ANIM_TOGGLE = 0x200; // flipped by the simulation to restart the same animation
// Upper bound of the loops that start an animation or check whether one has finished. The ADS up
// and down entries come after it, so neither loop touches the weights that PlayADSAnim sets on
// that pair.
constexpr int LAST_PLAYED_ANIM = WEAP_ANIM_ADS_RECHAMBER;

// The definition's time that each animation must take, or -1 for one played at its own rate.
constexpr std::ptrdiff_t NO_TIME = -1;
// Yields a field's byte offset in WeaponDef. GetWeaponAnimRate reads an int from that place, so
// only int fields may be listed in the table below.
#define ANIM_TIME(field) static_cast<std::ptrdiff_t>(offsetof(WeaponDef, field))
// Indexed by animation number, so the rows must stay in the order of the WEAP_ANIM_ values; a row
// added or moved on its own would give every later animation another one's duration.
const std::ptrdiff_t g_animRateOffsets[NUM_WEAP_ANIMS] = {
    NO_TIME,                          // root
    NO_TIME,                          // idle
    NO_TIME,                          // empty idle
    NO_TIME,                          // fire
    ANIM_TIME(iHoldFireTime),         // hold fire
    NO_TIME,                          // last shot
    NO_TIME,                          // rechamber
    ANIM_TIME(iMeleeTime),            // melee
    ANIM_TIME(meleeChargeTime),       // melee charge
    ANIM_TIME(iReloadTime),           // reload
    ANIM_TIME(iReloadEmptyTime),      // reload empty
    ANIM_TIME(iReloadStartTime),      // reload start
    ANIM_TIME(iReloadEndTime),        // reload end
    ANIM_TIME(iRaiseTime),            // raise
    ANIM_TIME(iFirstRaiseTime),       // first raise
    ANIM_TIME(iDropTime),             // drop
    ANIM_TIME(iAltRaiseTime),         // alt raise
    ANIM_TIME(iAltDropTime),          // alt drop
    ANIM_TIME(quickRaiseTime),        // quick raise
    ANIM_TIME(quickDropTime),         // quick drop
    ANIM_TIME(iEmptyRaiseTime),       // empty raise
    ANIM_TIME(iEmptyDropTime),        // empty drop
    ANIM_TIME(sprintInTime),          // sprint in
    ANIM_TIME(sprintLoopTime),        // sprint loop
    ANIM_TIME(sprintOutTime),         // sprint out
    ANIM_TIME(deployTime),            // deploy
    ANIM_TIME(breakdownTime),         // breakdown
    NO_TIME,                          // detonate
    ANIM_TIME(nightVisionWearTime),   // night vision wear
    ANIM_TIME(nightVisionRemoveTime), // night vision remove
    NO_TIME,                          // ADS fire
    NO_TIME,                          // ADS last shot
    NO_TIME,                          // ADS rechamber
    NO_TIME,                          // ADS up
    NO_TIME,                          // ADS down
};
#undef ANIM_TIME

// A null name and an empty string both count as no animation.
bool NamesAnim(const WeaponDef* def, int animIndex)
{
    return def->szXAnims[animIndex] && def->szXAnims[animIndex][0];
}

// Ammunition is counted per clip index rather than per weapon, so the weapon is mapped to its clip
// before the count is read.
int IdleForClip(const playerState_s* ps, int weapon)
{
    return ps->ammoclip[BG_ClipForWeapon(static_cast<unsigned int>(weapon))] == 0 ? WEAP_ANIM_EMPTY_IDLE
                                                                                  : WEAP_ANIM_IDLE;
}

// The animation a weapAnim value (without its toggle bit) starts; 0 starts nothing.
int AnimForWeapAnim(int weapAnim, const WeaponDef* def, const playerState_s* ps, int weapon)
{
    // Position in the table is the weapAnim value: 13, for example, gives WEAP_ANIM_RELOAD.
    // Entries 0 and 1 are zero because the caller handles idle itself, and 23 to 25 are zero
    // because the switch below answers them first.
    static const int direct[32] = {
        0,
        0,
        WEAP_ANIM_FIRE,
        WEAP_ANIM_LASTSHOT,
        WEAP_ANIM_RECHAMBER,
        WEAP_ANIM_ADS_FIRE,
        WEAP_ANIM_ADS_LASTSHOT,
        WEAP_ANIM_ADS_RECHAMBER,
        WEAP_ANIM_MELEE,
        WEAP_ANIM_MELEE_CHARGE,
        WEAP_ANIM_DROP,
        WEAP_ANIM_RAISE,
        WEAP_ANIM_FIRST_RAISE,
        WEAP_ANIM_RELOAD,
        WEAP_ANIM_RELOAD_EMPTY,
        WEAP_ANIM_RELOAD_START,
        WEAP_ANIM_RELOAD_END,
        WEAP_ANIM_ALT_DROP,
        WEAP_ANIM_ALT_RAISE,
        WEAP_ANIM_QUICK_DROP,
        WEAP_ANIM_QUICK_RAISE,
        WEAP_ANIM_EMPTY_DROP,
        WEAP_ANIM_EMPTY_RAISE,
        0,
        0,
        0,
        WEAP_ANIM_HOLD_FIRE,
        WEAP_ANIM_DETONATE,
        WEAP_ANIM_NIGHTVISION_WEAR,
        WEAP_ANIM_NIGHTVISION_REMOVE,
        WEAP_ANIM_DEPLOY,
        WEAP_ANIM_BREAKDOWN,
    };
    switch (weapAnim)
    {
    case 23:
        return NamesAnim(def, WEAP_ANIM_SPRINT_IN) ? WEAP_ANIM_SPRINT_IN : 0;
    // The sprint-in name decides here as well. A weapon without it shows its idle for the length
    // of the sprint, whereas the in and out cases return 0 and leave the current animation
    // running.
    case 24:
        return NamesAnim(def, WEAP_ANIM_SPRINT_IN) ? WEAP_ANIM_SPRINT_LOOP : IdleForClip(ps, weapon);
    case 25:
        return NamesAnim(def, WEAP_ANIM_SPRINT_OUT) ? WEAP_ANIM_SPRINT_OUT : 0;
    // The index is not checked here; WeaponRunXModelAnims sends only values below 32 down this
    // path.
    default:
        return direct[weapAnim];
    }
}
} // namespace

// Returns the playback rate that makes an animation last as long as the definition demands: its
// length divided by the wanted time. A 3000 ms animation with a time of 1500 plays at 2.0 and so
// ends together with the weapon state it belongs to.
float GetWeaponAnimRate(WeaponDef* weapDef, XAnim_s* anims, int animIndex)
{
    const std::ptrdiff_t offset = g_animRateOffsets[animIndex];
    if (offset == NO_TIME)
        return 1.0f;
    int time;
    // The offset is in bytes, so the definition is addressed as bytes and the int copied out,
    // which avoids reading through a mistyped pointer.
    std::memcpy(&time, reinterpret_cast<const unsigned char*>(weapDef) + offset, sizeof(time));
    if (time == 0)
        return 0.0f; // held at its first frame
    return static_cast<float>(XAnimGetLengthMsec(anims, static_cast<unsigned int>(animIndex))) /
           static_cast<float>(time);
}

// Gives one animation of the range full weight and takes all the others to zero over the same
// transitionTime, so the weights cross-fade. The root and the sight pair lie outside the loop and
// keep their weights.
void StartWeaponAnim(int localClientNum, int weaponNum, DObj_s* obj, int animIndex, float transitionTime)
{
    const cg_s* cgameGlob = &cgArray[localClientNum];
    weaponInfo_s* info = &cg_weaponsArray[localClientNum][weaponNum];
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weaponNum));
    float rate = GetWeaponAnimRate(def, XAnimGetAnims(info->tree), animIndex);
    // Whatever starts during this state runs half as fast again, so a rate of 2.0 becomes 3.0. The
    // rate is fixed at the start; a later change of state does not alter an animation already
    // playing.
    if (cgameGlob->predictedPlayerState.weaponstate == WEAPON_MELEE_INIT)
        rate *= 1.5f;
    for (int i = WEAP_ANIM_IDLE; i <= LAST_PLAYED_ANIM; ++i)
    {
        if (i == animIndex)
            XAnimSetGoalWeight(obj, static_cast<unsigned int>(i), 1.0f, transitionTime, rate, 0, 1, true);
        else
            XAnimSetGoalWeight(obj, static_cast<unsigned int>(i), 0.0f, transitionTime, 1.0f, 0, 0, false);
    }
}

// Poses the sight pair by hand. Both get rate 0, so advancing the tree does not move them, and
// their time comes solely from the position fraction passed in on each call.
void PlayADSAnim(float weaponPosFrac, int weaponNum, DObj_s* obj, int animIndex)
{
    const int other = animIndex == WEAP_ANIM_ADS_UP ? WEAP_ANIM_ADS_DOWN : WEAP_ANIM_ADS_UP;
    XAnimSetGoalWeight(obj, static_cast<unsigned int>(animIndex), 1.0f, 0.1f, 0.0f, 0, 1, false);
    XAnimSetGoalWeight(obj, static_cast<unsigned int>(other), 0.0f, 0.1f, 0.0f, 0, 0, false);
    XAnimTree_s* tree = DObjGetTree(obj);
    // The two run in opposite directions: at a fraction of 0.25 the up animation stands at 0.25
    // and the down animation at 0.75. Setting both keeps the one fading out in step with the one
    // fading in.
    XAnimSetTime(tree, WEAP_ANIM_ADS_UP, weaponPosFrac);
    XAnimSetTime(tree, WEAP_ANIM_ADS_DOWN, 1.0f - weaponPosFrac);
}

void UpdateWiiAimPose(DObj_s* obj, int localClientNum) {}

// Runs every frame, but starts an animation only when weapAnim or the weapon has changed. The
// sight pair is posed before that check because the position fraction moves while weapAnim stays
// the same.
void WeaponRunXModelAnims(int localClientNum, const playerState_s* ps, weaponInfo_s* weapInfo)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const int weapon = BG_GetViewmodelWeaponIndex(ps);
    WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    DObj_s* obj = weapInfo->viewModelDObj;
    if (!obj)
        return;

    if (def->aimDownSight)
    {
        // The weapon stays out of the sight until the reload has no more than
        // iPositionReloadTransTime left. With a value of 300, a weaponTime of 800 still counts as
        // reloading and 300 no longer does.
        const bool reloading =
            ps->weaponstate == WEAPON_RELOADING && ps->weaponTime - def->iPositionReloadTransTime > 0;
        const bool aiming = (ps->pm_flags & 0x10) && !(ps->weapFlags & 0x2);
        PlayADSAnim(ps->fWeaponPosFrac, weapon, obj,
                    aiming && !reloading ? WEAP_ANIM_ADS_UP : WEAP_ANIM_ADS_DOWN);
    }
    else if (NamesAnim(def, WEAP_ANIM_ADS_DOWN))
    {
        // A weapon that cannot aim but names this animation is held at its end, since fraction 0
        // puts the down animation at time 1.
        PlayADSAnim(0.0f, weapon, obj, WEAP_ANIM_ADS_DOWN);
    }
    if (Dvar_BoolValue(wii_useAimPoses))
        UpdateWiiAimPose(obj, localClientNum);

    // The comparison includes the toggle bit, so 0x202 after 0x002 starts the fire animation
    // again. The weapon is compared too, because a newly shown one may carry the same weapAnim as
    // the last.
    if (ps->weapAnim == weapInfo->iPrevAnim && weapon == cgameGlob->prevViewmodelWeapon)
        return;

    const int anim = ps->weapAnim & ~WEAP_ANIM_TOGGLE;
    if (anim == 0 || anim == 1)
    {
        // The plain idle waits for every other animation to finish; the other one cross-fades into it.
        float transition = 0.0f;
        // With nothing left running the idle starts at once. For value 1, any unfinished animation
        // only lengthens the transition to 0.5; for value 0 it postpones the idle altogether.
        for (int i = WEAP_ANIM_IDLE; i <= LAST_PLAYED_ANIM; ++i)
        {
            if (XAnimHasFinished(weapInfo->tree, static_cast<unsigned int>(i)))
                continue;
            // No handled weapAnim equals -1, so the early return below leaves a mismatch behind
            // and the next frame tries again.
            weapInfo->iPrevAnim = -1;
            if (!(ps->weapAnim & 1))
                return;
            transition = 0.5f;
        }
        StartWeaponAnim(localClientNum, weapon, obj, IdleForClip(ps, weapon), transition);
    }
    else if (anim < 32)
    {
        // A result of 0 leaves the current animation alone, yet the value is still recorded below,
        // so it is not looked up again each frame.
        if (const int start = AnimForWeapAnim(anim, def, ps, weapon))
            StartWeaponAnim(localClientNum, weapon, obj, start, 0.0f);
    }
    else
    {
        // Falling back to idle leaves the model in a defined pose. As the value is recorded
        // afterwards, the message appears once per change and not every frame.
        StartWeaponAnim(localClientNum, weapon, obj, IdleForClip(ps, weapon), 0.0f);
        Com_Printf(CON_CHANNEL_ANIM, "WeaponRunXModelAnims: Unknown weapon animation %i\n", anim);
    }
    weapInfo->iPrevAnim = ps->weapAnim;
    cgameGlob->prevViewmodelWeapon = weapon;
}

// Puts every weapon that has a view model back to its root and idle, not just the one in hand.
void CG_ResetWeaponAnimTrees(int localClientNum, const playerState_s* ps)
{
    const int count = static_cast<int>(BG_GetNumWeapons());
    for (int weapon = 1; weapon < count && weapon < CG_MAX_WEAPON_INFOS; ++weapon)
    {
        weaponInfo_s* info = &cg_weaponsArray[localClientNum][weapon];
        DObj_s* obj = info->viewModelDObj;
        if (!obj)
            continue;
        // Clearing has to come first or it would undo the weights set next. StartWeaponAnim never
        // touches the root, so its weight is restored separately.
        XAnimClearTreeGoalWeights(info->tree, WEAP_ANIM_ROOT, 0.0f);
        XAnimSetGoalWeight(obj, WEAP_ANIM_ROOT, 1.0f, 0.0f, 1.0f, 0, 1, false);
        StartWeaponAnim(localClientNum, weapon, obj, IdleForClip(ps, weapon), 0.0f);
    }
}

void PlayNoteMappedSoundAliases(int localClientNum, const char* noteName, const WeaponDef* weapDef)
{
    // Keys fill the map from the front, so an empty first slot means there are no mapped sounds
    // and the string lookup can be skipped.
    if (!weapDef->notetrackSoundMapKeys[0])
        return;
    // Keys are string ids, so the note name is turned into an id once and compared as a number. A
    // name without an id cannot match any key.
    const unsigned int note = SL_FindLowercaseString(noteName, SCRIPTINSTANCE_SERVER);
    if (!note)
        return;
    // The list ends at the first zero key or after 20 entries. The loop goes on after a match, so
    // a key listed twice plays both of its sounds; a key without a value is passed over.
    for (int i = 0; i < 20 && weapDef->notetrackSoundMapKeys[i]; ++i)
        if (weapDef->notetrackSoundMapKeys[i] == note && weapDef->notetrackSoundMapValues[i])
            CG_PlayClientSoundAliasByName(
                localClientNum,
                SL_ConvertToString(weapDef->notetrackSoundMapValues[i], SCRIPTINSTANCE_SERVER));
}

void ProcessWeaponNoteTracks(int localClientNum, const playerState_s* ps)
{
    const int weapon = BG_GetViewmodelWeaponIndex(ps);
    if (weapon <= 0)
        return;
    const WeaponDef* def = BG_GetWeaponDef(static_cast<unsigned int>(weapon));
    XAnimNotify_s* notes = nullptr;
    // The call names no object, so this must run straight after the caller has advanced the view
    // model.
    const int count = DObjGetClientNotifyList(&notes);
    for (int i = 0; i < count; ++i)
    {
        const char* name = notes[i].name;
        if (!I_stricmp(name, "end"))
            continue;
        // These two notes play fixed sounds and still go through the weapon's own map afterwards,
        // so a definition can add a sound to them.
        if (!I_stricmp(name, "NVG_on_powerup"))
            CG_PlayClientSoundAlias(localClientNum, cgMedia.nightVisionOn);
        else if (!I_stricmp(name, "NVG_off_powerdown"))
            CG_PlayClientSoundAlias(localClientNum, cgMedia.nightVisionOff);
        PlayNoteMappedSoundAliases(localClientNum, name, def);
    }
}

// Frame entry point. The steps depend on their order: the weapon is registered and its attachments
// are updated before its model is tested, goals are set before the tree advances so they count
// this frame, and notes are read after the advance that passes them.
void CG_UpdateViewWeaponAnim(int localClientNum)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    const playerState_s* ps = &cgameGlob->predictedPlayerState;
    // In these states the trees are reset each frame and never advanced, and no note sounds are
    // played.
    if (ps->pm_type >= 8)
    {
        CG_ResetWeaponAnimTrees(localClientNum, ps);
        return;
    }
    const int weapon = BG_GetViewmodelWeaponIndex(ps);
    // Rejects the index before it is used on weaponmodels and cg_weaponsArray below.
    if (weapon <= 0 || weapon >= static_cast<int>(BG_GetNumWeapons()) || weapon >= CG_MAX_WEAPON_INFOS)
        return;
    CG_RegisterWeapon(localClientNum, weapon);
    weaponInfo_s* info = &cg_weaponsArray[localClientNum][weapon];
    UpdateViewmodelAttachments(localClientNum, weapon, ps->weaponmodels[weapon], info);
    if (!info->viewModelDObj)
        return; // registered without a view model: nothing to animate
    WeaponRunXModelAnims(localClientNum, ps, info);
    // Converts the frame time from milliseconds to seconds: 16 becomes 0.016.
    DObjUpdateClientInfo(info->viewModelDObj, static_cast<float>(cgameGlob->frametime) * 0.001f, 3);
    ProcessWeaponNoteTracks(localClientNum, ps);
}
