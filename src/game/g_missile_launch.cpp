// Launches of grenades, rockets and bombs: the missile entity filled from its weapon, with its path, spin
// and fuse or lifetime.
#include "game/g_missile.h"

#include "anim/xmodel_trace.h"
#include "bgame/bg_items.h"
#include "bgame/bg_public.h"
#include "collision/sv_world.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_dobj.h"
#include "game/g_entity.h"
#include "game/g_events.h"
#include "game/g_model.h"
#include "game/g_random.h"
#include "game/g_scr_entity.h"
#include "game/g_targets.h"
#include "ai/sentient_local.h"
#include "script/scr_stringlist.h"
#include "script/scr_vm.h"

#include <cmath>
#include <cstring>

namespace
{
// Creates missile entities for grenades, rockets and bombs and fills in owner, path, angles and
// time of next think from the weapon definition. G_FireGrenade builds a grenade in stages that
// depend on each other: entity first, then movement, then timer. G_FireRocket and G_DropBomb share
// LaunchRocket, where later steps override the trajectory type chosen earlier, so their order
// matters. Guided rockets leave here in the starting state that the steering code expects. The
// launcher may be null in either path, and a launcher with a client gets extra treatment.
constexpr int MAX_FUSE_MS = 60000;
constexpr int DEFAULT_FUSE_MS = 30000;
constexpr int GRENADE_CONTENTS = 0x2100;
constexpr int PICKUP_CONTENTS = 0x200000;

// The reference taken by SL_GetString is given back after Scr_SetString has stored the name.
void SetClassname(gentity_s* ent, const char* name)
{
    const unsigned int value = SL_GetString(name, 0, SCRIPTINSTANCE_SERVER);
    Scr_SetString(&ent->classname, value, SCRIPTINSTANCE_SERVER);
    SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, value);
}

void SetBox(gentity_s* ent, float half)
{
    for (int i = 0; i < 3; ++i)
    {
        ent->r.mins[i] = -half;
        ent->r.maxs[i] = half;
    }
}

// Asks the client first and the sentient second, so a player's session team wins; a missing
// launcher, or one with neither, gives TEAM_FREE.
team_t LauncherTeam(const gentity_s* parent)
{
    if (parent && parent->client)
        return parent->client->sess.cs.team;
    if (parent && parent->sentient)
        return parent->sentient->eTeam;
    return TEAM_FREE;
}

// Keeps r.ownerNum and parent in step; a null owner clears both.
void SetOwner(gentity_s* missile, gentity_s* owner)
{
    if (owner)
    {
        missile->r.ownerNum.setEnt(owner);
        missile->parent.setEnt(owner);
    }
    else
    {
        missile->r.ownerNum.setEnt(nullptr);
        missile->parent.setEnt(nullptr);
    }
}

void SetProjectileModel(gentity_s* ent, const WeaponDef* weapDef)
{
    if (weapDef->projectileModel)
        G_SetModel(ent, XModelGetName(weapDef->projectileModel));
}

void NotifyNamed(gentity_s* ent, const char* name, unsigned int paramcount)
{
    const unsigned int notify = SL_GetString(name, 0, SCRIPTINSTANCE_SERVER);
    // Gives the string reference back when the scope ends, even if Scr_Notify leaves by an
    // exception.
    struct Release
    {
        unsigned int value;
        ~Release() { SL_RemoveRefToString(SCRIPTINSTANCE_SERVER, value); }
    } release{notify};
    Scr_Notify(ent, static_cast<uint16_t>(notify), paramcount);
}

float SignedRandom(float min, float max)
{
    // Turns a draw of 0 into -1 and of 1 into 1, so the result has a size between min and max on
    // either side and skips the slow values around zero.
    const float sign = static_cast<float>(2 * G_irand(0, 2) - 1);
    return sign * G_flrand(min, max);
}
} // namespace

// Milliseconds added to launchTime, shorter for faster missiles and held between 20 and 50: 600
// units/s gives 50, 900 gives 32, and 1200 would give 15 and is raised to 20.
int CalcMissileNoDrawTime(float speed)
{
    const int t = static_cast<int>(85.0f - 35.0f * speed / 600.0f);
    return t < 20 ? 20 : (t > 50 ? 50 : t);
}

void G_MakeMissilePickupItem(gentity_s* ent)
{
    // Replaces the larger box from G_InitGrenadeEntity, so this has to run after that one is set.
    // The contents are added to, not replaced.
    SetBox(ent, 1.0f);
    ent->r.contents |= PICKUP_CONTENTS;
    gitem_s* item = BG_FindItemForWeapon(ent->s.weapon, ent->s.weaponModel);
    // Stores the item's position in bg_itemlist, or 0 if the weapon has no item.
    ent->s.index.item = static_cast<int16_t>(item ? item - bg_itemlist : 0);
    ent->s.clientNum = 1;
}

void G_InitGrenadeEntity(gentity_s* parent, gentity_s* grenade)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(grenade->s.weapon);
    grenade->s.eType = ET_MISSILE;
    grenade->s.lerp.eFlags = MISSILE_EF_BOUNCE;
    grenade->s.lerp.u.missile.launchTime = level.time;
    // Players get the weapon's normal fuse time, everyone else, including no launcher at all, the
    // AI one.
    grenade->s.lerp.u.missile.fuseTime = parent && parent->client ? weapDef->fuseTime : weapDef->aiFuseTime;
    grenade->r.contents = GRENADE_CONTENTS;
    SetBox(grenade, 1.5f);
    // Without a launcher the grenade belongs to nobody: no owner, no parent, no thrower's client.
    if (!parent || !parent->client || parent->client->ps.throwBackGrenadeOwner == ENTITYNUM_NONE)
    {
        grenade->grenadeOriginalOwner.setEnt(nullptr);
        SetOwner(grenade, parent);
        grenade->s.lerp.u.missile.parentClientNum = parent ? parent->s.clientNum : ENTITYNUM_NONE;
    }
    else
    {
        // The launcher is throwing back a grenade; its first thrower is remembered apart from the
        // owner.
        gentity_s* first = &g_entities[parent->client->ps.throwBackGrenadeOwner];
        grenade->grenadeOriginalOwner.setEnt(first);
        // A negative grenadeTimeLeft leaves the grenade with its first thrower; otherwise it
        // passes to the one throwing it back. InitGrenadeTimer may clear this value, so ownership
        // must be settled before the timer.
        if (parent->client->ps.grenadeTimeLeft < 0)
            SetOwner(grenade, grenade->grenadeOriginalOwner.isDefined() ? first : nullptr);
        else
        {
            SetOwner(grenade, parent);
            grenade->s.lerp.u.missile.parentClientNum = parent->s.clientNum;
        }
    }
    grenade->clipmask = MISSILE_CLIPMASK;
    grenade->handler = EH_GRENADE;
    grenade->r.svFlags = 4;
    if (weapDef->offhandClass == OFFHAND_CLASS_FRAG_GRENADE)
        G_MakeMissilePickupItem(grenade);
    // The team comes from whoever launches now, even where the first thrower stays the owner.
    grenade->missile.team = LauncherTeam(parent);
}

// Here dir is the full launch velocity, not a unit direction.
void G_InitGrenadeMovement(gentity_s* grenade, const float* start, const float* dir, int rotate)
{
    grenade->missile.travelDist = 0.0f;
    trajectory_t* pos = &grenade->s.lerp.pos;
    pos->trType = TR_GRAVITY;
    pos->trTime = level.time;
    for (int i = 0; i < 3; ++i)
    {
        pos->trBase[i] = start[i];
        // Velocity parts are cut to whole units towards zero: 312.7 becomes 312 and -312.7 becomes
        // -312.
        pos->trDelta[i] = truncf(dir[i]);
        grenade->r.currentOrigin[i] = start[i];
    }
    vectoangles(dir, grenade->r.currentAngles);
    if (!rotate)
    {
        G_SetAngle(grenade, grenade->r.currentAngles);
        return;
    }
    trajectory_t* apos = &grenade->s.lerp.apos;
    apos->trType = TR_LINEAR;
    apos->trTime = level.time;
    // Starts the tumble with the pitch turned back by 120 degrees and wrapped: 30 becomes -90,
    // then 270.
    apos->trBase[0] = AngleNormalize360(grenade->r.currentAngles[0] - 120.0f);
    apos->trBase[1] = grenade->r.currentAngles[1];
    apos->trBase[2] = grenade->r.currentAngles[2];
    apos->trDelta[0] = SignedRandom(320.0f, 800.0f);
    apos->trDelta[1] = 0.0f;
    apos->trDelta[2] = SignedRandom(180.0f, 540.0f);
    // Keeps the entity's angles equal to the start of the spin, which differs from the flight
    // direction in pitch.
    for (int i = 0; i < 3; ++i)
        grenade->r.currentAngles[i] = apos->trBase[i];
}

void InitGrenadeTimer(const gentity_s* parent, gentity_s* grenade, const WeaponDef* weapDef, int time)
{
    // A weapon with an activation distance and no given time skips this block and falls to the
    // default below.
    if (weapDef->iProjectileActivateDist == 0 || time > 0)
    {
        gclient_s* client = parent ? parent->client : nullptr;
        if (!client || weapDef->timedDetonation)
        {
            // A player's remaining fuse goes over to the grenade and is then cleared: with 1500
            // left, it thinks 1500 ms from now. Without a remainder, the time argument is used.
            if (client && client->ps.grenadeTimeLeft != 0)
            {
                grenade->nextthink = level.time + client->ps.grenadeTimeLeft;
                client->ps.grenadeTimeLeft = 0;
            }
            else
                grenade->nextthink = level.time + time;
        }
        else
            client->ps.grenadeTimeLeft = 0;
    }
    grenade->missile.timeOfBirth = level.time;
    // Zero means no time was set, as for a player's grenade without timed detonation. It then
    // thinks after 30 s, so at 40000 when launched at 10000.
    if (grenade->nextthink == 0)
        grenade->nextthink = level.time + DEFAULT_FUSE_MS;
    if (grenade->nextthink > level.time + MAX_FUSE_MS)
        grenade->nextthink = level.time + MAX_FUSE_MS;
}

gentity_s* G_FireGrenade(gentity_s* parent, float* start, float* dir, int grenadeWPID,
                         unsigned char grenModel, int rotate, int time)
{
    const WeaponDef* weapDef = BG_GetWeaponDef(static_cast<unsigned int>(grenadeWPID));
    gentity_s* grenade = G_Spawn();
    SetClassname(grenade, "grenade");
    // The index is narrowed to a byte, so it has to be 255 or less. Weapon and model must be set
    // before G_InitGrenadeEntity, which reads both.
    grenade->s.weapon = static_cast<uint8_t>(grenadeWPID);
    grenade->s.weaponModel = grenModel;
    G_InitGrenadeEntity(parent, grenade);
    G_InitGrenadeMovement(grenade, start, dir, rotate && weapDef->rotate);
    if (parent && parent->client)
    {
        const float speed = sqrtf(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
        // Adds to the launchTime set by G_InitGrenadeEntity, so it has to come after that call.
        grenade->s.lerp.u.missile.launchTime += CalcMissileNoDrawTime(speed);
    }
    InitGrenadeTimer(parent, grenade, weapDef, time);
    SetProjectileModel(grenade, weapDef);
    G_DObjUpdate(grenade);
    if (weapDef->iProjectileActivateDist == 0 && parent)
    {
        // Pushes two script values, matching the parameter count of 2 in the notify below; change
        // them together.
        Scr_AddString(weapDef->szInternalName, SCRIPTINSTANCE_SERVER);
        Scr_AddEntity(grenade);
        NotifyNamed(parent, "grenade_fire", 2);
    }
    if (weapDef->szSharedAmmoCapName && !strcmp(weapDef->szSharedAmmoCapName, "WEAPON_MINE"))
        grenade->takedamage = 1;
    return grenade;
}

void InitRocketTimer(gentity_s* ent, WeaponDef* weapDef)
{
    // Lifetime is in seconds: 20 gives 20000 ms, while 90 is cut to the 60000 limit.
    ent->nextthink = level.time + static_cast<int>(1000.0f * weapDef->projLifetime);
    if (ent->nextthink > level.time + MAX_FUSE_MS)
        ent->nextthink = level.time + MAX_FUSE_MS;
}

namespace
{
// Changes the caller's arrays: dir is normalised, and for a javelin it is also tilted up and start
// is moved sideways.
gentity_s* LaunchRocket(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                        const float* gunVel, gentity_s* target, const float* targetOffset, bool bomb)
{
    WeaponDef* weapDef = BG_GetWeaponDef(weaponIndex);
    Vec3NormalizeTo(dir, dir);
    float launch[3] = {start[0], start[1], start[2]};
    if (weapDef->guidedMissileType == MISSILE_GUIDANCE_JAVELIN)
    {
        // Lifts the soft launch: a level direction ends up about 17 degrees above the horizon. It
        // needs a unit vector to start from, and a second normalising afterwards.
        dir[2] += 0.3f;
        Vec3NormalizeTo(dir, dir);
        if (parent)
        {
            float right[3];
            AngleVectors(parent->s.lerp.apos.trBase, nullptr, right, nullptr);
            for (int i = 0; i < 3; ++i)
                launch[i] += 10.0f * right[i];
        }
        for (int i = 0; i < 3; ++i)
            start[i] = launch[i];
    }
    gentity_s* rocket = G_Spawn();
    SetClassname(rocket, "rocket");
    rocket->s.eType = ET_MISSILE;
    rocket->s.lerp.eFlags |= MISSILE_EF_SELF_PROPELLED;
    rocket->s.weapon = static_cast<uint8_t>(weaponIndex);
    rocket->s.lerp.u.missile.launchTime = level.time;
    if (parent && parent->client)
        rocket->s.lerp.u.missile.launchTime +=
            CalcMissileNoDrawTime(static_cast<float>(weapDef->iProjectileSpeed));
    SetOwner(rocket, parent);
    rocket->clipmask = MISSILE_CLIPMASK;
    rocket->handler = EH_ROCKET;
    InitRocketTimer(rocket, weapDef);
    // A bomb's target isn't stored as missileTargetEnt here, though it still chooses a javelin's
    // flight mode below.
    if (!bomb)
    {
        rocket->s.weaponModel = 0;
        rocket->missile.travelDist = 0.0f;
        rocket->missileTargetEnt.setEnt(target);
    }
    for (int i = 0; i < 3; ++i)
        rocket->missile.targetOffset[i] = targetOffset ? targetOffset[i] : 0.0f;
    rocket->missile.team = LauncherTeam(parent);
    G_BroadcastEntity(rocket);
    trajectory_t* pos = &rocket->s.lerp.pos;
    const bool accelerates = weapDef->timeToAccelerate > 0.0f;
    if (bomb)
    {
        // A bomb starts with no speed of its own and gets only gunVel, added further down.
        pos->trType = accelerates ? TR_INTERPOLATE : TR_GRAVITY;
        for (int i = 0; i < 3; ++i)
            pos->trDelta[i] = 0.0f;
    }
    else
    {
        pos->trType = accelerates ? TR_INTERPOLATE : TR_LINEAR;
        // An accelerating rocket also starts at zero plus gunVel; the others get full speed at
        // once.
        for (int i = 0; i < 3; ++i)
            pos->trDelta[i] = accelerates ? 0.0f : static_cast<float>(weapDef->iProjectileSpeed) * dir[i];
    }
    pos->trTime = level.time;
    for (int i = 0; i < 3; ++i)
    {
        pos->trBase[i] = start[i];
        pos->trDelta[i] = truncf(pos->trDelta[i] + (gunVel ? gunVel[i] : 0.0f));
        rocket->r.currentOrigin[i] = start[i];
    }
    vectoangles(dir, rocket->r.currentAngles);
    G_SetAngle(rocket, rocket->r.currentAngles);
    if (weapDef->projectileCurvature > 0.0f)
    {
        // Overrides the type chosen above, so this block has to follow it. The curvature points in
        // a random direction across the flight axis, with a random share of the weapon's value as
        // its size.
        pos->trType = TR_INTERPOLATE;
        float right[3];
        float up[3];
        AngleVectors(rocket->r.currentAngles, nullptr, right, up);
        const float theta = 360.0f * G_random() * DEG2RAD_F;
        const float r = G_random() * weapDef->projectileCurvature;
        for (int i = 0; i < 3; ++i)
            rocket->missile.curvature[i] = r * (cosf(theta) * right[i] + sinf(theta) * up[i]);
    }
    const guidedMissileType_t guidance = weapDef->guidedMissileType;
    if (guidance != MISSILE_GUIDANCE_NONE && !(bomb && guidance == MISSILE_GUIDANCE_BALLISTIC))
    {
        pos->trType = TR_INTERPOLATE;
        rocket->s.lerp.apos.trType = TR_INTERPOLATE;
        // Zero starts the hellfire in its climbing phase.
        pos->trDuration = 0;
        if (guidance == MISSILE_GUIDANCE_JAVELIN)
        {
            // The javelin coasts under gravity until JavelinSteering ignites it and switches the
            // path to TR_INTERPOLATE. Without a target it flies the direct mode.
            pos->trType = TR_GRAVITY;
            pos->trTime = level.time;
            rocket->missile.stage = MISSILESTAGE_SOFTLAUNCH;
            rocket->missile.flightMode =
                target && G_TargetAttackProfileTop(target) ? MISSILEFLIGHTMODE_TOP : MISSILEFLIGHTMODE_DIRECT;
        }
    }
    else if (bomb && guidance == MISSILE_GUIDANCE_BALLISTIC)
    {
        // A ballistic bomb isn't steered but rolls at a steady 75 degrees per second.
        trajectory_t* apos = &rocket->s.lerp.apos;
        apos->trType = TR_LINEAR;
        apos->trTime = level.time;
        apos->trDelta[0] = apos->trDelta[1] = 0.0f;
        apos->trDelta[2] = 75.0f;
    }
    SetProjectileModel(rocket, weapDef);
    // Milliseconds needed to cover the destabilize distance: 2000 units at 1000 units/s gives
    // 2000. A speed of zero gives 0 instead of a division by zero.
    rocket->missile.time = weapDef->iProjectileSpeed != 0
                               ? 1000.0f * static_cast<float>(weapDef->destabilizeDistance) /
                                     static_cast<float>(weapDef->iProjectileSpeed)
                               : 0.0f;
    // A weapon with no destabilization rate is always stable; otherwise the rocket takes over the
    // launcher's stable flag, if there is a launcher.
    if (weapDef->destabilizationRateTime == 0.0f)
        rocket->flags |= MISSILE_FL_STABLE;
    else if (parent)
        rocket->flags |= parent->flags & MISSILE_FL_STABLE;
    G_DObjUpdate(rocket);
    // Linked last, once origin, angles and model are in place.
    SV_LinkEntity(rocket);
    return rocket;
}
} // namespace

gentity_s* G_FireRocket(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                        const float* gunVel, gentity_s* target, const float* targetOffset)
{
    return LaunchRocket(parent, weaponIndex, start, dir, gunVel, target, targetOffset, false);
}

gentity_s* G_DropBomb(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                      const float* gunVel, gentity_s* target, const float* targetOffset)
{
    return LaunchRocket(parent, weaponIndex, start, dir, gunVel, target, targetOffset, true);
}
