// What the AI events ask of knowledge, suppression, grenades, turrets and bad places until those are
// built.
#pragma once

struct actor_s;
struct sentient_s;
struct gentity_s;

void Actor_UpdateLastKnownPos(actor_s* self, sentient_s* pOther);
void Actor_AddSuppressionLine(actor_s* self, sentient_s* pSuppressor, const float* vStart, const float* vEnd);
void Actor_GrenadePing(actor_s* self, gentity_s* pGrenade);
bool Actor_IsUsingTurret(actor_s* self);
void Actor_Badplace_Ping(actor_s* self, float awareness, int type);
void SentientInfo_Copy(actor_s* pTo, const actor_s* pFrom, int sentientIndex);
