// Lag compensation: the clients are moved back to where they were at the shooter's time for the traces of
// one shot or swing, then put back.
#pragma once

#include "game/g_local.h"

struct AntilagClientStore
{
    float realClientPositions[MAX_GAME_CLIENTS][3];
    bool clientMoved[MAX_GAME_CLIENTS];
};

// Moves every playing client to its position at gameTime, keeping the real ones in the store.
void G_AntiLagRewindClientPos(int gameTime, AntilagClientStore* antilagStore);
// Puts back every client the rewind moved.
void G_AntiLag_RestoreClientPos(AntilagClientStore* antilagStore);

// Keeps the playing client's position at the level time, once per frame, for later rewinds.
void G_AntiLag_RecordClientPos(const gentity_s* ent);
// The client's position at gameTime from the kept positions, between the two nearest frames; false when
// the time lies outside what is kept.
bool G_AntiLag_GetClientPositionAtTime(int client, int gameTime, float* pos);
