// Moving the other players back to where a shooter saw them, for the length of one shot.
#pragma once

#include "game/g_local.h"

// The game has one client slot (the buddy lives inside the host's state).
constexpr int ANTILAG_CLIENT_SLOTS = 1;

struct AntilagClientStore
{
    float realClientPositions[ANTILAG_CLIENT_SLOTS][3];
    bool clientMoved[ANTILAG_CLIENT_SLOTS];
};

void G_AntiLagRewindClientPos(int gameTime, AntilagClientStore* antilagStore);
void G_AntiLag_RestoreClientPos(AntilagClientStore* antilagStore);
