// What an actor knows and sees of the sentients around it, and its enemy.
#pragma once

#include "ai/actor_local.h"

bool Actor_CanSeeEnemy(actor_s* self);
bool Actor_CanSeeEntity(actor_s* self, const gentity_s* ent);
bool Actor_CheckIgnore(sentient_s* self, sentient_s* other);
void Actor_GetPerfectInfo(actor_s* self, sentient_s* other);
bool Actor_GetPotentialThreat(potential_threat_t* threat, float* dir);
bool Actor_KnowAboutEnemy(actor_s* self, int hadPath);
// What an actor knows and sees of the sentients.
#pragma once

struct actor_s;
struct sentient_s;
