// What bends a missile's path besides gravity: the level's attractors and repulsors, the homing of
// guided rockets and the javelin's climb and dive; the landing prediction the AI asks of a grenade; and
// the launches that turn one shot of a projectile weapon into a missile.
#pragma once

#include "game/g_frame_services.h"
#include "game/g_local.h"

struct MemoryFile;
struct trace_t;
struct trajectory_t;
struct WeaponDef;

// ---- attractors and repulsors --------------------------------------------------------------------------

constexpr int MAX_MISSILE_ATTRACTORS = 32;
constexpr int ATTRACTOR_ENTNUM_NONE = 1023; // a fixed point

struct AttractorRepulsor_t
{
    bool inUse;
    bool isAttractor;
    int entnum;
    float origin[3];
    float strength; // units per second squared at the centre
    float maxDist;  // > 0 in a used slot
};
static_assert(sizeof(AttractorRepulsor_t) == 28);

extern AttractorRepulsor_t attrGlob[MAX_MISSILE_ATTRACTORS];

void Missile_InitAttractors();
// The lowest free slot; MAX_MISSILE_ATTRACTORS when none is free.
int Missile_GetFreeAttractor();
void Missile_FreeAttractorRefs(gentity_s* ent);
void Missile_SaveAttractors(MemoryFile* memFile);
void Missile_LoadAttractors(MemoryFile* memFile);
void Missile_ApplyAttractorsRepulsors(gentity_s* missile);

void Scr_MissileCreateAttractorEnt();
void Scr_MissileCreateAttractorOrigin();
void Scr_MissileCreateRepulsorEnt();
void Scr_MissileCreateRepulsorOrigin();
void Scr_MissileDeleteAttractor();

// ---- guided missiles -----------------------------------------------------------------------------------

void GuidedMissileSteering(gentity_s* ent);
bool IsMissileLockedOn(gentity_s* ent);
bool MissileIsReadyForSteering(gentity_s* ent);
void GetTargetPosition(gentity_s* ent, float* out);
void MissileHorzSteerToTarget(gentity_s* ent, const float* currentRight, const float* toTargetRelative,
                              float currentHorzSpeed, float* steer);
void MissileVerticalSteering(gentity_s* ent, const float* toTargetRelative, float currentHorzSpeed,
                             float* steer);
void MissileVerticalSteerToTarget(gentity_s* ent, const float* toTargetHorzRelDir, float horzDistToTarg,
                                  float vertDistToTarg, float currentHorzSpeed, float* steer);

// ---- the javelin ---------------------------------------------------------------------------------------

void JavelinSteering(gentity_s* ent, WeaponDef* weapDef);
bool JavelinClimbEnd(gentity_s* ent, const float* targetPos);
bool JavelinClimbIsAboveCeiling(gentity_s* ent, const float* targetPos);
bool JavelinClimbExceededAngle(gentity_s* ent, const float* targetPos);
bool JavelinClimbWithinDistance(gentity_s* ent, const float* targetPos);
void JavelinClimbOffset(gentity_s* ent, float* targetPos);
void JavelinRotateVelocity(gentity_s* ent, const float* currentVel, const float* targetDir, float* resultVel);
// Returns the turn still outstanding after this frame: 0 (aligned) to 180 (opposite).
float JavelinRotateDir(gentity_s* ent, const float* currentDir, const float* targetDir, float* resultDir);
float JavelinMaxDPS(gentity_s* ent);
void VecToQuat(const float* dir, float* quat);

// ---- landing prediction --------------------------------------------------------------------------------

// 0 when the prediction fails; else the fuse time of a bouncing missile when bouncing is allowed, or the
// game time at which the prediction stopped.
int G_PredictMissile(gentity_s* ent, int duration, float* vLandPos, int allowBounce, int* timeAtRest);
void PredictBounceMissile(gentity_s* ent, trajectory_t* pos, trace_t* trace, int time, int velocityTime,
                          float* origin, float* endpos);
