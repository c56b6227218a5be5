// The missile code's launches, traces and console variables, as the steering, the landing prediction
// and the weapon launches use them.
#pragma once

#include "game/g_local.h"

struct dvar_s;
struct trace_t;

// dir is the launch velocity; time the fuse in ms from now.
gentity_s* G_FireGrenade(gentity_s* parent, float* start, float* dir, int grenadeWPID,
                         unsigned char grenModel, int rotate, int time);
// dir is normalised in place; gunVel is added to the launch velocity; target and targetOffset (either
// may be null) feed the guidance.
gentity_s* G_FireRocket(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                        const float* gunVel, gentity_s* target, const float* targetOffset);
gentity_s* G_DropBomb(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                      const float* gunVel, gentity_s* target, const float* targetOffset);

// A located point trace; one that starts in solid has fraction 0 and the normal from end to start.
void G_MissileTrace(trace_t* results, const float* start, const float* end, int passEntNum, int contentMask);
// Breaks through damageable glass and traces again; predicted: no damage is done.
void Missile_PenetrateGlass(trace_t* results, gentity_s* ent, const float* start, const float* end,
                            int damage, bool predicted);

extern const dvar_s* missileHellfireMaxSlope;
extern const dvar_s* missileHellfireUpAccel;
extern const dvar_s* missileJavClimbHeightDirect;
extern const dvar_s* missileJavClimbHeightTop;
extern const dvar_s* missileJavClimbAngleDirect;
extern const dvar_s* missileJavClimbAngleTop;
extern const dvar_s* missileJavClimbCeilingDirect;
extern const dvar_s* missileJavClimbCeilingTop;
extern const dvar_s* missileJavTurnRateDirect;
extern const dvar_s* missileJavTurnRateTop;
extern const dvar_s* missileJavAccelClimb;
extern const dvar_s* missileJavAccelDescend;
extern const dvar_s* missileJavSpeedLimitClimb;
extern const dvar_s* missileJavSpeedLimitDescend;
extern const dvar_s* missileJavTurnDecel;
extern const dvar_s* missileJavClimbToOwner;
extern const dvar_s* missileDebugText;
