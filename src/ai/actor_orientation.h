// The actor's orientation and head look-at as the rest of the actor code calls them.
#pragma once

struct actor_s;
struct ai_orient_t;

void Actor_SetDesiredAngles(ai_orient_t* pOrient, float fPitch, float fYaw);
void Actor_SetLookAngles(actor_s* self, float fPitch, float fYaw);
void Actor_ClearScriptOrient(actor_s* self);
void Actor_InitLookAt(actor_s* self);
void Actor_UpdateLookAt(actor_s* self);
