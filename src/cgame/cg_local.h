// What the controller layer reads and sets of the client game of local client 0.
#pragma once

#include "bgame/bg_player.h"

struct cg_s
{
    int time; // client game time in milliseconds; above 0 once play runs
    int frametime;
    playerState_s predictedPlayerState;
    int confirmedGesture;
    bool zapperMenuActive;
    int successfulCmdHintType;
    int successfulCmdHintTime;
};

extern cg_s* cgArray; // null while no client game state exists

void CG_SetSuccessfulCmdHint(cg_s* cg, int hint);
// Non-zero while the client game is paused; 0 before the client game registers it.
int CG_GetPausedValue();
