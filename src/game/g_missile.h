// Missiles: flight, impact, bounce, explosion and launch of grenades, rockets and bombs, and their
// console variables.
#pragma once

#include "bgame/bg_weapons_def.h"
#include "collision/cm_types.h"
#include "game/g_local.h"

// Declares the shared interface of the missile code and defines only compile-time constants. The
// launch functions return a gentity_s, and the flight, impact and landing functions take that same
// type by pointer, so the entity itself carries a missile's state from one stage to the next. Part
// of that state is single bits, spread over separate words of the entity. The console variables
// are pointers shared by the files that include this header; naming dvar_s is enough here because
// no member of it is read.
struct dvar_s;

// The const covers the dvar_s, not the pointer: code that includes this can read a setting and
// can't change it through the pointer, but the pointer itself can still be assigned. Each name
// needs exactly one definition in a source file.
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
extern const dvar_s* missileWaterMaxDepth;
extern const dvar_s* missileMolotovBlobNum;
extern const dvar_s* missileMolotovBlobTime;
extern const dvar_s* missileDebugDraw;
extern const dvar_s* missileDebugText;
extern const dvar_s* missileDebugAttractors;

// Entity bits of a missile.
constexpr int MISSILE_EF_BOUNCE = 0x1000000; // s.lerp.eFlags: a grenade-type missile
constexpr int MISSILE_EF_SELF_PROPELLED = 0x400;
// The FL bits belong to the entity's flags word, while MISSILE_EF_BOUNCE belongs to s.lerp.eFlags.
// Testing a bit against the other word compiles without complaint and gives a meaningless answer.
constexpr int MISSILE_FL_STABLE = 0x20000;       // flags: never destabilised
constexpr int MISSILE_FL_DESTABILIZED = 0x10000; // flags: destabilisation has begun
constexpr int MISSILE_FL_SUPPORTS = 0x100000;    // flags: a missile rests on the entity
// A set of eight separate bits, so test it with a bitwise and, not by equality.
constexpr int MISSILE_CLIPMASK = 0x280E091;
// At this size neighbouring float values lie 1024 apart, so adding a small distance such as 100
// leaves the value exactly as it was.
constexpr float MISSILE_DUD_DIST = -1e10f;

// Flight.
void G_RunMissile(gentity_s* ent);
// The position comes back through result, so the caller must supply room for the vector.
void MissileTrajectory(gentity_s* ent, float* result);
void G_MissileTrace(trace_t* results, const float* start, const float* end, int passEntNum, int contentMask);
void Missile_PenetrateGlass(trace_t* results, gentity_s* ent, const float* start, const float* end,
                            int damage, bool predicted);
void RunMissile_CreateWaterSplash(const gentity_s* missile, const float* hitPos, const trace_t* trace);
void RunMissile_BroadcastActorEvents(gentity_s* missile);
void RunMissile_Destabilize(gentity_s* missile);
float RunMissile_GetPerturbation(float value);

// Impact and explosion.
void MissileImpact(gentity_s* ent, trace_t* trace, float* dir, float* endpos);
void G_ExplodeMissile(gentity_s* ent);
bool GrenadeDud(gentity_s* ent, WeaponDef* weapDef);
bool CheckCrumpleMissile(gentity_s* ent, trace_t* trace);
int GetSplashMethodOfDeath(gentity_s* ent);
void G_TimedObjectThink(gentity_s* ent);

// Bounce and landing.
bool BounceMissile(gentity_s* ent, trace_t* trace);
void MissileLandAngles(gentity_s* ent, trace_t* trace, float* vAngles, int bForceAlign);
void MissileLandAnglesFlat(gentity_s* ent, trace_t* trace, float* angles);
void MissileLandAnglesFlatMaintainingDirection(gentity_s* ent, trace_t* trace, float* angles);
void CheckGrenadeDanger(gentity_s* grenadeEnt);

// Launch.
gentity_s* G_FireGrenade(gentity_s* parent, float* start, float* dir, int grenadeWPID,
                         unsigned char grenModel, int rotate, int time);
void G_InitGrenadeEntity(gentity_s* parent, gentity_s* grenade);
void G_InitGrenadeMovement(gentity_s* grenade, const float* start, const float* dir, int rotate);
void InitGrenadeTimer(const gentity_s* parent, gentity_s* grenade, const WeaponDef* weapDef, int time);
int CalcMissileNoDrawTime(float speed);
void G_MakeMissilePickupItem(gentity_s* ent);
gentity_s* G_FireRocket(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                        const float* gunVel, gentity_s* target, const float* targetOffset);
void InitRocketTimer(gentity_s* ent, WeaponDef* weapDef);
// Has the same parameters and return type as G_FireRocket, so one function pointer type fits both;
// a change to either signature breaks that.
gentity_s* G_DropBomb(gentity_s* parent, unsigned int weaponIndex, float* start, float* dir,
                      const float* gunVel, gentity_s* target, const float* targetOffset);
