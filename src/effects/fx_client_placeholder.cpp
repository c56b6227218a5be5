// What the server's connections ask of the dynamic entities, with the least behaviour until they are
// built: there are none to put in the game state or read from it.
#include "effects/effects.h"

void DynEnt_WriteGameState(msg_t& msg) {}

void DynEnt_ReadGameState(msg_t& msg) {}
