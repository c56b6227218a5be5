// The actor's shots and melee strikes.
#pragma once

struct actor_s;
struct gentity_s;

enum enumLastShot
{
    LAST_SHOT_IN_CLIP = 0,
    NOT_LAST_SHOT_IN_CLIP = 1,
};

// Fires at most once per level time: at posOverride when given, else at the target.
void Actor_Shoot(actor_s* self, float accuracyMod, const float* posOverride, enumLastShot lastShot);
void Actor_ShootBlank(actor_s* self);
// Clears the entity's firing flag.
void Actor_StopShoot(actor_s* self);
// The entity hit, or null; toward direction when given, else toward the target.
gentity_s* Actor_Melee(actor_s* self, const float* direction);
float Actor_GetPlayerSightAccuracy(actor_s* self);
