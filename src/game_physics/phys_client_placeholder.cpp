// What the server's connections ask of the destructibles, with the least behaviour until they are
// built: there are none to put in the game state or read from it.
#include "game_physics/game_physics.h"

void Destructible_WriteGameState(msg_t& msg) {}

void Destructible_ReadGameState(msg_t& msg, int localClientNum) {}
