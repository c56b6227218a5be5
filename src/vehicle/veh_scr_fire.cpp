// "fireweapon": the vehicle's networked weapon fired from its flash bones (or a tag the script names),
// aimed at the turret's target within the weapon's padding, with the body's recoil, the shot's event and
// the alternation of quad barrels.
#include "vehicle/veh_scr_local.h"

#include "bgame/bg_public.h"
#include "bgame/bg_weapons_def.h"
#include "core/dvar.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_bullet.h"
#include "game/g_dobj.h"
#include "game/g_dvars.h"
#include "game/g_events.h"
#include "game/g_frame_services.h"
#include "game/g_scr_entity.h"
#include "game/g_weapon.h"
#include "game/g_weapon_launch.h"
#include "game_script/scr_const.h"
#include "script/scr_error.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"
#include "server/sv_game.h"

namespace
{
// Turns one script call into a shot, or into two for a quad barrel. Health, weapon and weapon type
// are checked before anything changes; then a ground vehicle is jolted, and for each barrel a bone
// is resolved, a direction chosen and the launch function of the weapon type called. The optional
// arguments are the tag, a target entity and a target offset; TagArgument reads the first again
// whenever a bone is looked up. The turret's fireBarrel and fireTime carry over to later calls and
// are written last, after the event and the notify.
constexpr scriptInstance_t SV = SCRIPTINSTANCE_SERVER;
constexpr int VEH_EF_FIRING = 0x40;
constexpr int PS_EF_FIRING = 0x40;
// The pilot's player-state flag while he looks where the helicopter heads.
constexpr int PS_EF_HELI_HEAD_SWAY = 0x80000;
constexpr int TURRET_BARREL_BLOCKED = 0x1;

// The names of the flash bones in boneIndex.flash order.
constexpr const char* s_flashTagNames[VEH_FLASH_TAG_COUNT] = {"tag_flash", "tag_flash_11", "tag_flash_2",
                                                              "tag_flash_22", "tag_flash_3"};

// Yields an empty string for an entity without a targetname, so the error formats get a valid
// string for their %s.
const char* TargetName(const gentity_s* ent)
{
    return ent->targetname ? SL_ConvertToString(ent->targetname, SV) : "";
}

// The tag the script passed as first argument; null when it passed none or an empty one.
const char* TagArgument()
{
    if (Scr_GetNumParam(SV) == 0)
        return nullptr;
    const char* tag = Scr_GetString(0, SV);
    return *tag ? tag : nullptr;
}

void Copy(const float* from, float* to)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}

// Towards the turret's target, but no more than the weapon's padding away from the bone's own aim in
// pitch and in yaw.
void VEH_PaddedAim(const float* muzzle, const float* boneForward, const float* targetOrigin, float aimPadding,
                   float* dir)
{
    const float toTarget[3] = {targetOrigin[0] - muzzle[0], targetOrigin[1] - muzzle[1],
                               targetOrigin[2] - muzzle[2]};
    float aim[3];
    Vec3NormalizeTo(toTarget, aim);
    float aimAngles[3];
    float boneAngles[3];
    vectoangles(aim, aimAngles);
    vectoangles(boneForward, boneAngles);
    float delta[3];
    AnglesSubtract(aimAngles, boneAngles, delta);
    float angles[3];
    for (int i = 0; i < 2; ++i)
    {
        // The difference from the bone is limited, not the angle itself. With padding 4 and a bone
        // yaw of 90, a target at yaw 100 differs by 10, which is cut to 4 and gives 94; a target
        // at 93 is hit exactly. Padding 0 leaves the bone's own pitch and yaw.
        const float d = delta[i] < -aimPadding ? -aimPadding : delta[i] > aimPadding ? aimPadding : delta[i];
        angles[i] = boneAngles[i] + d;
    }
    angles[2] = 0.0f;
    AngleVectors(angles, dir, nullptr, nullptr);
}
} // namespace

// A tag from the script outranks the barrel number, which then goes unused. The barrel indexes
// both the flash bones and their names, so it must stay below VEH_FLASH_TAG_COUNT. A negative
// result means no bone was found and the error has been raised.
int VEH_GetTagBoneIndex(gentity_s* ent, int barrel)
{
    if (const char* tag = TagArgument())
    {
        // A name no string holds is a tag no model has.
        const unsigned int name = SL_FindLowercaseString(tag, SV);
        const int bone = name ? SV_DObjGetBoneIndex(ent, name) : -1;
        if (bone >= 0)
            return bone;
        Scr_ErrorF(SV, "No tag %s for [%s]\n", tag, TargetName(ent));
    }
    const int bone = ent->scr_vehicle->boneIndex.flash[barrel];
    if (bone < 0)
        Scr_ErrorF(SV, "No %s for [%s]\n", s_flashTagNames[barrel], TargetName(ent));
    return bone;
}

void CMD_VEH_FireWeapon(scr_entref_t entref)
{
    gentity_s* ent = GScr_GetVehicle(entref);
    if (!ent)
        return;
    scr_vehicle_s* veh = ent->scr_vehicle;
    const vehicle_info_t* info = VEH_GetVehicleInfo(veh->infoIdx);
    if (ent->health <= 0)
    {
        Scr_Error(SV, "Vehicle must have health to control the turret", false);
        return;
    }
    const unsigned int weapon = ent->s.weapon;
    if (!weapon)
    {
        Scr_ErrorF(SV, "Invalid weapon specified for [%s]\n", TargetName(ent));
        return;
    }
    WeaponDef* weapDef = BG_GetWeaponDef(weapon);
    const weapType_t weapType = weapDef->weapType;
    // The switch further down sends whatever is not a bullet, bomb or projectile to the
    // flamethrower, so other weapon types have to be turned away here.
    if (weapType != WEAPTYPE_BULLET && weapType != WEAPTYPE_PROJECTILE && weapType != WEAPTYPE_BOMB &&
        weapType != WEAPTYPE_GAS)
    {
        Scr_Error(SV, "Vehicles only support bullet, bomb, gas and projectile weapons\n", false);
        return;
    }
    gentity_s* owner = ent->r.ownerNum.isDefined() ? ent->r.ownerNum.ent() : nullptr;
    if (owner && owner->client)
        BG_SetWeaponUsed(owner->client->ps.clientNum, weapon);

    const bool flying = info->type == VEH_PLANE || info->type == VEH_HELICOPTER;
    if (!flying)
    {
        // Ground vehicles need the barrel bone even when the script names its own tag, because the
        // recoil direction is taken from it: the reverse of the bone's forward axis.
        if (veh->boneIndex.barrel < 0)
        {
            Scr_ErrorF(SV, "No tag_barrel for [%s]\n", TargetName(ent));
            return;
        }
        float barrel[4][3];
        G_DObjGetWorldBoneIndexMatrix(ent, veh->boneIndex.barrel, barrel);
        const float recoil[3] = {-barrel[0][0], -barrel[0][1], -barrel[0][2]};
        VEH_JoltBody(ent, recoil, 1.0f, 0.0f, 0.0f);
    }

    const char* tag = TagArgument();
    int firstBarrel = 0;
    int barrels = 1;
    int event = EV_FIRE_WEAPON;
    // A quad barrel fires two flash bones at once: 0 and 1 while fireBarrel is 0, 2 and 3 while it
    // is 1, each pair with its own event. A tag from the script turns this off and leaves a single
    // shot.
    if (!tag && info->quadBarrel)
    {
        barrels = 2;
        firstBarrel = veh->turret.fireBarrel == 0 ? 0 : 2;
        event = veh->turret.fireBarrel == 0 ? EV_FIRE_QUADBARREL_1 : EV_FIRE_QUADBARREL_2;
    }
    gentity_s* driver = VEH_GetSeatOccupantEntity(veh, VEH_POS_DRIVER);
    // With no player in the driver's seat the vehicle itself is the attacker.
    gentity_s* attacker = driver && driver->client ? driver : ent;
    gentity_s* target = Scr_GetNumParam(SV) > 1 ? Scr_GetEntityAllowNull(1, SV) : nullptr;
    float targetOffset[3] = {0.0f, 0.0f, 0.0f};
    if (Scr_GetNumParam(SV) > 2)
        Scr_GetVector(2, targetOffset, SV);

    int bone = 0;
    gentity_s* missile = nullptr;
    for (int barrel = firstBarrel; barrel < firstBarrel + barrels; ++barrel)
    {
        bone = VEH_GetTagBoneIndex(ent, barrel);
        if (bone < 0)
            return;
        float muzzle[4][3];
        G_DObjGetWorldBoneIndexMatrix(ent, bone, muzzle);
        float dir[3];
        // The stored target point counts only while no target entity is set, since
        // setturrettargetent clears targetOrigin when it stores an entity. A blocked barrel, a
        // quad barrel or a vehicle without an owner fires straight along the bone.
        const bool aimed = owner && barrels == 1 && !(veh->turret.flags & TURRET_BARREL_BLOCKED) &&
                           veh->targetEnt == ENTITYNUM_NONE;
        if (aimed)
        {
            const bool heads = barrel == 0 && info->type == VEH_HELICOPTER &&
                               vehHelicopterHeadSwayDontSwayTheTurret &&
                               vehHelicopterHeadSwayDontSwayTheTurret->current.enabled && owner->client &&
                               (owner->client->ps.eFlags & PS_EF_HELI_HEAD_SWAY);
            if (heads || info->type == VEH_PLANE)
                AngleVectors(veh->phys.angles, dir, nullptr, nullptr);
            else
                VEH_PaddedAim(muzzle[3], muzzle[0], veh->targetOrigin, weapDef->aimPadding, dir);
        }
        else
            Copy(muzzle[0], dir);

        weaponParms wp{};
        Copy(dir, wp.forward);
        Copy(dir, wp.gunForward);
        Copy(muzzle[1], wp.right);
        Copy(muzzle[2], wp.up);
        Copy(muzzle[3], wp.muzzleTrace);
        if (veh->turret.flags & TURRET_BARREL_BLOCKED)
        {
            // A blocked barrel starts its shot further back along the direction of fire: with dir
            // (1, 0, 0) and barrelOffset 30, a muzzle at x 100 moves to x 70.
            for (int i = 0; i < 3; ++i)
                wp.muzzleTrace[i] -= dir[i] * veh->turret.barrelOffset;
        }
        wp.weapDef = weapDef;
        switch (weapType)
        {
        case WEAPTYPE_BULLET:
            Bullet_Fire(attacker, 0.0f, &wp, ent, level.time);
            break;
        case WEAPTYPE_BOMB:
            missile = Weapon_BombDrop_Fire(attacker, weapon, weapDef->fAdsSpread, &wp, veh->phys.vel, target,
                                           targetOffset);
            break;
        case WEAPTYPE_PROJECTILE:
            missile = Weapon_RocketLauncher_Fire(attacker, weapon, weapDef->fAdsSpread, &wp, veh->phys.vel,
                                                 target, targetOffset);
            break;
        default:
            // These firing flags outlast the call; stopfireweapon clears the two on the vehicle.
            veh->flags |= VEH_FLAG_FIRING;
            ent->s.lerp.eFlags |= VEH_EF_FIRING;
            if (attacker->client)
                attacker->client->ps.eFlags |= PS_EF_FIRING;
            Weapon_Flamethrower_Fire(attacker, &wp);
            break;
        }
    }
    G_AddEvent(ent, event, tag ? static_cast<unsigned int>(bone) : 0u);
    Scr_Notify(ent, scr_const.weapon_fired, 0);
    veh->turret.fireTime = weapDef->iFireTime;
    // Flips between 0 and 1 on each completed call, which is how the next quad-barrel call finds
    // the other pair.
    veh->turret.fireBarrel ^= 1;
    // The script gets the bomb or rocket as the result, the last one launched if there were two.
    // Bullets and gas push nothing.
    if (missile)
        Scr_AddEntity(missile, SV);
}
