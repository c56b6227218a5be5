// Threat and enemy choice: the threat-bias groups, the threat score of each candidate, its update timing,
// the choice of the enemy, and the marks that make enemies attackable or not.
#pragma once

struct actor_s;
struct sentient_s;
struct potential_threat_t;

extern struct threat_bias_t g_threatBias;

void Actor_InitThreatBiasGroups();
void Actor_ClearThreatBiasGroups();
// Index of the group named by the canonical string, or -1.
int Actor_FindThreatBiasGroupIndex(unsigned int name);
void Actor_CreateThreatBiasGroup(unsigned int name);
void Actor_SetThreatBias(int groupA, int groupB, int bias);
void Actor_SetThreatBiasEntireGroup(int groupA, int bias);
void Actor_SetIgnoreMeGroup(int groupA, int groupB);
int Actor_GetThreatBias(int groupA, int groupB);
// Whether self's actor ignores other as an enemy.
bool Actor_CheckIgnore(const sentient_s* self, const sentient_s* other);
// Whether the actor has no recent knowledge of the sentient's position.
bool Actor_CaresAboutInfo(const actor_s* self, const sentient_s* sentient);

int Actor_ThreatFromVisibilityAndAwareness(bool isVisible, bool isFullyAware, bool friendlyTimingOut);
int Actor_ThreatFromScariness(float scariness);
int Actor_ThreatFromDistance(float distance);
int Actor_ThreatFromAttackerCount(const actor_s* self, const sentient_s* enemy, bool isCurrentEnemy);
int Actor_ThreatBonusForCurrentEnemy(bool isCurrentEnemy, bool isFullyAware, bool friendlyTimingOut,
                                     bool isPlayer, bool isDamaged);
int Actor_ThreatCoveringFire(actor_s* self, sentient_s* enemy);
int Actor_ThreatFlashed(const sentient_s* enemy);
// The threat the candidate poses to the actor; the smallest int for never.
int Actor_UpdateSingleThreat(actor_s* self, sentient_s* enemy);

void Actor_InitThreatUpdateInterval(actor_s* self);
void Actor_IncrementThreatTime(actor_s* self);
// Chooses and sets the actor's enemy when its update time has come.
void Actor_UpdateThreat(actor_s* self);
void Actor_FlagEnemyUnattackable(actor_s* self);
void Actor_CanAttackAll(actor_s* self);

void Actor_SetPotentialThreat(potential_threat_t* threat, float yaw);
void Actor_ClearPotentialThreat(potential_threat_t* threat);
bool Actor_GetPotentialThreat(const potential_threat_t* threat, float* direction);
