// The parts of the client scripts' effect builtins that name and orient an effect.
#pragma once

// The effect number of a name among the effect config strings (compared without regard to case); 0 when
// the server precached no such effect.
int Effect_Index(int localClientNum, const char* name);
// The angles of an effect from 0, 1 (forward) or 2 (forward and up) unit directions in axis[0] and
// axis[2], each wrapped into [-180, 180); with none the effect points straight up.
void CScr_SetFxAngles(unsigned int count, float (*axis)[3], float* angles);
// A parameter error naming the effect the script meant.
void CScr_FxParamError(unsigned int index, const char* text, int effectNum);
