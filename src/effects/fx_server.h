// What the server game's level start and frame ask of world fire and the dynamic props.
#pragma once

#include "collision/cm_types.h" // DynEntityDrawType

struct gentity_s;
struct pointtrace_t;
struct trace_t;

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
// Up to maxCount ids of the server dynamic entities of the draw type touching the box; their count.
unsigned short DynEntSv_AreaEntities(DynEntityDrawType drawType, const float* mins, const float* maxs,
                                     int contentMask, unsigned short maxCount, unsigned short* list);
// One server dynamic entity at its pose, shortening results on a nearer hit.
void DynEntSv_PointTrace(unsigned short dynEntId, DynEntityDrawType drawType, const pointtrace_t* clip,
                         trace_t* results);
