// Harm to entities: every kind of damage ends here.
#pragma once

#include "game/g_local.h"

// Damage flags passed along with every hit.
constexpr int DFLAGS_RADIUS = 0x1;         // radius damage; the blast has already hit the destructible
constexpr int DFLAGS_ARMOR_PIERCING = 0x2; // armour-piercing bullet
constexpr int DFLAGS_NO_KNOCKBACK = 0x4;   // also implied when the hit has no direction
constexpr int DFLAGS_PENETRATION = 0x8;    // the bullet had passed through a surface

// Applies damage to targ (dir and point may be null) and calls its pain or die handler.
void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName);
// Writes the unit direction of dir to scaledDir (unchanged without dir) and pushes a player.
void G_DamageKnockback(gentity_s* targ, const gentity_s* attacker, const float* dir, float* scaledDir,
                       int damage, int dflags, int mod);
// Sends notify to targ with the damage, attacker, direction, point, means of death, model, tag and part.
void G_DamageNotify(unsigned short notify, gentity_s* targ, gentity_s* attacker, const float* dir,
                    const float* point, int damage, int mod, unsigned int modelIndex, unsigned int partName);
int G_ShouldTakeBulletDamage(gentity_s* targ, gentity_s* attacker);
int G_GetWeaponIndexForEntity(const gentity_s* ent);
// Keeps a player at 1 health for a while after a killing hit while the shield is on.
void G_HandleDeathInvulnerability(gentity_s* targ, int prevHealth, int mod);
void LookAtKiller(gentity_s* self, gentity_s* inflictor, gentity_s* attacker);
// The means of death named by the builtin parameter; an unknown name is a parameter error.
meansOfDeath_t G_MeansOfDeathFromScriptParam(int scrParam);
// The script name of a means of death.
const char* G_MeansOfDeathName(int mod);

// Radius damage; 1 when the attacker is a player and the blast reached another living player.
int G_RadiusDamage(const float* origin, gentity_s* inflictor, gentity_s* attacker, float fInnerDamage,
                   float fOuterDamage, float radius, float coneAngleCos, float* coneDirection,
                   gentity_s* ignore, int mod, int weapon);
int G_CanRadiusDamage(gentity_s* targ, gentity_s* inflictor, const float* centerPos, float radius,
                      float coneAngleCos, float* coneDirection, int contentMask);
int G_CanRadiusDamageFromPos(gentity_s* targ, const float* targetPos, gentity_s* inflictor,
                             const float* centerPos, float radius, float coneAngleCos, float* coneDirection,
                             float height, bool useEyeOffset, int contentMask);
float G_GetRadiusDamageDistanceSquared(const float* origin, gentity_s* ent);
int G_WithinDamageRadius(const float* origin, float radiusSquared, gentity_s* ent);
void G_FlashbangBlast(const float* origin, float radius_max, float radius_min, gentity_s* attacker,
                      team_t team);
int G_ClientFlashbanged(gclient_s* client);
// Pushes the team's script name, or undefined for a value that names no team.
void AddScrTeamName(team_t team);

// Last stand needs at least two active clients that are not in it.
bool LastStandPossible();
struct scr_entref_t;
void PlayerCmd_FinishPlayerDamage(scr_entref_t entref);
// What finishplayerdamage does with its arguments read: point, dir may be null; hitLocName is the
// hit location's script string (0: none), passed on as the part name of the damage notify.
void G_FinishPlayerDamage(gentity_s* self, gentity_s* inflictor, gentity_s* attacker, int damage, int dflags,
                          int mod, int weapon, const float* point, const float* dir, hitLocation_t hitLoc,
                          unsigned int hitLocName, unsigned int modelIndex, int timeOffset);
void PlayerCmd_RevivePlayer(scr_entref_t entref);
void PlayerCmd_StartRevive(scr_entref_t entref);
void PlayerCmd_StopRevive(scr_entref_t entref);
