// The server game's entry points that the engine core reaches, with the least behaviour until the
// server game is built: there are no notifies queued.
#include "game/game.h"

void G_FlushCommandNotifies() {}
