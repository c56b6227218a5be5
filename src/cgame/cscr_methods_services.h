// The client destructibles' services that the client script methods and the client-only entities call.
#pragma once

#include "game_physics/destructible.h" // CG_DestructibleUpdateDObj, CG_DestructibleClientOnlyCreate
