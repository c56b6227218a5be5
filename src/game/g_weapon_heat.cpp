// Weapon heat per heat slot, the heat of the turret or vehicle gun a player mans, and the flamethrower's
// flame source with the bad place that keeps friendly soldiers out of its stream.
#include "game/g_weapon.h"

#include "game/g_entity.h"
#include "game/g_fire.h"
#include "game/g_main.h"

#include "ai/ai_turret.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "core/q_angles.h"
#include "effects/fx_flame.h"
#include "vehicle/veh_info.h"
#include "vehicle/veh_scr_vehicle.h"

#include <cmath>

namespace
{
constexpr float HEAT_MAX = 100.0f;
constexpr int FULLY_UNDER_WATER = 3;
constexpr int BAD_ARC_INTERVAL = 125; // ms
constexpr float BAD_ARC_RADIUS = 480.0f;
constexpr float BAD_ARC_HALF_WIDTH = 20.0f; // degrees either side of the yaw
constexpr float BAD_ARC_MAX_PITCH = 50.0f;  // aiming further down lays no bad place
constexpr int BAD_ARC_DURATION = 250;       // ms
constexpr int BAD_ARC_TEAMS = 14;

// Heat units gained or lost at rate (units per second) over frametime ms.
float Heat(float rate, int frametime)
{
    // The division by 1000 turns milliseconds into seconds: a rate of 20 over 50 ms gives 1 unit.
    return rate * static_cast<float>(frametime) / 1000.0f;
}

// Heat belongs to the slot, not the weapon, so weapons with the same iHeatIndex share it. Gain
// comes before cooling, which lets a weapon that cools while firing do both in one frame.
void HeatWeaponSlot(playerState_s* ps, unsigned int weapon, const WeaponDef* def, int frametime)
{
    const int h = def->iHeatIndex;
    if (h < 0 || h >= MAX_HEAT_INDEX)
        return;
    // A player fully under water counts as not firing, so his weapon cools even in the firing
    // state.
    const bool firing =
        ps->weaponstate == WEAPON_FIRING && ps->weapon == weapon && ps->waterlevel < FULLY_UNDER_WATER;
    if (firing)
    {
        ps->heatpercent[h] += Heat(def->overheatRate, frametime);
        if (ps->heatpercent[h] >= HEAT_MAX)
        {
            ps->overheating[h] = true;
            ps->heatpercent[h] = HEAT_MAX;
        }
    }
    // Leaving here skips the cooling and the release from overheating. With coolWhileFiring the
    // two rates combine: 30 gained and 10 lost make 20 a second.
    if (firing && !def->coolWhileFiring)
        return;
    ps->heatpercent[h] -= Heat(def->cooldownRate, frametime);
    if (ps->heatpercent[h] < 0.0f)
        ps->heatpercent[h] = 0.0f;
    // The flag is set at 100 and cleared only at overheatEndVal; with an end value of 60 the
    // weapon stays overheated all the way from 100 down to 60.
    if (ps->heatpercent[h] <= def->overheatEndVal)
        ps->overheating[h] = false;
}

// This only adds heat, and only while the turret itself has its firing flag set; nothing is cooled
// here.
void HeatMannedTurret(const playerState_s* ps, int frametime)
{
    if (ps->viewlocked_entNum < 0 || ps->viewlocked_entNum >= MAX_GENTITIES)
        return;
    const gentity_s* turret = &g_entities[ps->viewlocked_entNum];
    const WeaponDef* def = BG_GetWeaponDef(turret->s.weapon);
    TurretInfo* info = turret->pTurretInfo;
    if (!def || !info || !def->overheatWeapon || !(turret->s.lerp.eFlags & EF_FIRING))
        return;
    info->heatVal += Heat(def->overheatRate, frametime);
    if (info->heatVal >= HEAT_MAX)
    {
        info->overheating = 1;
        info->heatVal = HEAT_MAX;
    }
}

// Copies the vehicle gun's heat into the player's slot and computes none of its own. It runs after
// the weapon loop, so it replaces what the loop left in that slot.
void MirrorGunnerTurret(playerState_s* ps)
{
    const int seat = ps->vehiclePos;
    if (seat < 1 || seat > VEH_GUNNER_COUNT || ps->viewlocked_entNum < 0 ||
        ps->viewlocked_entNum >= MAX_GENTITIES)
        return;
    const scr_vehicle_s* vehicle = g_entities[ps->viewlocked_entNum].scr_vehicle;
    if (!vehicle)
        return;
    const vehicle_info_t* info = VEH_GetVehicleInfo(vehicle->infoIdx);
    if (!info)
        return;
    // Gunner seats count from 1 and the arrays from 0: seat 1 reads entry 0. A weapon index of 0
    // means the seat has no gun.
    const unsigned int weapon = info->gunnerWeaponIndex[seat - 1];
    const WeaponDef* def = weapon ? BG_GetWeaponDef(weapon) : nullptr;
    if (!def || !def->overheatWeapon)
        return;
    const int h = def->iHeatIndex;
    if (h < 0 || h >= MAX_HEAT_INDEX)
        return;
    ps->overheating[h] = vehicle->gunnerTurrets[seat - 1].overheating != 0;
    ps->heatpercent[h] = vehicle->gunnerTurrets[seat - 1].heatVal;
}

void UpdateFlameSource(gentity_s* ent, const weaponParms* wp, bool firing)
{
    const WeaponDef* def = wp->weapDef;
    flameWeaponConfig_t config{};
    // The source is updated when not firing as well, which is how a stopped stream is reported for
    // this entity number.
    config.bIsFiring = firing;
    config.bFireWhileIdle = false;
    for (int k = 0; k < 3; ++k)
    {
        config.origin[k] = wp->muzzleTrace[k];
        config.entityOrigin[k] = ent->r.currentOrigin[k];
    }
    const float axis[3][3] = {{wp->forward[0], wp->forward[1], wp->forward[2]},
                              {wp->right[0], wp->right[1], wp->right[2]},
                              {wp->up[0], wp->up[1], wp->up[2]}};
    AxisToAngles(axis, config.angle);
    config.strength = 1.0f;
    config.thickness = 1.0f;
    config.burnRate = 1.0f;
    config.fTable = def->flameTableThirdPersonPtr;
    config.damage = def->damage;
    config.damageDuration = def->damageDuration;
    config.damageInterval = def->damageInterval;
    SV_Flame_Update_Source(ent->s.number, &config, G_GetTime());
}

// Brings an angle into the range from -180 up to but not including 180: 270 becomes -90. fmod
// keeps the sign of its input, so -190 first gives -10 and needs the added 360 to end at 170.
float Normalize180(float angle)
{
    float a = std::fmod(angle + 180.0f, 360.0f);
    if (a < 0.0f)
        a += 360.0f;
    return a - 180.0f;
}
} // namespace

void Weapon_Overheat_Update(gentity_s* ent)
{
    playerState_s* ps = &ent->client->ps;
    int frametime = level.time - level.previousTime;
    if (frametime < 0)
        frametime = 0;

    const unsigned int count = BG_GetNumWeapons();
    if (count > 1)
    {
        // The walk starts at the held weapon and wraps past the end to 1: with a count of 5 and
        // weapon 3 held it visits 3, 4, 1, 2. A start outside 1 to count - 1 would never be met
        // again and the loop would not end.
        const unsigned int start = ps->weapon >= 1 && ps->weapon < count ? ps->weapon : 1;
        unsigned int weapon = start;
        do
        {
            const WeaponDef* def = BG_GetWeaponDef(weapon);
            if (def && def->overheatWeapon && BG_PlayerHasWeapon(ps, weapon))
                HeatWeaponSlot(ps, weapon, def, frametime);
            weapon = weapon + 1 < count ? weapon + 1 : 1;
        } while (weapon != start);
    }

    // The turret flag is tested first, so a player with both flags set is handled as a turret
    // user.
    if (ps->eFlags & EF_TURRET_ACTIVE)
        HeatMannedTurret(ps, frametime);
    else if (ps->eFlags & EF_VEHICLE_ACTIVE)
        MirrorGunnerTurret(ps);
}

void Weapon_Flamethrower_UpdateSound(bool isFiring, gentity_s* ent, weaponParms* wp) {}

void Weapon_Flamethrower_Update(gentity_s* ent, weaponParms* wp)
{
    bool firing;
    // Entity 0 is the host, judged by his player state, where manning a turret or being under
    // water stops the flame. Other entities have only their entity flag read.
    if (ent->s.number == 0)
    {
        const playerState_s& ps = ent->client->ps;
        firing =
            (ps.eFlags & EF_FIRING) && !(ps.eFlags & EF_TURRET_ACTIVE) && ps.waterlevel < FULLY_UNDER_WATER;
    }
    else
    {
        firing = (ent->s.lerp.eFlags & EF_FIRING) != 0;
    }
    UpdateFlameSource(ent, wp, firing);
    Weapon_Flamethrower_UpdateSound(firing, ent, wp);
}

void Weapon_Flamethrower_Fire(gentity_s* ent, weaponParms* wp)
{
    gclient_s* client = ent->client;
    bool firing = true;
    if (client)
    {
        firing = (client->ps.eFlags & EF_FIRING) && !(client->ps.eFlags & EF_TURRET_ACTIVE);
    }
    else
    {
        // An entity without a client has the flag raised here, and Weapon_Flamethrower_Update
        // later reads it to keep the flame going.
        ent->s.lerp.eFlags |= EF_FIRING;
    }
    UpdateFlameSource(ent, wp, firing);

    // The flame source is refreshed on every call, but the steps below run only when more than 125
    // ms have passed since the last bad place.
    if (!client || !firing || level.time - client->lastBadArcCreateTime <= BAD_ARC_INTERVAL)
        return;
    BG_SetWeaponUsed(client->ps.clientNum, BG_GetWeaponIndex(wp->weapDef));
    // Positive pitch points down; normalizing turns 350 into -10, so aiming slightly up is not
    // mistaken for steeply down. Leaving here keeps the old creation time, so the next call may
    // try again at once.
    if (Normalize180(ent->s.lerp.apos.trBase[0]) >= BAD_ARC_MAX_PITCH)
        return;
    const float yaw = ent->s.lerp.apos.trBase[1];
    badplace_arc_t arc{};
    for (int k = 0; k < 3; ++k)
        arc.origin[k] = ent->s.lerp.pos.trBase[k];
    arc.radius = BAD_ARC_RADIUS;
    const flameTable* table = wp->weapDef->flameTableThirdPersonPtr;
    arc.halfheight = table ? 0.5f * table->flameVar_streamChunkMaxSize : 0.0f;
    // The arc is 40 degrees wide in all: a yaw of 90 covers 70 to 110.
    arc.angle0 = yaw - BAD_ARC_HALF_WIDTH;
    arc.angle1 = yaw + BAD_ARC_HALF_WIDTH;
    client->lastBadArcCreateTime = level.time;
    // Each bad place lasts 250 ms, twice the interval between them, so they overlap while the
    // stream goes on.
    Path_MakeLimitedDepthArcBadPlace(0, BAD_ARC_DURATION, BAD_ARC_TEAMS, &arc);
}
