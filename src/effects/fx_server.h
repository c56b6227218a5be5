// What the server game's level start and frame ask of world fire and the dynamic props.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType

struct gentity_s;

// Ages every burning object to the level time.
void SV_Flame_Age_All_Objects(int time);
// Applies the damage of the flames touching the entity.
void SV_Flame_Apply_Damage(gentity_s* ent);
void DynEntSv_InitEntities();
// Damages one server dynamic prop.
void DynEntSv_Damage(unsigned short id, DynEntityDrawType drawType, const float* hitPos, const float* dir,
                     int damage, int);
// A blast on the physics-driven props within radius.
void DynEntSv_RadiusDamage(const float* origin, float radius, float coneAngleCos, float* coneDirection,
                           float innerDamage, float outerDamage);
