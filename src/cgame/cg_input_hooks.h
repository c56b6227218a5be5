// What the client's pad and key code asks of the client game: whether view and movement input count,
// the buttons it takes in kill-cam and spectator modes, its predicted player state, and the HUD's action
// slot of the remote.
#pragma once

struct playerState_s;

bool CG_ShouldUpdateViewAngles(int localClientNum);
bool CG_ShouldUpdateCharacterPosition(int localClientNum);
// Whether the client game used the button (kill-cam and spectator controls).
bool CG_TranslateGamepadButton(int localClientNum, int key, const char* binding);
playerState_s* CG_GetPredictedPlayerState(int localClientNum);
void CG_UpdateWiiActionSlot(int localClientNum);
