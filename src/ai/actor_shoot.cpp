// Actor weapon discharges. The order of the random draws decides which shots of a seeded sequence hit, so
// every placement draws exactly as many numbers, in the same order, whatever the outcome.
#include "ai/actor_shoot.h"

#include "ai/actor_accuracy.h"
#include "ai/actor_events.h"
#include "ai/actor_local.h"
#include "ai/ai_actor.h"
#include "ai/ai_sentient.h"
#include "ai/sentient_local.h"
#include "bgame/bg_weapons_def.h"
#include "core/q_angles.h"
#include "core/q_math.h"
#include "game/g_bullet.h"
#include "game/g_events.h"
#include "game/g_frame_services.h"
#include "game/g_local.h"
#include "game/g_model.h"
#include "game/g_random.h"
#include "game/g_spawn_funcs.h"
#include "game/g_weapon.h"
#include "game/g_weapon_launch.h"
#include "script/scr_stringlist.h"

#include <cmath>

namespace
{
// Sideways half spread for hits on players. It also sets the miss distance for players (8 to 16
// units) and both axes of the spread in Actor_HitTarget, so changing it moves all three.
constexpr float PLAYER_HIT_HALF_WIDTH = 8.0f;
constexpr float ACTOR_HALF_WIDTH = 15.0f;
// Misses are placed this far in front of the target, toward the muzzle, so the same sideways
// offset makes a wider angle: 16 units aside at 160 units becomes 16 in 144.
constexpr float MISS_PULL_BACK = 16.0f;
// The cosine of CLAMP_DEGREES. The two describe one limit and must change together.
constexpr float CLAMP_COS = 0.96592f;
constexpr float CLAMP_DEGREES = 15.0f;
constexpr float MELEE_RANGE = 64.0f;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Right-handed product: swapping a and b flips the sign, which would mirror the side axis in
// AimAxes and turn the clamp in Actor_ClampShot the wrong way.
void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void Copy(const float* in, float* out)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
}

// out = unit vector from the muzzle to point (zero when point is the muzzle).
void DirFromMuzzle(const weaponParms* wp, const float* point, float* out)
{
    const float delta[3] = {point[0] - wp->muzzleTrace[0], point[1] - wp->muzzleTrace[1],
                            point[2] - wp->muzzleTrace[2]};
    Vec3NormalizeTo(delta, out);
}

// The direction to the aim point and the sideways axis across it.
void AimAxes(const weaponParms* wp, const float* aim, float* dir, float* side)
{
    DirFromMuzzle(wp, aim, dir);
    float cross[3];
    // With dir (1,0,0) and up (0,0,1) this gives (0,-1,0), the right-hand side. When dir runs
    // along up the product is zero, and sideways offsets then have no effect.
    Cross(dir, wp->up, cross);
    Vec3NormalizeTo(cross, side);
}

void AddScaled(float* p, float scale, const float* axis)
{
    p[0] += scale * axis[0];
    p[1] += scale * axis[1];
    p[2] += scale * axis[2];
}

// Square root of 3 * (225 + 225) = 1350, about 36.7 units: the least sideways distance at which a
// miss on an actor is placed.
float MissOuterRadius()
{
    return sqrtf(3.0f * (ACTOR_HALF_WIDTH * ACTOR_HALF_WIDTH + ACTOR_HALF_WIDTH * ACTOR_HALF_WIDTH));
}

bool IsPlayer(const sentient_s* sentient)
{
    return sentient->ent->client != nullptr;
}

// An actor whose script took its weapon away names none: it holds no weapon.
unsigned int CurrentWeapon(const actor_s* self)
{
    return self->weaponName
               ? G_GetWeaponIndexForName(SL_ConvertToString(self->weaponName, SCRIPTINSTANCE_SERVER))
               : 0;
}

// Follows the target handle without testing it, so the hit and miss paths need a target entity
// that has a sentient. Actor_Shoot checks target->sentient before it takes either path.
sentient_s* TargetSentientOfHandle(actor_s* self)
{
    return self->sentient->targetEnt.ent()->sentient;
}
} // namespace

// Fills the axes, the muzzle and the gun direction but not weapDef, which each caller sets itself.
// wp->forward starts as the look direction and stays so unless an aiming step replaces it.
void Actor_FillWeaponParms(actor_s* self, weaponParms* wp)
{
    Copy(self->vLookForward, wp->forward);
    Copy(self->vLookRight, wp->right);
    Copy(self->vLookUp, wp->up);
    if (!Actor_GetMuzzleInfo(self, wp->muzzleTrace, wp->gunForward))
    {
        // Without a muzzle tag the shot starts at the eye and the gun counts as pointing where the
        // actor looks, so Actor_ClampShot still has a direction to measure from.
        Actor_GetEyePosition(self, wp->muzzleTrace);
        Copy(self->vLookForward, wp->gunForward);
    }
}

// Aims at a random point around the enemy's eye, offset sideways and along wp->up, and leaves the
// direction in wp->forward. The spread for a player ignores accuracy.
void Actor_HitSentient(weaponParms* wp, sentient_s* enemy, float accuracy)
{
    float eye[3];
    Sentient_GetEyePosition(enemy, eye);
    const float headHeight = Sentient_GetHeadHeight(enemy);
    float horizontal = PLAYER_HIT_HALF_WIDTH;
    float vertical = TORSO_BIAS;
    if (!IsPlayer(enemy))
    {
        // The box shrinks as accuracy rises: at 0 it is 15 units to either side, at 0.5 it is 15 *
        // 0.55 = 8.25, at 1 it is 1.5. The vertical share goes from the whole of TORSO_BIAS down
        // to half.
        horizontal = ACTOR_HALF_WIDTH * (0.1f + 0.9f * (1.0f - accuracy));
        vertical = TORSO_BIAS * (0.5f + 0.5f * (1.0f - accuracy));
    }
    float dir[3], side[3];
    AimAxes(wp, eye, dir, side);
    // The sideways draw comes before the vertical one. They stand in separate statements because
    // C++ leaves the order of calls within one expression open.
    const float x = horizontal * G_crandom();
    const float y = vertical * G_random() + headHeight;
    float aim[3];
    Copy(eye, aim);
    AddScaled(aim, x, side);
    AddScaled(aim, y, wp->up);
    DirFromMuzzle(wp, aim, wp->forward);
}

// Places the aim point beside the enemy. Both branches draw the side first, then the distance,
// then the height, so players and actors use up three numbers alike.
void Actor_MissSentient(weaponParms* wp, sentient_s* enemy, float accuracy)
{
    static const float outerRadius = MissOuterRadius();
    float eye[3];
    Sentient_GetEyePosition(enemy, eye);
    float dir[3], side[3];
    AimAxes(wp, eye, dir, side);
    float p[3];
    Copy(eye, p);
    AddScaled(p, -MISS_PULL_BACK, dir);
    const float sign = G_random() > 0.5f ? 1.0f : -1.0f;
    if (IsPlayer(enemy))
    {
        const float dist = PLAYER_HIT_HALF_WIDTH + PLAYER_HIT_HALF_WIDTH * G_random();
        AddScaled(p, sign * dist, side);
        const float y = TORSO_BIAS * G_random() + Sentient_GetHeadHeight(enemy);
        AddScaled(p, y, wp->up);
    }
    else
    {
        // At accuracy 0.25 with a draw of 0.5 this is 36.74 + 0.75 * 10 * 0.5, about 40.5 units
        // aside.
        const float dist = outerRadius + (1.0f - accuracy) * 10.0f * G_random();
        AddScaled(p, sign * dist, side);
        // At accuracy 1 the height offset is zero, but the number is still drawn, which keeps the
        // sequence in step.
        const float y = 0.5f * TORSO_BIAS * G_crandom() * (1.0f - accuracy);
        AddScaled(p, y, wp->up);
    }
    DirFromMuzzle(wp, p, wp->forward);
}

// A hit clears missCount, so misses are counted from the last hit on.
void Actor_HitEnemy(actor_s* self, weaponParms* wp, float accuracy)
{
    self->missCount = 0;
    ++self->hitCount;
    Actor_HitSentient(wp, TargetSentientOfHandle(self), accuracy);
}

void Actor_MissEnemy(actor_s* self, weaponParms* wp, float accuracy)
{
    ++self->missCount;
    Actor_MissSentient(wp, TargetSentientOfHandle(self), accuracy);
}

// For targets without a sentient: up to 8 units off the point on each axis, with no accuracy
// involved. wp is only read; the caller chooses where the direction goes.
void Actor_HitTarget(const weaponParms* wp, const float* target, float* outDir)
{
    float dir[3], side[3];
    AimAxes(wp, target, dir, side);
    float p[3];
    Copy(target, p);
    AddScaled(p, PLAYER_HIT_HALF_WIDTH * G_crandom(), side);
    AddScaled(p, PLAYER_HIT_HALF_WIDTH * G_crandom(), wp->up);
    DirFromMuzzle(wp, p, outDir);
}

// Passes about 36.7 units to one side of the point, pulled back toward the muzzle, and up to 12
// units above or below. Draws the side first, then the height.
void Actor_MissTarget(const weaponParms* wp, const float* target, float* outDir)
{
    static const float outerRadius = MissOuterRadius();
    float dir[3], side[3];
    AimAxes(wp, target, dir, side);
    const float sign = G_random() > 0.5f ? 1.0f : -1.0f;
    float p[3];
    Copy(target, p);
    AddScaled(p, -MISS_PULL_BACK, dir);
    AddScaled(p, sign * outerRadius, side);
    AddScaled(p, 12.0f * G_crandom(), wp->up);
    DirFromMuzzle(wp, p, outDir);
}

void Actor_ShootPos(actor_s* self, weaponParms* wp, float* pos)
{
    (void)self;
    DirFromMuzzle(wp, pos, wp->forward);
}

void Actor_ShootNoEnemy(actor_s* self, weaponParms* wp)
{
    (void)self;
    Copy(wp->gunForward, wp->forward);
}

// Keeps the shot near the line of the gun, so that a bullet doesn't leave at a wide angle to the
// barrel the player sees.
void Actor_ClampShot(actor_s* self, weaponParms* wp)
{
    (void)self;
    if (fabsf(Dot(wp->gunForward, wp->forward)) >= CLAMP_COS)
        return;
    float cross[3], axis[3];
    // Gun first, shot second: a positive turn about this axis then leads from the gun toward the
    // shot.
    Cross(wp->gunForward, wp->forward, cross);
    // A shot with no direction of its own (aimed at the muzzle) has no axis to turn about: it goes along
    // the gun.
    if (Vec3NormalizeTo(cross, axis) == 0.0f)
    {
        Copy(wp->gunForward, wp->forward);
        return;
    }
    // Turns the gun direction, not the shot. A shot 40 degrees off the gun ends 15 degrees off it,
    // on the same side.
    RotatePointAroundVector(wp->forward, axis, wp->gunForward, CLAMP_DEGREES);
}

void Actor_Shoot(actor_s* self, float accuracyMod, float (*posOverride)[3], enumLastShot lastShot)
{
    // Blanks and melee strikes stamp the same field, so an actor makes one attack of any kind per
    // level time.
    if (self->lastShotTime == level.time)
        return;
    self->lastShotTime = level.time;

    const unsigned int weapon = CurrentWeapon(self);
    WeaponDef* weapDef = BG_GetWeaponDef(weapon);
    weaponParms wp;
    Actor_FillWeaponParms(self, &wp);
    wp.weapDef = weapDef;

    gentity_s* target = nullptr;
    if (posOverride)
    {
        Actor_ShootPos(self, &wp, *posOverride);
    }
    else if (!(target = Actor_GetTargetEntity(self)))
    {
        Actor_ShootNoEnemy(self, &wp);
    }
    else if (target->sentient)
    {
        Actor_BroadcastTeamEvent(self->sentient, AI_EV_NEW_ENEMY);
        const float accuracy = Actor_GetFinalAccuracy(self, &wp, accuracyMod);
        // With accuracy 0.4 a draw of 0.3 hits and a draw of 0.4 misses, since the test is strict.
        if (accuracy > G_random())
            Actor_HitEnemy(self, &wp, accuracy);
        else
            Actor_MissEnemy(self, &wp, accuracy);
    }
    else
    {
        float centroid[3];
        G_EntityCentroid(target, centroid);
        Actor_HitTarget(&wp, centroid, wp.forward);
    }
    // Applies to every way of aiming above, including a position given by the caller.
    Actor_ClampShot(self, &wp);

    gentity_s* ent = self->ent;
    ent->s.weapon = static_cast<uint8_t>(weapon);
    static const float zeroVelocity[3] = {0.0f, 0.0f, 0.0f};
    switch (weapDef->weapType)
    {
    case WEAPTYPE_BULLET:
        Bullet_Fire(ent, 0.0f, &wp, ent, level.time);
        G_AddEvent(ent, lastShot == LAST_SHOT_IN_CLIP ? EV_FIRE_WEAPON_LASTSHOT : EV_FIRE_WEAPON, 0);
        break;
    case WEAPTYPE_PROJECTILE:
        // The target is asked for again because the local one stays null when posOverride was
        // given.
        Weapon_RocketLauncher_Fire(ent, weapon, 0.0f, &wp, zeroVelocity, Actor_GetTargetEntity(self),
                                   nullptr);
        G_AddEvent(ent, EV_FIRE_WEAPON, 0);
        break;
    case WEAPTYPE_GAS:
        Weapon_Flamethrower_Fire(ent, &wp);
        G_AddEvent(ent, EV_FIRE_WEAPON, 0);
        break;
    // Other weapon types fire nothing and raise no event, though the shot time has been stamped.
    default:
        break;
    }
}

// Raises the fire event without firing a bullet, projectile or flame, and makes no accuracy roll.
void Actor_ShootBlank(actor_s* self)
{
    if (self->lastShotTime == level.time)
        return;
    self->lastShotTime = level.time;
    const unsigned int weapon = CurrentWeapon(self);
    weaponParms wp;
    Actor_FillWeaponParms(self, &wp);
    wp.weapDef = BG_GetWeaponDef(weapon);
    Actor_ShootNoEnemy(self, &wp);
    self->ent->s.weapon = static_cast<uint8_t>(weapon);
    G_AddEvent(self->ent, EV_FIRE_WEAPON, 0);
}

void Actor_StopShoot(actor_s* self)
{
    self->ent->s.lerp.eFlags &= ~EF_FIRING;
}

gentity_s* Actor_Melee(actor_s* self, const float* direction)
{
    const unsigned int weapon = CurrentWeapon(self);
    if (self->lastShotTime == level.time)
        return nullptr;
    self->lastShotTime = level.time;

    // With neither target nor direction, the strike goes along the look direction that
    // Actor_FillWeaponParms put in wp.forward.
    sentient_s* target = Actor_GetTargetSentient(self);
    weaponParms wp;
    Actor_FillWeaponParms(self, &wp);
    wp.weapDef = BG_GetWeaponDef(weapon);
    float eye[3];
    Actor_GetEyePosition(self, eye);
    if (target)
    {
        float targetEye[3];
        Sentient_GetEyePosition(target, targetEye);
        float f[3] = {targetEye[0] - eye[0], targetEye[1] - eye[1], targetEye[2] - eye[2]};
        if (direction)
        {
            const float dirLen2D = sqrtf(direction[0] * direction[0] + direction[1] * direction[1]);
            // A swing straight up or down has no horizontal part to take: it goes at the target.
            if (dirLen2D > 0.0f)
            {
                // Takes the heading from direction but keeps the reach and height difference of
                // the target. With f = (30, 40, -10) and a direction of (0, 2) the scale is 50 / 2
                // = 25, so f becomes (0, 50, -10).
                const float scale = sqrtf(f[0] * f[0] + f[1] * f[1]) / dirLen2D;
                f[0] = direction[0] * scale;
                f[1] = direction[1] * scale;
            }
        }
        Vec3NormalizeTo(f, wp.forward);
    }
    else if (direction)
    {
        Vec3NormalizeTo(direction, wp.forward);
    }
    self->ent->s.weapon = static_cast<uint8_t>(weapon);
    return Weapon_Melee(self->ent, &wp, MELEE_RANGE, 0.0f, 0.0f, level.time);
}
