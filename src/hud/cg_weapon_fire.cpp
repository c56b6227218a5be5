// Fire events on the client. The order of the steps is fixed: bullets and their impacts first, then the
// view weapon's recoil, the flash, the sound, the compass ping, the brass, the rumble and the foliage.
#include "hud/cg_weapon_fire.h"

#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_dvars.h"
#include "cgame/cg_entity_kinds.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_rumble.h"
#include "cgame/cg_view.h"
#include "client/client.h"
#include "core/com_dobj.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "game/g_local.h" // means of death
#include "game_script/scr_const.h"
#include "hud/cg_bullets.h"
#include "hud/cg_weapon_fire_services.h"
#include "hud/hud_cgame.h"
#include "platform/gpad.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_local.h"
#include "sound/snd_autosim.h"

#include <cstdio>

namespace
{
// Turns a fire event into what the client sees, hears and feels, for ordinary shooters in
// CG_FireWeapon and for the buddy weapon in CG_FireWeaponBuddy. Both settle the weapon number,
// check it, draw the impacts, and then find the shot's origin through FireOrigin, which the sound
// and the compass ping share. Two flags steer the ordinary path, one for a shooter seen through
// this client's eyes and one for a locally controlled shooter, and they are widened step by step,
// so moving a step changes which values it sees. Brass and rumble choice are separate functions
// that take the weapon definition as their guide.
constexpr int EFLAGS_TURRET = 0x300;
constexpr int EFLAGS_VEHICLE = 0x4000;
constexpr float FOLIAGE_LIFT = 60.0f;

// The second argument is the answer while the dvar pointer is null, so each caller picks its own
// default: bullets and brass count as on, rumble and the buddy as off.
bool DvarOn(const dvar_s* dvar, bool unregistered)
{
    return dvar ? dvar->current.enabled : unregistered;
}

// Eight consecutive event numbers belong to the gunners, and CG_FireWeapon depends on them being
// consecutive when it works out the seat.
bool IsGunnerEvent(int event)
{
    return event >= EV_FIRE_GUNNER_1 && event <= EV_FIRE_GUNNER_1 + 7;
}

// The origin and axes of the shot: the tag on the object when it has one, else the entity's trajectory.
void FireOrigin(const cg_s* cgameGlob, const centity_s* cent, const cpose_t* pose, DObj_s* obj,
                unsigned int tagName, float* origin, float (*axis)[3])
{
    // A null object or a missing tag both fall through to the trajectory, so origin and axis are
    // filled in either case.
    if (obj && CG_DObjGetWorldTagMatrix(pose, obj, tagName, axis, origin))
        return;
    float angles[3];
    BG_EvaluateTrajectory(&cent->nextState.lerp.pos, cgameGlob->time, origin);
    BG_EvaluateTrajectory(&cent->nextState.lerp.apos, cgameGlob->time, angles);
    AnglesToAxis(angles, axis);
}

// Works from the entity's pose, not from the muzzle, and lifts the origin by FOLIAGE_LIFT. Gas
// weapons are flagged separately.
void NotifyFoliage(const centity_s* cent, const WeaponDef* weapDef)
{
    const float origin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + FOLIAGE_LIFT};
    float axis[3][3];
    AnglesToAxis(cent->pose.angles, axis);
    R_FoliageNofityWeaponFiring(static_cast<unsigned int>(cent->nextState.number), origin, axis,
                                weapDef->weapClass == WEAPCLASS_GAS);
}

SndEntHandle ShooterHandle(int localClientNum, const cg_s* cgameGlob, const centity_s* cent)
{
    // The entity number is the shooter's, but the flag is read from this client's predicted
    // player, whoever fired.
    return SND_MakeEntHandle(localClientNum, cent->nextState.number,
                             (cgameGlob->predictedPlayerState.otherFlags & 0x2) != 0);
}

// Stops with an error for a number out of range; ERR_DROP does not return, so the lookup sees
// valid numbers only. The definition itself may still be null, which the callers test.
WeaponDef* CheckedWeapon(unsigned int weapon, const char* rangeError)
{
    if (weapon >= BG_GetNumWeapons())
        Com_Error(ERR_DROP, "%s", rangeError);
    return BG_GetWeaponDef(weapon);
}

// Gives 0 when the string is not found, which the caller takes as nothing to notify.
unsigned int WeaponFiredNotify()
{
    return SL_FindString("weapon_fired", SCRIPTINSTANCE_CLIENT);
}
} // namespace

// Either of the two flag bits is enough, but the entity must also be the snapshot's own client.
// Without a next snapshot nobody counts as viewed.
bool CG_IsViewedPlayer(const cg_s* cgameGlob, int entityNum)
{
    const snapshot_s* snap = cgameGlob->nextSnap;
    return snap && (snap->ps.otherFlags & 0x6) != 0 && snap->ps.clientNum == entityNum;
}

// A weaponArg of 0 means the weapon in the entity's state; if that is 0 too, nothing happens. ps
// must be valid, since the turret, vehicle and rumble tests read it directly.
void CG_FireWeapon(int localClientNum, centity_s* cent, int event, unsigned int tagName, int weaponArg,
                   const playerState_s* ps)
{
    cg_s* cgameGlob = &cgArray[localClientNum];
    unsigned int weapon = static_cast<unsigned int>(weaponArg);
    if (!weapon)
        weapon = cent->nextState.weapon;
    if (!weapon)
        return;
    WeaponDef* weapDef = CheckedWeapon(weapon, "\x15"
                                               "CG_FireWeapon: weapon >= BG_GetNumWeapons()");
    weaponInfo_s* weapInfo = &cg_weaponsArray[localClientNum][weapon];
    cent->bMuzzleFlash = 1;

    const int number = cent->nextState.number;
    const int eType = cent->nextState.eType;
    bool isPlayer = CG_IsViewedPlayer(cgameGlob, number);
    // Asks about client 0 whichever client is being drawn, so a shot by the first local player is
    // also known as local on another client's screen.
    bool isLocalPlayer =
        eType == ET_PLAYER && CL_IsLocalClientActive(0) && CG_IsViewedPlayer(&cgArray[0], number);

    // Uses both flags as they stand now, before the turret and vehicle steps below widen them.
    if (DvarOn(sv_clientSideBullets, true) && weapDef)
        DrawBulletImpacts(localClientNum, cent, weapDef, tagName, ps, static_cast<int>(weapon), event,
                          isPlayer || isLocalPlayer);

    // Runs before a turret user is marked as the player, so firing a turret does not kick the view
    // weapon. The pose is refreshed first because the tag lookup further down reads it for the
    // shot's origin.
    if (isPlayer)
    {
        CG_UpdateViewModelPose(weapInfo->viewModelDObj, localClientNum);
        BG_WeaponFireRecoil(&cgameGlob->predictedPlayerState, cgameGlob->vGunSpeed, cgameGlob->kickAVel);
    }

    const bool playerUsingTurret =
        eType == ET_MG42 && (ps->eFlags & EFLAGS_TURRET) && ps->viewlocked_entNum == number;
    if (playerUsingTurret)
        isPlayer = true;

    if (eType == ET_VEHICLE && (event == EV_FIRE_WEAPON || event == EV_FIRE_VEHICLE_TURRET))
    {
        if (const unsigned int notify = WeaponFiredNotify())
            Scr_NotifyNum(SCRIPTINSTANCE_CLIENT, number, 0, notify, 0);
        // Limited to the first local client, so the vehicle's fire handling is not repeated when
        // several clients process the same event.
        if (localClientNum == 0)
            CG_VehicleFire(cent, tagName);
    }

    const bool playerUsingVehicleWeapon =
        eType == ET_VEHICLE && (ps->eFlags & EFLAGS_VEHICLE) && ps->viewlocked_entNum == number;
    if (playerUsingVehicleWeapon)
    {
        // The eight gunner events map onto four seats, two events each. The sixth event has offset
        // 5, and 5 % 4 = 1 matches vehiclePos 2. Position 0 is matched with the plain fire event
        // instead.
        if (IsGunnerEvent(event) && (event - EV_FIRE_GUNNER_1) % 4 == ps->vehiclePos - 1)
            isLocalPlayer = true;
        else if (event == EV_FIRE_WEAPON && ps->vehiclePos == 0)
            isLocalPlayer = true;
    }

    // The viewed player's own shot gets no flash from here. A turret user does, although isPlayer
    // is already set, which is why the turret is tested separately.
    if ((!isPlayer || playerUsingTurret) && eType < ET_EVENTS)
        WeaponFlash(localClientNum, number, static_cast<int>(weapon), playerUsingTurret, tagName);

    DObj_s* obj;
    const cpose_t* pose;
    // The object and the pose must come from the same model, or the tag would be placed with the
    // wrong transform. For others the object may be null, and FireOrigin then falls back to the
    // trajectory.
    if (isPlayer)
    {
        obj = weapInfo->viewModelDObj;
        pose = &cgameGlob->viewModelPose;
    }
    else
    {
        obj = Com_GetClientDObj(number, localClientNum);
        pose = &cent->pose;
    }
    if (eType == ET_MG42 && isPlayer)
        isLocalPlayer = true;
    float origin[3];
    float axis[3][3];
    FireOrigin(cgameGlob, cent, pose, obj, tagName, origin, axis);

    SndEntHandle handle = ShooterHandle(localClientNum, cgameGlob, cent);
    // axis[0] is the forward direction of the shot. Both flags have their final values by now.
    Snd_WeaponFireSingle(localClientNum, handle, weapon, isPlayer, isLocalPlayer,
                         event == EV_FIRE_WEAPON_LASTSHOT, origin, axis[0], tagName);

    if ((eType == ET_ACTOR || eType == ET_PLAYER) && weapDef && !weapDef->silenced &&
        weapDef->weapType != WEAPTYPE_GRENADE && weapDef->weapType != WEAPTYPE_MINE)
        CG_CompassAddWeaponPingInfo(localClientNum, cent, origin, 200);

    // Bolt-action weapons get no brass from the fire event itself.
    if (!weapDef || !weapDef->bBoltAction)
        CG_EjectWeaponBrass(localClientNum, &cent->nextState, event);
    if (!weapDef)
        return;

    if (playerUsingTurret || playerUsingVehicleWeapon || eType == ET_PLAYER)
    {
        // A turret names its user in otherEntityNum, while vehicles and players carry the client
        // number. Comparing it with ps keeps other people's shots from shaking this player's
        // controller.
        const int rumbler = playerUsingTurret ? cent->nextState.otherEntityNum : cent->nextState.clientNum;
        if (DvarOn(wii_rumble, false) && rumbler == ps->clientNum && weapDef->fireRumble)
        {
            if (const char* name = Wii_GetWeaponRumble(weapDef))
                CG_PlayRumbleOnClient(localClientNum, name);
        }
    }

    if (isPlayer || cent->pose.eType == ET_PLAYER || cent->pose.eType == ET_ACTOR)
        NotifyFoliage(cent, weapDef);
}

// A shorter path than CG_FireWeapon: the shooter is taken to be the local player throughout, so
// the origin comes from the view model and both sound flags are true. Recoil, flash and brass have
// no step here.
void CG_FireWeaponBuddy(int localClientNum, centity_s* cent, int event, unsigned int tagName, int weaponArg,
                        const playerState_s* ps)
{
    // Looked up by name on each call; if the dvar does not exist, the buddy counts as inactive.
    if (!DvarOn(Dvar_FindVar("wii_buddyActive"), false))
        return;
    cg_s* cgameGlob = &cgArray[localClientNum];
    unsigned int weapon = static_cast<unsigned int>(weaponArg);
    // The fallback is the predicted player's buddy weapon, not the entity's weapon as in
    // CG_FireWeapon.
    if (!weapon)
        weapon = static_cast<unsigned int>(cgameGlob->predictedPlayerState.weapon_buddy);
    if (!weapon)
        return;
    WeaponDef* weapDef = CheckedWeapon(weapon, "\x15"
                                               "CG_FireWeaponBuddy: weapon >= BG_GetNumWeapons()");
    if (!weapDef)
        return;
    weaponInfo_s* weapInfo = &cg_weaponsArray[localClientNum][weapon];

    if (DvarOn(sv_clientSideBullets, true) && weapDef)
        DrawBulletImpacts_Buddy(localClientNum, cent, weapDef, tagName, ps, static_cast<int>(weapon), event,
                                true);

    float origin[3];
    float axis[3][3];
    FireOrigin(cgameGlob, cent, &cgameGlob->viewModelPose, weapInfo->viewModelDObj, tagName, origin, axis);

    SndEntHandle handle = ShooterHandle(localClientNum, cgameGlob, cent);
    Snd_WeaponFireSingle(localClientNum, handle, weapon, true, true, event == EV_FIRE_WEAPON_LASTSHOT_BUDDY,
                         origin, axis[0], tagName);

    if (cent->nextState.eType == ET_PLAYER && !weapDef->silenced && weapDef->weapType != WEAPTYPE_GRENADE &&
        weapDef->weapType != WEAPTYPE_MINE)
        CG_CompassAddWeaponPingInfo(localClientNum, cent, origin, 200);

    if (DvarOn(wii_rumble, false) && cent->nextState.clientNum == ps->clientNum && weapDef->fireRumble)
    {
        if (const char* name = Wii_GetWeaponRumble(weapDef))
            CG_PlayBuddyRumbleOnClient(localClientNum, name);
    }

    NotifyFoliage(cent, weapDef);
}

// Works out for itself whether the shooter is the viewed player, so a turret user, whom
// CG_FireWeapon treats as the player, still gets the world effect here.
void CG_EjectWeaponBrass(int localClientNum, const entityState_s* ent, int event)
{
    if (!DvarOn(cg_brass, true) || ent->eType >= ET_EVENTS || !ent->weapon)
        return;
    const WeaponDef* weapDef =
        CheckedWeapon(ent->weapon, "\x15"
                                   "CG_EjectWeaponBrass: ent->weapon >= BG_GetNumWeapons()");
    if (!weapDef)
        return;
    const bool isPlayer = CG_IsViewedPlayer(&cgArray[localClientNum], ent->number);
    const FxEffectDef* effect;
    // The last-shot effects are used only when the weapon has both the view and the world one;
    // with just one of them, the last round ejects the ordinary shell.
    if (weapDef->viewLastShotEjectEffect && weapDef->worldLastShotEjectEffect &&
        event == EV_FIRE_WEAPON_LASTSHOT)
        effect = isPlayer ? weapDef->viewLastShotEjectEffect : weapDef->worldLastShotEjectEffect;
    else
        effect = isPlayer ? weapDef->viewShellEjectEffect : weapDef->worldShellEjectEffect;
    if (!effect)
        return;
    // The effect is bolted to the brass tag of the model that is seen: the view weapon for the
    // viewed player, else the entity in the world. The handle must match the effect chosen above.
    const int handle = isPlayer ? CG_WeaponDObjHandle(ent->weapon) : ent->number;
    CG_PlayBoltedEffect(localClientNum, effect, handle, scr_const.tag_brass);
}

// The level goes by class, then by fire type, then by the time between shots: 110 and up gives 3,
// 100 to 109 gives 2, 80 to 99 gives 1, and anything shorter gives 0. Null means the weapon class
// has no rumble.
const char* Wii_GetWeaponRumble(const WeaponDef* weapDef)
{
    // Shared by every weapon: the fastest automatics rumble on every other shot only.
    static bool playRumble;
    int rumbleLevel;
    if (weapDef->weapClass == WEAPCLASS_ROCKETLAUNCHER)
        rumbleLevel = 8;
    else if (weapDef->fireType == WEAPON_FIRETYPE_SINGLESHOT)
    {
        if (weapDef->weapClass == WEAPCLASS_RIFLE)
            rumbleLevel = 4;
        else if (weapDef->weapClass == WEAPCLASS_SPREAD)
            rumbleLevel = 7;
        else
            rumbleLevel = 2;
    }
    else if (weapDef->iFireTime >= 110)
        rumbleLevel = 3;
    else if (weapDef->iFireTime >= 100)
        rumbleLevel = 2;
    else if (weapDef->iFireTime >= 80)
        rumbleLevel = 1;
    else
    {
        // Flipped before the test, so the first such shot rumbles and the second does not.
        playRumble = !playRumble;
        if (!playRumble)
            return "";
        rumbleLevel = 0;
    }
    if (weapDef->weapClass == WEAPCLASS_GAS || weapDef->weapClass == WEAPCLASS_GRENADE ||
        weapDef->weapClass == WEAPCLASS_ITEM)
        return nullptr;
    static char name[32];
    // The buffer is static and rewritten by later calls, so the result must be used or copied
    // before the next one.
    snprintf(name, sizeof(name), "wii_rumble_%i", rumbleLevel);
    return name;
}

// Spawns the projectile model as a client-side dynamic object, for the first local client only, so
// it is not created once per screen. A weapon number out of range is quietly ignored here instead
// of raising an error.
void CG_MolotovFloat(int localClientNum, centity_s* cent, const entityState_s* es)
{
    if (localClientNum != 0 || !es->weapon || es->weapon >= BG_GetNumWeapons())
        return;
    const WeaponDef* weapDef = BG_GetWeaponDef(es->weapon);
    if (!weapDef || !weapDef->projectileModel)
        return;
    // Starts 5 units above the entity's position, with the entity's own orientation; the
    // trajectory's base and velocity are passed on for the motion.
    float origin[3] = {cent->pose.origin[0], cent->pose.origin[1], cent->pose.origin[2] + 5.0f};
    float axis[3][3];
    AnglesToAxis(cent->pose.angles, axis);
    CG_DestructibleSpawnDynEnt(weapDef->projectileModel, origin, axis, es->lerp.pos.trBase,
                               es->lerp.pos.trDelta, MOD_BURNED, false);
}
