// Effects of the level scripts: registering them by name, playing them once at a point or on a tag,
// looping them, placing them to fire later, and the client-side exploders. The server only sends the
// events and entities; the clients play the effects.
#pragma once

// The angles of an effect from 0, 1 (forward) or 2 (forward and up) unit direction vectors in axis[0]
// and axis[2]; with none the effect points straight up.
void Scr_SetFxAngles(unsigned int givenAxisCount, float (*axis)[3], float* angles);
// A parameter error naming the effect the script meant.
void Scr_FxParamError(unsigned int paramIndex, const char* errorString, int fxId);

void Scr_LoadFX();
void Scr_PlayFX();
void Scr_PlayFXOnTag();
void Scr_PlayLoopedFX();
void Scr_SpawnFX();
void Scr_TriggerFX();
void Scr_GetFXVis();
void Scr_ActivateClientExploder();
void Scr_DeactivateClientExploder();
