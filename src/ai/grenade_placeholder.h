// What the grenade tosses ask of the actors' targets and the sentients until those are built.
#pragma once

struct actor_s;
struct sentient_s;

// The sentient of the actor's target entity, or null.
sentient_s* Actor_GetTargetSentient(actor_s* self);
void Sentient_GetVelocity(const sentient_s* self, float* vVelocity);
// In-use sentients whose team t has bit 1 << t in teamFlags (-1: every team), in slot order.
sentient_s* Sentient_FirstSentient(int teamFlags);
sentient_s* Sentient_NextSentient(sentient_s* pPrev, int teamFlags);
