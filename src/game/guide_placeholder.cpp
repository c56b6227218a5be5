// The missile code's launches, trace and console variables, with the least behaviour until missiles are
// built: a launch spawns a bare missile entity with its velocity and owner and nothing else (a rocket
// flies along its normalised direction at the weapon's speed plus the gun's velocity); the missile trace
// is the located point trace; glass is never broken; the console variables are not registered.
#include "game/g_missile.h"

#include "bgame/bg_weapons_def.h"
#include "core/call_trace.h"
#include "core/q_math.h"
#include "game/g_entity.h"
#include "game/g_trace.h"

#include <cstring>

namespace
{
// Common start of the launches: the path begins now, at start, with the given velocity, and falls
// under gravity unless the caller changes trType.
gentity_s* SpawnMissile(gentity_s* parent, int weapon, const float* start, const float* velocity)
{
    gentity_s* missile = G_Spawn();
    missile->s.eType = ET_MISSILE;
    missile->s.weapon = static_cast<uint8_t>(weapon);
    missile->s.lerp.pos.trType = TR_GRAVITY;
    missile->s.lerp.pos.trTime = level.time;
    for (int i = 0; i < 3; ++i)
    {
        missile->s.lerp.pos.trBase[i] = start[i];
        missile->s.lerp.pos.trDelta[i] = velocity[i];
        missile->r.currentOrigin[i] = start[i];
    }
    // Parent and owner are separate links; code that detaches a missile, as Weapon_Napalm_Flame
    // does, clears both.
    missile->parent.setEnt(parent);
    missile->r.ownerNum.setEnt(parent);
    return missile;
}

// Normalises dir in the caller's array. A direction of (0, 0, 2) at speed 1000 with a gun moving
// at (100, 0, 0) gives (100, 0, 1000); a null gunVel adds nothing.
gentity_s* LaunchRocket(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                        const float* gunVel)
{
    Vec3NormalizeTo(dir, dir);
    const float speed = static_cast<float>(BG_GetWeaponDef(weaponIndex)->iProjectileSpeed);
    float velocity[3];
    for (int i = 0; i < 3; ++i)
        velocity[i] = dir[i] * speed + (gunVel ? gunVel[i] : 0.0f);
    gentity_s* missile = SpawnMissile(parent, static_cast<int>(weaponIndex), start, velocity);
    // Replaces the gravity path set by SpawnMissile, so the missile keeps a straight line at
    // constant speed.
    missile->s.lerp.pos.trType = TR_LINEAR;
    return missile;
}
} // namespace

// dir is a full velocity here, not a unit direction: its length is the launch speed.
gentity_s* G_FireGrenade(gentity_s* parent, float* start, float* dir, int grenadeWPID,
                         unsigned char grenModel, int rotate, int time)
{
    COM_TRACE_CALL();
    gentity_s* grenade = SpawnMissile(parent, grenadeWPID, start, dir);
    // A fuse of 3000 at level time 10000 makes the think due at 13000. Zero is kept as 0, since
    // adding it to the level time would make the think due at once.
    grenade->nextthink = time ? level.time + time : 0;
    return grenade;
}

gentity_s* G_FireRocket(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                        const float* gunVel, gentity_s* target, const float* targetOffset)
{
    COM_TRACE_CALL();
    return LaunchRocket(parent, weaponIndex, start, dir, gunVel);
}

gentity_s* G_DropBomb(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                      const float* gunVel, gentity_s* target, const float* targetOffset)
{
    COM_TRACE_CALL();
    return LaunchRocket(parent, weaponIndex, start, dir, gunVel);
}

void G_MissileTrace(trace_t* results, const float* start, const float* end, int passEntNum, int contentMask)
{
    G_LocationalTrace(results, start, end, passEntNum, contentMask, nullptr);
    // A start inside something is reported as a hit at the start itself, with a normal facing back
    // along the path: a move along +x gets (-1, 0, 0).
    if (results->startsolid)
    {
        results->fraction = 0.0f;
        float back[3] = {start[0] - end[0], start[1] - end[1], start[2] - end[2]};
        Vec3NormalizeTo(back, back);
        for (int i = 0; i < 3; ++i)
            results->normal[i] = back[i];
    }
}

void Missile_PenetrateGlass(trace_t* results, gentity_s* ent, const float* start, const float* end,
                            int damage, bool predicted)
{
}

// These pointers start out null and nothing here sets them, so a reader has to test one before
// using its value.
const dvar_s* missileHellfireMaxSlope;
const dvar_s* missileHellfireUpAccel;
const dvar_s* missileJavClimbHeightDirect;
const dvar_s* missileJavClimbHeightTop;
const dvar_s* missileJavClimbAngleDirect;
const dvar_s* missileJavClimbAngleTop;
const dvar_s* missileJavClimbCeilingDirect;
const dvar_s* missileJavClimbCeilingTop;
const dvar_s* missileJavTurnRateDirect;
const dvar_s* missileJavTurnRateTop;
const dvar_s* missileJavAccelClimb;
const dvar_s* missileJavAccelDescend;
const dvar_s* missileJavSpeedLimitClimb;
const dvar_s* missileJavSpeedLimitDescend;
const dvar_s* missileJavTurnDecel;
const dvar_s* missileJavClimbToOwner;
const dvar_s* missileDebugText;
