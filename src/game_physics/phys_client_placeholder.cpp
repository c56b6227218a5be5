// What the server's connections ask of the destructibles, with the least behaviour until they are
// built: there are none to put in the game state or read from it, and the level's start (or a loaded
// game's level time) changes nothing.
#include "game_physics/game_physics.h"

#include "core/call_trace.h"

void Destructible_WriteGameState(msg_t& msg) {}

void Destructible_ReadGameState(msg_t& msg) {}

