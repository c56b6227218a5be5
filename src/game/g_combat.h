// Harm to entities: every kind of damage ends here.
#pragma once

#include "game/g_local.h"

// Applies damage to targ (dir and point may be null) and calls its pain or die handler.
void G_Damage(gentity_s* targ, gentity_s* inflictor, gentity_s* attacker, const float* dir,
              const float* point, int damage, int dflags, int mod, int weapon, hitLocation_t hitLoc,
              unsigned int modelIndex, unsigned int partName);

void G_RadiusDamage(const float* origin, gentity_s* inflictor, gentity_s* attacker, float fInnerDamage,
                    float fOuterDamage, float radius, float coneAngleCos, float* coneDirection, gentity_s* ignore,
                    int mod, int weapon);
void G_FlashbangBlast(const float* origin, float radius_max, float radius_min, gentity_s* attacker, team_t team);
bool G_WithinDamageRadius(const float* origin, float radiusSquared, gentity_s* ent);
// Whether a blast of the radius at centerPos could reach targ placed at targetPos.
bool G_CanRadiusDamageFromPos(gentity_s* targ, const float* targetPos, gentity_s* inflictor,
                              const float* centerPos, float radius, float coneAngleCos, float* coneDirection,
                              float maxHeight, bool useEyeOffset, int contentMask);
// The means of death named by builtin parameter scrParam.
int G_MeansOfDeathFromScriptParam(int scrParam);
