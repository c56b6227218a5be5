// The client's weapon list and weapon queries: the weapons registered in the order of the server's list,
// the weapon of a turret or vehicle seat in use, the scope overlay and the turn-rate caps.
#include "hud/cg_weapon_list.h"

#include "anim/xanim_copy.h"
#include "bgame/bg_dvars.h"
#include "bgame/bg_player.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_event.h"
#include "cgame/cg_local.h"
#include "cgame/cg_media.h"
#include "cgame/cg_predict.h"
#include "client/cl_local.h"
#include "client/cl_parse.h"
#include "core/com_print.h"
#include "core/dvar.h"
#include "core/q_shared.h"
#include "game/g_configstring_index.h"
#include "vehicle/veh_info.h"

namespace
{
// Both caps start from and recover to the free value and stop at the firing values while the
// weapon is fired. The step is a factor per call of StepFlamethrowerCaps, not per unit of time, so
// the pace of the change follows how often CG_ApplyWeaponTurnRateCap runs.
constexpr float FLAME_CAP_FREE = 1000.0f;
constexpr float FLAME_YAW_CAP_FIRING = 50.0f;
constexpr float FLAME_PITCH_CAP_FIRING = 30.0f;
constexpr float FLAME_CAP_STEP = 1.5f;
constexpr float TIGHTER_YAW_CAP = 50.0f;

// The vehicle the player's view is locked to, and its definition; null when either is missing.
const centity_s* LockedEntity(const playerState_s* ps, int localClientNum)
{
    // The entity number serves as an index, so both ends are checked: negative numbers and
    // CG_MAX_ENTITIES itself give null. This does not look at the viewlocked field; the turret
    // query tests that itself before it comes here.
    if (ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= CG_MAX_ENTITIES)
        return nullptr;
    return CG_EntityByNumber(localClientNum, ps->viewlocked_entNum);
}

const vehicle_info_t* VehicleInfoOf(const centity_s* vehicle)
{
    // Only the low 16 bits of the field hold the type, and they are signed: 0xFFFF becomes -1, not
    // 65535.
    return CG_GetVehicleInfo(static_cast<short>(vehicle->nextState.un2.vehicleState.vehicleType & 0xFFFF));
}

// A weapon index from a snapshot may name no registered weapon: it has no definition.
const WeaponDef* DefinitionOf(int weapon)
{
    // The sign is tested before the cast, since -1 would otherwise turn into a huge unsigned
    // index.
    return weapon < 0 ? nullptr : BG_GetWeaponDef(static_cast<unsigned int>(weapon));
}

// The flamethrower's caps ease off while it fires and recover while it does not.
void StepFlamethrowerCaps(cg_s* cg, bool firing)
{
    // Firing from the free value gives a yaw cap of 1000, 666.7, 444.4 and so on; the eighth call
    // would pass below 50 and is held there. The pitch cap needs nine calls to reach 30.
    if (firing)
    {
        if (cg->flamethrowerYawCap > FLAME_YAW_CAP_FIRING)
        {
            const float eased = cg->flamethrowerYawCap / FLAME_CAP_STEP;
            cg->flamethrowerYawCap = eased > FLAME_YAW_CAP_FIRING ? eased : FLAME_YAW_CAP_FIRING;
        }
        if (cg->flamethrowerPitchCap > FLAME_PITCH_CAP_FIRING)
        {
            const float eased = cg->flamethrowerPitchCap / FLAME_CAP_STEP;
            cg->flamethrowerPitchCap = eased > FLAME_PITCH_CAP_FIRING ? eased : FLAME_PITCH_CAP_FIRING;
        }
        return;
    }
    // Growth is by multiplication, so a cap of 0 would stay 0 for good. The caller replaces zeros
    // with the free value first. From 50 the yaw cap runs 75, 112.5 and so on until it is held at
    // 1000.
    if (cg->flamethrowerYawCap < FLAME_CAP_FREE)
    {
        const float grown = cg->flamethrowerYawCap * FLAME_CAP_STEP;
        cg->flamethrowerYawCap = grown < FLAME_CAP_FREE ? grown : FLAME_CAP_FREE;
    }
    if (cg->flamethrowerPitchCap < FLAME_CAP_FREE)
    {
        const float grown = cg->flamethrowerPitchCap * FLAME_CAP_STEP;
        cg->flamethrowerPitchCap = grown < FLAME_CAP_FREE ? grown : FLAME_CAP_FREE;
    }
}
} // namespace

void ParseWeaponDefFiles(const char** names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The lookup by name is expected to hand out the next free index, which ties the list's
        // order to the numbering. Snapshots carry bare weapon numbers that go straight to
        // BG_GetWeaponDef, so a shifted index would give the wrong definition; a mismatch
        // therefore drops the level.
        if (BG_GetWeaponIndexForName(names[i], nullptr) != static_cast<unsigned int>(i + 1))
            Com_Error(ERR_DROP, PLAIN_TEXT "Weapon index mismatch for '%s'", names[i]);
    }
}

// Splits a local copy of the config string in place: blanks become terminators and names[] points
// into the buffer, so the pointers hold only until this method returns. "a  b" gives "a" and "b",
// which must become weapons 1 and 2.
void CG_SetupWeaponDef(int localClientNum)
{
    char buffer[CG_WEAPON_LIST_CHARS];
    const char* names[CG_WEAPON_LIST_NAMES];
    I_strncpyz(buffer, CL_GetConfigString(localClientNum, CS_WEAPONS), sizeof(buffer));
    // Names are separated by blanks; a run of blanks starts no empty name, a leading blank does.
    int count = 0;
    names[count++] = buffer;
    for (char* c = buffer; *c && count < CG_WEAPON_LIST_NAMES; ++c)
    {
        if (*c != ' ')
            continue;
        *c = '\0';
        if (c[1] && c[1] != ' ')
            names[count++] = c + 1;
    }
    // The last name ends at the first blank after it even when the list is full.
    for (char* c = const_cast<char*>(names[count - 1]); *c; ++c)
        if (*c == ' ')
        {
            *c = '\0';
            break;
        }
    ParseWeaponDefFiles(names, count);
}

// Reads the predicted state of the local client. Both the turret flag and the view lock must be
// set; otherwise, or with no entity behind the lock, the result is 0, which callers take as no
// turret weapon.
int CG_PlayerTurretWeaponIdx(int localClientNum)
{
    const playerState_s* ps = &cgArray[localClientNum].predictedPlayerState;
    if (!(ps->eFlags & EF_TURRET_ACTIVE) || !ps->viewlocked)
        return 0;
    const centity_s* turret = LockedEntity(ps, localClientNum);
    return turret ? turret->nextState.weapon : 0;
}

int CG_GetPlayerVehicleWeapon(const playerState_s* ps, int localClientNum)
{
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        return 0;
    const centity_s* vehicle = LockedEntity(ps, localClientNum);
    if (!vehicle)
        return 0;
    // Seat 0 uses the weapon of the vehicle entity itself. Seats 1 to VEH_GUNNER_COUNT read the
    // definition's table, which counts from 0: seat 1 reads gunnerWeaponIndex[0].
    if (ps->vehiclePos == 0)
        return vehicle->nextState.weapon;
    if (ps->vehiclePos < 1 || ps->vehiclePos > VEH_GUNNER_COUNT)
        return 0;
    const vehicle_info_t* info = VehicleInfoOf(vehicle);
    return info ? info->gunnerWeaponIndex[ps->vehiclePos - 1] : 0;
}

int CG_GetPlayerWeapon(const playerState_s* ps, int localClientNum)
{
    // The vehicle flag is tested first and wins when both flags are set. A 0 from either query, as
    // for a passenger, falls back to the weapon of the view model, so a rider without a mounted
    // weapon still gets the one in hand.
    int weapon = 0;
    if (ps->eFlags & EF_VEHICLE_ACTIVE)
        weapon = CG_GetPlayerVehicleWeapon(ps, localClientNum);
    else if (ps->eFlags & EF_TURRET_ACTIVE)
        weapon = CG_PlayerTurretWeaponIdx(localClientNum);
    return weapon ? weapon : BG_GetViewmodelWeaponIndex(ps);
}

bool CG_PlayerUsingScopedTurret(int localClientNum)
{
    const WeaponDef* def = DefinitionOf(CG_PlayerTurretWeaponIdx(localClientNum));
    return CG_PlayerTurretWeaponIdx(localClientNum) != 0 && def && def->overlayMaterial;
}

bool CG_ScopeIsOverlayed(int localClientNum)
{
    if (clientUIActives[0].connectionState < CA_ACTIVE)
        return false;
    if (CG_PlayerUsingScopedTurret(localClientNum))
        return true;
    // Only the yes or no answer matters here; the zoom is an output the call needs and is dropped.
    float zoom;
    return CG_GetWeapReticleZoom(&cgArray[localClientNum], &zoom);
}

void CG_ApplyWeaponTurnRateCap(int localClientNum)
{
    // A nonzero yaw cap below 50 is already tight, so nothing is added and the flamethrower's caps
    // do not move in this call either. Zero counts as no cap and goes on.
    const float yawCap = clients[localClientNum].cgameMaxYawSpeed;
    if (yawCap != 0.0f && yawCap < TIGHTER_YAW_CAP)
        return;
    cg_s* cg = &cgArray[localClientNum];
    if (cg->flamethrowerYawCap == 0.0f)
        cg->flamethrowerYawCap = FLAME_CAP_FREE;
    if (cg->flamethrowerPitchCap == 0.0f)
        cg->flamethrowerPitchCap = FLAME_CAP_FREE;
    const playerState_s* ps = &cg->predictedPlayerState;
    const WeaponDef* def = DefinitionOf(CG_GetPlayerWeapon(ps, localClientNum));
    if (!def)
        return;
    if (def->weapClass == WEAPCLASS_GAS)
    {
        // The flamethrower's caps are kept as values; nothing limits the view's turn by them.
        StepFlamethrowerCaps(cg, (ps->eFlags & EF_FIRING) != 0);
        return;
    }
    if (!(ps->eFlags & EF_VEHICLE_ACTIVE))
        return;
    // With the lock on, seat 0 turns at the turret's own rate on both axes. The return stands
    // outside the check for info, so the weapon's turn speeds are not used as a substitute when
    // the definition is missing.
    if (vehLockTurretToPlayerView && vehLockTurretToPlayerView->current.enabled && ps->vehiclePos == 0)
    {
        const centity_s* vehicle = LockedEntity(ps, localClientNum);
        const vehicle_info_t* info = vehicle ? VehicleInfoOf(vehicle) : nullptr;
        if (info)
            CL_CapTurnRate(localClientNum, info->turretRotRate, info->turretRotRate);
        return;
    }
    // Both speeds must be set; a definition with only one of them nonzero adds no cap.
    if (def->maxTurnSpeed[0] != 0.0f && def->maxTurnSpeed[1] != 0.0f)
        CL_CapTurnRate(localClientNum, def->maxTurnSpeed[0], def->maxTurnSpeed[1]);
}

void CG_DisplayViewmodelAnim(int localClientNum)
{
    const int weapon = BG_GetViewmodelWeaponIndex(&cgArray[localClientNum].predictedPlayerState);
    // Index 0 means no weapon, and the upper bound keeps the index inside the client's row of
    // cg_weaponsArray.
    if (weapon <= 0 || weapon >= CG_MAX_WEAPON_INFOS)
        return;
    if (const DObj_s* obj = cg_weaponsArray[localClientNum][weapon].viewModelDObj)
        DObjDisplayAnim(obj, "");
}
