// One shot of a projectile weapon turned into a missile's launch velocity or direction: thrown and
// launched grenades, rockets, dropped bombs and the burning blobs a napalm weapon scatters. The flight
// itself is the missile code's.
#include "game/g_weapon_launch.h"

#include "game/g_missile_steer.h"

#include "bgame/bg_weapons_def.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_client_services.h"
#include "game/g_missile.h"
#include "game/g_random.h"
#include "game/g_spawn_funcs.h"

#include <cmath>

namespace
{
constexpr float AIM_DISTANCE = 16.0f; // the spread is measured at this distance
constexpr float ROCKET_PUSHBACK = 64.0f;
constexpr float NAPALM_SCATTER = 36.0f;

// A thrower running along the throw adds his speed to it; sideways motion adds nothing. Only a player
// has a velocity of his own to add.
void AddThrowerVelocity(const gentity_s* ent, gentity_s* missile)
{
    if (!missile || !ent->client)
        return;
    float* velocity = missile->s.lerp.pos.trDelta;
    float dir[3];
    Vec3NormalizeTo(velocity, dir);
    const float* thrower = ent->client->ps.velocity;
    // A signed projection: throwing along +x while moving at (100, 50, 0) adds 100 to x, and
    // backing away at 100 takes 100 off. The direction is that of the launched velocity, so any
    // lift counts too.
    const float along = thrower[0] * dir[0] + thrower[1] * dir[1] + thrower[2] * dir[2];
    for (int i = 0; i < 3; ++i)
        velocity[i] += along * dir[i];
}

// The aim with a random spread in degrees, unit length.
void SpreadDir(float spread, const weaponParms* wp, float* dir)
{
    // Radius of the spread disc 16 units ahead. One degree gives tan(1 degree) * 16, about 0.28;
    // zero gives 0 and leaves the aim itself.
    const float aimOffset = std::tan(spread * (3.14159265f / 180.0f)) * AIM_DISTANCE;
    float r;
    float u;
    gunrandom(&r, &u);
    r *= aimOffset;
    u *= aimOffset;
    // The forward part must use the same 16 as the radius above, since only their ratio sets the
    // angle; the length is normalised away.
    for (int i = 0; i < 3; ++i)
        dir[i] = AIM_DISTANCE * wp->forward[i] + r * wp->right[i] + u * wp->up[i];
    Vec3NormalizeTo(dir, dir);
}
} // namespace

// Builds the launch velocity from the aim, hands it to G_FireGrenade, then adds the thrower's own
// speed. With an aim of (1, 0, 0), speed 900, up 120 and forward 50, the grenade leaves at (950,
// 0, 120) before that last step.
void Weapon_Throw_Grenade(gentity_s* ent, int grenType, unsigned char grenModel, weaponParms* wp)
{
    const WeaponDef* weapDef = wp->weapDef;
    float velocity[3];
    for (int i = 0; i < 3; ++i)
        velocity[i] = wp->forward[i] * static_cast<float>(weapDef->iProjectileSpeed);
    // Lift goes on world z, not along wp->up, so it does not tilt with the aim.
    velocity[2] += static_cast<float>(weapDef->iProjectileSpeedUp);
    if (weapDef->iProjectileSpeedForward != 0)
    {
        // A straight up or down aim has no horizontal direction to add along.
        float flat[2] = {wp->forward[0], wp->forward[1]};
        if (Vec2Normalize(flat) > 0.0f)
        {
            // flat is unit length by now, so a steep aim gets the same horizontal push as a level
            // one.
            velocity[0] += flat[0] * static_cast<float>(weapDef->iProjectileSpeedForward);
            velocity[1] += flat[1] * static_cast<float>(weapDef->iProjectileSpeedForward);
        }
    }
    const int fuse = ent->client ? weapDef->fuseTime : weapDef->aiFuseTime;
    gentity_s* grenade = G_FireGrenade(ent, wp->muzzleTrace, velocity, grenType, grenModel, 1, fuse);
    // Must follow the launch: it reads and rewrites the velocity stored in the missile.
    AddThrowerVelocity(ent, grenade);
}

// Only weapDef is set by hand; G_CalcMuzzlePoints has to run before the throw, which reads the
// muzzle and aim from wp.
void G_UseOffHand(gentity_s* ent)
{
    if (!ent->client)
        return;
    const playerState_s& ps = ent->client->ps;
    weaponParms wp{};
    wp.weapDef = BG_GetWeaponDef(static_cast<unsigned int>(ps.offHandIndex));
    G_CalcMuzzlePoints(ent, &wp);
    Weapon_Throw_Grenade(ent, static_cast<int>(ps.offHandIndex), ps.weaponmodels[ps.offHandIndex], &wp);
}

void Weapon_GrenadeLauncher_Fire(gentity_s* ent, int grenType, unsigned char grenModel, weaponParms* wp)
{
    const WeaponDef* weapDef = wp->weapDef;
    float velocity[3];
    for (int i = 0; i < 3; ++i)
        velocity[i] = wp->forward[i] * static_cast<float>(weapDef->iProjectileSpeed);
    velocity[2] += static_cast<float>(weapDef->iProjectileSpeedUp);
    gentity_s* grenade = G_FireGrenade(ent, wp->muzzleTrace, velocity, grenType, grenModel, 0, 0);
    if (grenade)
        grenade->flags |= FL_STABLE_MISSILE; // a launched grenade is never destabilised in flight
    AddThrowerVelocity(ent, grenade);
}

void gunrandom(float* x, float* y)
{
    const float theta = 360.0f * G_random() * (3.14159265f / 180.0f);
    const float r = G_random();
    *x = r * std::cos(theta);
    *y = r * std::sin(theta);
}

gentity_s* Weapon_RocketLauncher_Fire(gentity_s* ent, unsigned int weaponIndex, float spread, weaponParms* wp,
                                      const float* gunVel, gentity_s* target, const float* targetOffset)
{
    float dir[3];
    SpreadDir(spread, wp, dir);
    gentity_s* rocket = G_FireRocket(ent, weaponIndex, wp->muzzleTrace, dir, gunVel, target, targetOffset);
    if (ent->client)
    {
        // Recoil follows the true aim, not the spread direction: firing straight down adds 64 to
        // the player's upward velocity.
        for (int i = 0; i < 3; ++i)
            ent->client->ps.velocity[i] -= ROCKET_PUSHBACK * wp->forward[i];
    }
    return rocket;
}

gentity_s* Weapon_BombDrop_Fire(gentity_s* ent, unsigned int weaponIndex, float spread, weaponParms* wp,
                                const float* gunVel, gentity_s* target, const float* targetOffset)
{
    float dir[3];
    SpreadDir(spread, wp, dir);
    return G_DropBomb(ent, weaponIndex, wp->muzzleTrace, dir, gunVel, target, targetOffset);
}

void Weapon_Napalm_Flame(gentity_s* ent, trace_t* trace, int count)
{
    const unsigned int blob = G_GetWeaponIndexForName("napalmblob");
    const unsigned int lightBlob = G_GetWeaponIndexForName("napalmbloblight");
    const WeaponDef* blobDef = BG_GetWeaponDef(blob);
    const float speed = static_cast<float>(blobDef->iProjectileSpeed);
    gentity_s* owner = ent->parent.isDefined() ? ent->parent.ent() : ent;
    for (int i = 0; i < count; ++i)
    {
        float origin[3];
        for (int k = 0; k < 3; ++k)
            origin[k] = ent->r.currentOrigin[k] + G_flrand(-NAPALM_SCATTER, NAPALM_SCATTER);
        float forward[3];
        AngleVectors(ent->r.currentAngles, forward, nullptr, nullptr);
        // Between an eighth and a quarter of the weapon's speed: 400 gives 50 to 100. The minus
        // sign below sends the blob out behind the entity's facing.
        const float blobSpeed = G_flrand(speed * 0.125f, speed * 0.25f);
        float velocity[3];
        for (int k = 0; k < 3; ++k)
            velocity[k] = -forward[k] * blobSpeed;
        velocity[2] += static_cast<float>(blobDef->iProjectileSpeedUp);
        // G_FireGrenade takes its direction as a writable array, so each launch gets a copy and
        // the light blob starts from the unaltered velocity.
        float launch[3] = {velocity[0], velocity[1], velocity[2]};
        gentity_s* fire = G_FireGrenade(owner, origin, launch, static_cast<int>(blob), 0, 0, 0);
        // A blob launched in the entity's own name is cut loose from it, both as owner and as
        // parent.
        if (fire && owner == ent)
        {
            fire->r.ownerNum.setEnt(nullptr);
            fire->parent.setEnt(nullptr);
        }
        // One light serves the whole burst, at the first blob's origin and velocity.
        if (i == 0)
        {
            float lightLaunch[3] = {velocity[0], velocity[1], velocity[2]};
            G_FireGrenade(owner, origin, lightLaunch, static_cast<int>(lightBlob), 0, 0, 0);
        }
    }
}
