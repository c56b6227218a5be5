// A player's shot on the server: the aim of the shot from the view and the gun, its spread, and the
// routine of the weapon's type; the same aim for vehicles, turrets and soldiers.
#include "game/g_weapon.h"

#include "game/g_antilag.h"
#include "game/g_bullet.h"
#include "game/g_client.h"
#include "game/g_client_services.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_scr_entity.h"
#include "game/g_targets.h"
#include "game/g_weapon_launch.h"

#include "ai/ai_actor.h"
#include "bgame/bg_public.h"
#include "bgame/bg_weapons.h"
#include "bgame/bg_weapons_def.h"
#include "cgame/cg_local.h"
#include "core/call_trace.h"
#include "core/com_print.h"
#include "core/q_angles.h"
#include "core/q_shared.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "vehicle/veh_scr_vehicle.h"

namespace
{
// The firing is the turret's or the vehicle's own while the player mans it.
bool ManningActiveGun(const gentity_s* ent)
{
    // The entity must have a client. The flag alone is not enough: ent->active has to be set as
    // well for the player's own shot to be held back.
    return (ent->client->ps.eFlags & (EF_TURRET_ACTIVE | EF_VEHICLE_ACTIVE)) && ent->active;
}

void NotifyWeaponFired(gentity_s* ent)
{
    const unsigned int notify = SL_GetString("weapon_fired", 0, SCRIPTINSTANCE_SERVER);
    struct Release
    {
        unsigned int value;
        // Gives the reference back when the function ends, after Scr_Notify has used the string.
        ~Release() { SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), 0);
}

// The trip through angles leaves the three vectors in the form AngleVectors gives a player's aim,
// so wp follows one convention whoever shoots.
void AimFromMatrix(const float (*mat)[3], weaponParms* wp)
{
    float angles[3];
    AxisToAngles(mat, angles);
    AngleVectors(angles, wp->forward, wp->right, wp->up);
}

float Lerp(float from, float to, float frac)
{
    // The fraction is not clamped: from 2 to 6 at 0.25 gives 3, and a fraction above 1 runs past
    // the end.
    return from + frac * (to - from);
}
} // namespace

// Fills the aim vectors and the muzzle position but leaves wp->weapDef to the caller. The kinds
// are tried in order: client, vehicle, turret; whatever is left is taken to be an actor and must
// have one.
void G_CalcMuzzlePoints(const gentity_s* ent, weaponParms* wp)
{
    if (const gclient_s* client = ent->client)
    {
        float angles[3] = {client->ps.viewangles[0], client->ps.viewangles[1], client->ps.viewangles[2]};
        // On foot the shot follows the gun, whose pitch and yaw are kept apart from the view's; in
        // an active vehicle it follows the view. The roll is the view's in both cases.
        if (!(client->ps.eFlags & EF_VEHICLE_ACTIVE))
        {
            angles[0] = client->fGunPitch;
            angles[1] = client->fGunYaw;
        }
        AngleVectors(angles, wp->forward, wp->right, wp->up);
        G_GetPlayerViewOrigin(&client->ps, wp->muzzleTrace);
        // The gun's offsets are added along the world axes, on top of the eye position just
        // written.
        wp->muzzleTrace[0] += client->fGunXOfs;
        wp->muzzleTrace[1] += client->fGunYOfs;
        wp->muzzleTrace[2] += client->fGunZOfs;
        return;
    }
    float mat[4][3];
    if (const scr_vehicle_s* vehicle = ent->scr_vehicle)
    {
        const int barrel = vehicle->boneIndex.barrel;
        // A vehicle without the bone raises a script error, and wp gets neither a position nor a
        // direction.
        if (barrel < 0)
        {
            Scr_Error(va("No tag_barrel for [%s]\n",
                         SL_ConvertToStringSafe(ent->targetname, SCRIPTINSTANCE_SERVER)),
                      false);
            return;
        }
        G_DObjGetWorldBoneIndexPos(ent, barrel, wp->muzzleTrace);
        G_DObjGetWorldBoneIndexMatrix(ent, barrel, mat);
        AimFromMatrix(mat, wp);
        return;
    }
    if (ent->pTurretInfo)
    {
        const unsigned int flash = SL_FindString("tag_flash", SCRIPTINSTANCE_SERVER);
        G_DObjGetWorldTagPos_CheckTagExists(ent, flash, wp->muzzleTrace);
        G_DObjGetWorldTagMatrix(ent, flash, mat);
        AimFromMatrix(mat, wp);
        return;
    }
    Actor_FillWeaponParms(ent->actor, wp);
}

void G_CalcMuzzlePoints_Buddy(const gentity_s* ent, weaponParms* wp)
{
    gclient_s* client = ent->client;
    if (!client)
        return;
    // The buddy's aim is read from the first client game state, not from the player state, and
    // falls back to zero angles without one. The angles used are then stored on the client, so
    // both agree.
    const float pitch = cgArray ? cgArray[0].gunPitch_buddy : 0.0f;
    const float yaw = cgArray ? cgArray[0].gunYaw_buddy : 0.0f;
    const float angles[3] = {pitch, yaw, 0.0f};
    AngleVectors(angles, wp->forward, wp->right, wp->up);
    G_GetPlayerViewOrigin(&client->ps, wp->muzzleTrace);
    client->fGunPitch_buddy = pitch;
    client->fGunYaw_buddy = yaw;
}

void Update_BuddyServerAngles(gentity_s* ent)
{
    // Unlike G_CalcMuzzlePoints_Buddy, this keeps the last angles when there is no client game
    // state instead of setting them to zero.
    if (!ent->client || !cgArray)
        return;
    ent->client->fGunPitch_buddy = cgArray[0].gunPitch_buddy;
    ent->client->fGunYaw_buddy = cgArray[0].gunYaw_buddy;
}

void FireWeapon(gentity_s* ent, int gametime)
{
    COM_TRACE_CALL();
    if (ManningActiveGun(ent))
        return;
    // Scripts are told before the weapon is looked up, so the notify goes out even when there is
    // no definition and nothing is fired.
    NotifyWeaponFired(ent);
    gclient_s* client = ent->client;
    const unsigned int weapon = ent->s.weapon;
    weaponParms wp{};
    wp.weapDef = BG_GetWeaponDef(weapon);
    if (!wp.weapDef)
        return;
    G_CalcMuzzlePoints(ent, &wp);

    float minSpread = 0.0f;
    float maxSpread = 0.0f;
    BG_GetSpreadForWeapon(&client->ps, wp.weapDef, &minSpread, &maxSpread);
    const float scale = client->currentAimSpreadScale;
    // Only a weapon fully at the eye swaps the lower bound for the aimed spread; at 0.9 the hip
    // minimum still holds. With a minimum of 2, a maximum of 6 and a scale of 0.5 the spread is 4;
    // with an aimed spread of 0 it is 3.
    const float spread = client->ps.fWeaponPosFrac == 1.0f ? Lerp(wp.weapDef->fAdsSpread, maxSpread, scale)
                                                           : Lerp(minSpread, maxSpread, scale);

    if (wp.weapDef->weapType != WEAPTYPE_GRENADE)
        BG_SetWeaponUsed(client->ps.clientNum, weapon);

    switch (wp.weapDef->weapType)
    {
    case WEAPTYPE_BULLET:
        Bullet_Fire(ent, spread, &wp, ent, gametime);
        break;
    case WEAPTYPE_GRENADE:
    case WEAPTYPE_MINE:
        Weapon_Throw_Grenade(ent, static_cast<int>(weapon), ent->s.weaponModel, &wp);
        break;
    case WEAPTYPE_PROJECTILE:
        // The weapon class splits the projectile type: grenade-class ones leave as launched
        // grenades, the others as rockets that may carry a target.
        if (wp.weapDef->weapClass == WEAPCLASS_GRENADE)
        {
            Weapon_GrenadeLauncher_Fire(ent, static_cast<int>(weapon), ent->s.weaponModel, &wp);
        }
        else
        {
            gentity_s* target = nullptr;
            float offset[3] = {};
            const int locked = client->ps.weapLockedEntnum;
            // The lock flag alone does not do: the number indexes g_entities, so it has to be in
            // range. Otherwise the rocket leaves with a null target and a zero offset.
            if ((client->ps.weapLockFlags & 0x2) && locked >= 0 && locked < MAX_GENTITIES)
            {
                target = &g_entities[locked];
                G_TargetGetOffset(target, offset);
            }
            const float gunVel[3] = {};
            Weapon_RocketLauncher_Fire(ent, weapon, spread, &wp, gunVel, target, offset);
        }
        break;
    case WEAPTYPE_GAS:
        Weapon_Flamethrower_Fire(ent, &wp);
        break;
    default:
        Com_Error(ERR_DROP, "\x15Unknown weapon type %i for %s\n", static_cast<int>(wp.weapDef->weapType),
                  wp.weapDef->szInternalName);
    }
}

void FireWeapon_Buddy(gentity_s* ent, int gametime)
{
    COM_TRACE_CALL();
    if (ManningActiveGun(ent))
        return;
    NotifyWeaponFired(ent);
    gclient_s* client = ent->client;
    weaponParms wp{};
    // The weapon comes from the buddy slot of the player state, not from the entity's current
    // weapon as in FireWeapon.
    wp.weapDef = BG_GetWeaponDef(client->ps.weapon_buddy);
    if (!wp.weapDef)
        return;
    G_CalcMuzzlePoints_Buddy(ent, &wp);

    float minSpread = 0.0f;
    float maxSpread = 0.0f;
    BG_GetSpreadForWeapon(&client->ps, wp.weapDef, &minSpread, &maxSpread);
    // There is no aimed case here: the hip minimum is the lower bound however far the weapon is
    // raised.
    const float spread = Lerp(minSpread, maxSpread, client->currentAimSpreadScale);
    // ERR_DROP does not return, so Bullet_Fire below is reached with bullet weapons alone.
    if (wp.weapDef->weapType != WEAPTYPE_BULLET)
        Com_Error(ERR_DROP, "\x15Invalid buddy weapon type %i for %s\n",
                  static_cast<int>(wp.weapDef->weapType), wp.weapDef->szInternalName);
    Bullet_Fire(ent, spread, &wp, ent, gametime);
}

int LogAccuracyHit(gentity_s* target, gentity_s* attacker)
{
    // Both sides must be players, and hitting oneself does not count.
    if (!target->takedamage || target == attacker || !target->client || !attacker->client)
        return 0;
    // A player whose stats[0] is already at 0 or below yields no hit, so shots into a body leave
    // the accuracy alone.
    return target->client->ps.stats[0] > 0;
}
