// What the server's connections ask of the effects, with the least behaviour until effects are built:
// no effect blocks the view, and there are no dynamic entities to put in the game state or read from it.
#include "effects/effects.h"

float FX_GetServerVisibility(const float* start, const float* end)
{
    return 1.0f;
}

void DynEnt_WriteGameState(msg_t& msg) {}

void DynEnt_ReadGameState(msg_t& msg) {}
