// Client-side bullets: the same pellets the server fires, rebuilt from the same seed and traced through
// the client's world, with their impacts, hit events and the geometry queries around a shot.
#pragma once

#include "bgame/bg_weapons_def.h" // BulletFireParams, BulletTraceResults

struct FxEffectDef;
struct centity_s;
struct cg_s;
struct clientInfo_t;
struct playerState_s;
struct snd_alias_list_t;

// Effect flags of one hit: 0x1 the hit's part group is 2, 0x2 the other flesh variant (server events
// only), 0x4 an exit, 0x8 water.
constexpr int BULLET_FX_PART_GROUP = 0x1;
constexpr int BULLET_FX_EXIT = 0x4;
constexpr int BULLET_FX_WATER = 0x8;
constexpr int CG_MAX_BULLET_IMPACTS = 50;

// Whether the entity is the player this local client views (its latest snapshot's player).
bool CG_IsViewedPlayer(const cg_s* cgameGlob, int entityNum);

void DrawBulletImpacts(int localClientNum, const centity_s* ent, const WeaponDef* weaponDef,
                       unsigned int boneName, const playerState_s* ps, int weaponNum, int event,
                       bool isPlayer);
void DrawBulletImpacts_Buddy(int localClientNum, const centity_s* ent, const WeaponDef* weaponDef,
                             unsigned int boneName, const playerState_s* ps, int weaponNum, int event,
                             bool isPlayer);
void CG_GuessSpreadForWeapon(int localClientNum, const centity_s* cent, const WeaponDef* weapDef,
                             float* minSpread, float* maxSpread);
bool CG_IsPlayerCrouching(clientInfo_t* ci, const centity_s* cent);
bool CG_IsPlayerProne(clientInfo_t* ci, const centity_s* cent);
bool CG_IsPlayerADS(clientInfo_t* ci, const centity_s* cent);
void CG_GetPlayerViewOrigin(int localClientNum, const playerState_s* ps, float* origin);
cg_s* CG_GetLocalClientGlobalsForEnt(int localClientNum, int entityNum);
void CG_GetViewDirection(int localClientNum, int entityNum, float* forward, float* right, float* up);
void CG_CalcEyePoint(int localClientNum, int entityNum, float* eyePos);
bool CalcMuzzlePoint(int localClientNum, int entityNum, float* muzzle, unsigned int flashTag);

bool ShouldIgnoreHitEntity(int attackerNum, int hitEntNum);
bool BulletTrace(int localClientNum, const BulletFireParams* bp, const WeaponDef* weapDef,
                 const centity_s* attacker, BulletTraceResults* br, int lastSurfaceType);
void FireBulletPenetrate(int localClientNum, BulletFireParams* bp, const WeaponDef* weapDef,
                         const centity_s* attacker, float* tracerStart, bool drawTracer, bool isPlayer);

void CG_BulletHitEvent_Internal(int localClientNum, int sourceEntityNum, int targetEntityNum, int weaponIndex,
                                const float* startPos, const float* position, const float* normal,
                                int surfType, int event, unsigned char eventParam, int damage,
                                int hitContents, unsigned char boneIndex);
void BulletTrajectoryEffects(int localClientNum, int sourceEntityNum, int weaponIndex, const float* startPos,
                             const float* position, int surfType, unsigned int flashTag,
                             unsigned char impactFlags, int damage, float* tracerStart);
void CG_RandomEffectAxis(const float* forward, float* left, float* up);
