// Actor weapon discharges: the aim record from the muzzle, hit or miss placement on or beside the target,
// the cone the shot may leave the gun by, and the hand-over to the weapon code.
#pragma once

struct actor_s;
struct gentity_s;
struct sentient_s;
struct weaponParms;

enum enumLastShot
{
    LAST_SHOT_IN_CLIP = 0,
    NOT_LAST_SHOT_IN_CLIP = 1,
};

constexpr float TORSO_BIAS = -44.0f;

void Actor_Shoot(actor_s* self, float accuracyMod, float (*posOverride)[3], enumLastShot lastShot);
void Actor_ShootBlank(actor_s* self);
void Actor_StopShoot(actor_s* self);
// The entity struck, or null; direction may be null.
gentity_s* Actor_Melee(actor_s* self, const float* direction);
void Actor_HitEnemy(actor_s* self, weaponParms* wp, float accuracy);
void Actor_MissEnemy(actor_s* self, weaponParms* wp, float accuracy);
void Actor_HitSentient(weaponParms* wp, sentient_s* enemy, float accuracy);
void Actor_MissSentient(weaponParms* wp, sentient_s* enemy, float accuracy);
// A unit direction from the muzzle at or beside the point.
void Actor_HitTarget(const weaponParms* wp, const float* target, float* outDir);
void Actor_MissTarget(const weaponParms* wp, const float* target, float* outDir);
void Actor_ShootPos(actor_s* self, weaponParms* wp, float* pos);
void Actor_ShootNoEnemy(actor_s* self, weaponParms* wp);
// Keeps the shot within 15 degrees of the gun's own direction (or of straight backward).
void Actor_ClampShot(actor_s* self, weaponParms* wp);
