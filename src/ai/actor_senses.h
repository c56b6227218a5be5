// What an actor knows and sees of the sentients around it, and its enemy.
#pragma once

#include "ai/actor_events.h"
#include "ai/ai_senses.h"
#include "ai/ai_threat.h"
// Actor perception, threat, suppression and the sentient's node and enemy upkeep, as the rest of the
// actor code calls them.
#pragma once

struct actor_s;
struct sentient_s;
struct gentity_s;
struct pathnode_t;

void Actor_InitThreatUpdateInterval(actor_s* self);
void Actor_GetPerfectInfo(actor_s* self, sentient_s* pOther);
void Actor_UpdateSight(actor_s* self);
void Actor_UpdateThreat(actor_s* self);
void Actor_UpdateLastEnemySightPos(actor_s* self);
void Actor_WasAttackedBy(actor_s* self, sentient_s* pAttacker);
void Actor_DecaySuppressionLines(actor_s* self);
void Actor_DissociateSuppressor(actor_s* self, sentient_s* pSuppressor);

// Calls Actor_DissociateSentient for every actor.
void Sentient_Dissociate(sentient_s* pDissociateSentient);
pathnode_t* Sentient_NearestNode(sentient_s* self);
bool Sentient_NearestNodeDirty(sentient_s* self, bool bOriginMoved);
void Sentient_BanNearNodes(sentient_s* self);
void Sentient_ClaimNode(sentient_s* self, pathnode_t* node);
void Sentient_SetEnemy(sentient_s* self, gentity_s* enemy, int bNotify);
