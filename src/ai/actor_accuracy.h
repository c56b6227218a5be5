// The chance that an actor's shot at a sentient hits, and how scary an enemy is at a distance.
#pragma once

#include "bgame/bg_weapons_def.h"

struct actor_s;
struct sentient_s;
struct weaponParms;

// A graph's x axis runs over 0..1 for 0..4000 units.
constexpr float AI_ACCURACY_GRAPH_RANGE = 4000.0f;

float Actor_GetAccuracyFraction(float dist, const WeaponDef* weapDef, WeapAccuracyType accuracyType);
float Actor_GetWeaponAccuracy(const actor_s* self, const sentient_s* enemy, const WeaponDef* weapDef,
                              WeapAccuracyType accuracyType);
// 0.5 prone, 0.75 crouched, else 1.
float Actor_GetPlayerStanceAccuracy(const actor_s* self, const sentient_s* enemy);
// 1 for a player keeping still or moving along the line to the actor, down to 0.1 strafing fast.
float Actor_GetPlayerMovementAccuracy(const actor_s* self, const sentient_s* enemy);
// How much of the player the actor sees, 0.1..1.
float Actor_GetPlayerSightAccuracy(actor_s* self, const sentient_s* enemy);
// 0..1, also kept in debugLastAccuracy; the actor's target must be a sentient.
float Actor_GetFinalAccuracy(actor_s* self, weaponParms* wp, float accuracyMod);
float Sentient_GetScarinessForDistance(sentient_s* threat, sentient_s* other, float dist);
