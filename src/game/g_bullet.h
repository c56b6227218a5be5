// Hit-scan shots: pellets spread within a cone, traced through the world and the entities with hit
// locations, and every hit along the way processed (AI told, damage by range, impact events, props,
// damage triggers, G_Damage); optionally through walls.
#pragma once

#include "bgame/bg_weapons_def.h"  // BulletFireParams, BulletTraceResults
#include "game/g_frame_services.h" // weaponParms
#include "game/g_local.h"

// The shot's entity number when no weapon entity fires it.
constexpr int BULLET_NO_WEAPON_ENT = ENTITYNUM_WORLD;
constexpr int MASK_BULLET = 0x280E833;
// Impact flags of a hit, sent with its event.
constexpr int BULLET_IMPACT_HEAD = 0x1;
constexpr int BULLET_IMPACT_KILLED = 0x2;
constexpr int BULLET_IMPACT_EXIT = 0x4;

// One shot of the weapon of wp: spread is the cone's half-angle in degrees; weaponEnt may be null;
// gameTime is the time the shot belongs to (the targets' rewind and the pellets' seeds).
void Bullet_Fire(gentity_s* attacker, float spread, const weaponParms* wp, const gentity_s* weaponEnt,
                 int gameTime);
// The end of a pellet maxRange along the aim, spread by the seed; dir (may be null) its unit direction.
void Bullet_Endpos(int randSeed, float spread, float* end, float* dir, const weaponParms* wp, float maxRange);
int Bullet_GetDamage(const BulletFireParams* bp, const BulletTraceResults* br, const WeaponDef* weapDef,
                     gentity_s* attacker);
void Bullet_NofifyActor(const BulletFireParams* bp, gentity_s* attacker, const float* start, const float* end,
                        const WeaponDef* weapDef);
// The impact event of the hit, or null in *outTempEnt when none is sent.
void Bullet_ImpactEffect(const BulletFireParams* bp, const BulletTraceResults* br, const float* normal,
                         const WeaponDef* weapDef, gentity_s* attacker, int impactEffectFlags,
                         gentity_s** outTempEnt);
bool Bullet_IgnoreHitEntity(const BulletFireParams* bp, const BulletTraceResults* br, gentity_s* attacker);
// One segment from bp's start to its end; false when nothing was hit.
bool Bullet_Trace(const BulletFireParams* bp, const WeaponDef* weapDef, gentity_s* attacker,
                  BulletTraceResults* br, int lastSurfaceType);
void Bullet_Process(BulletFireParams* bp, BulletTraceResults* br, const WeaponDef* weapDef,
                    gentity_s* attacker, int dFlags, int gameTime, int* outImpactFlags, bool processFx);
// One pellet that passes glass, ignored entities and (rifle bullets) bodies, but no wall.
void Bullet_FireExtended(BulletFireParams* bp, const WeaponDef* weapDef, gentity_s* attacker, int gameTime);
// One pellet that may also pierce walls, losing strength with their thickness.
void Bullet_FirePenetrate(BulletFireParams* bp, const WeaponDef* weapDef, gentity_s* attacker, int gameTime);
