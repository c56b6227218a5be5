// Whether an actor can throw a grenade (or fire a grenade launcher) at a target, with which launch velocity
// from which hand position: the level's grenade hints, the ballistic solvers under the throw's speed
// limit, the flight-path check and the safety checks for allies and for points near a live grenade.
#pragma once

struct actor_s;
struct gentity_s;

constexpr int MAX_GRENADE_HINTS = 512;

extern float g_grenadeHints[MAX_GRENADE_HINTS][3];

int Actor_Grenade_CheckToss(actor_s* self, const float* vStandPos, const float* vOffset, unsigned int method,
                            float* vPosOut, float* vVelOut, float randomRange, int bRechecking);
int Actor_Grenade_CheckTossPos(actor_s* self, const float* vStandPos, const float* vOffset,
                               const float* vTargetPos, unsigned int method, float* vPosOut, float* vVelOut,
                               float randomRange, int bRechecking);
int Actor_GrenadeLauncher_CheckPos(actor_s* self, const float* vStandPos, const float* vOffset,
                                   const float* vTargetPos, float speed, float* vPosOut, float* vVelOut);
int Actor_Grenade_CheckInfiniteEnergyToss(actor_s* self, const float* vFrom, const float* vLand,
                                          float* vVelOut);
int Actor_Grenade_CheckDesperateToss(actor_s* self, const float* vFrom, float* vVelOut);
int Actor_Grenade_IsValidTrajectory(actor_s* self, const float* vFrom, const float* vVelocity,
                                    const float* vGoal);
void Actor_Grenade_GetTossFromPosition(actor_s* self, const float* vStandPos, const float* vOffset,
                                       float* vFrom);
int Actor_Grenade_GetTossPositionsFromHints(const float* vFrom, const float* vTargetPos, unsigned int method,
                                            float* vLand);
int Actor_Grenade_IsSafeTarget(actor_s* self, const float* vTargetPos, int weaponIndex);
int Actor_Grenade_IsPointSafe(actor_s* self, const float* vPoint);
void Actor_PredictGrenadeLandPos(gentity_s* grenade);
