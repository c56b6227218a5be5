// The game physics entry points, with the least behaviour until game physics is built: there are no
// destructibles to advance.
#include "game_physics/game_physics.h"

#include "core/call_trace.h"
